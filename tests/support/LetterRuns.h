#pragma once

// Command letters as runs of one letter with their counts, "rrre" as "r3 e1": a reader's
// commands at a glance ("r32 e1 w32 r32").

#include <string>
#include <string_view>

inline std::string letterRuns(std::string_view letters) {
    std::string runs;
    for (std::size_t start = 0; start < letters.size();) {
        std::size_t end = start;
        while (end < letters.size() && letters[end] == letters[start]) {
            ++end;
        }
        runs += (runs.empty() ? "" : " ") + std::string(1, letters[start]) +
                std::to_string(end - start);
        start = end;
    }
    return runs;
}
