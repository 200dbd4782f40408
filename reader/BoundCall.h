#pragma once

// Calls into a library bound at run time, any of whose entries may be missing: a missing entry
// is never called.

#include <optional>
#include <type_traits>
#include <utility>

namespace reader {

// Calls entry with args when the library has it. Gives the call's result, or none when the
// entry is missing; for a call without a result, whether it was made.
template <typename Entry, typename... Args> auto callBound(Entry entry, Args&&... args) {
    using Result = std::invoke_result_t<Entry, Args...>;
    if constexpr (std::is_void_v<Result>) {
        if (entry == nullptr) {
            return false;
        }
        entry(std::forward<Args>(args)...);
        return true;
    } else {
        return entry != nullptr ? std::optional<Result>(entry(std::forward<Args>(args)...))
                                : std::nullopt;
    }
}

} // namespace reader
