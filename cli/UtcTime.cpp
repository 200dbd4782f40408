/*
 * Formats a time point as UTC text with strftime, converting with gmtime_s or gmtime_r rather than
 * the shared gmtime buffer.
 */
#include "cli/UtcTime.h"

#include <ctime>

namespace cli {

std::string utcTime(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
#ifdef _WIN32
    const bool converted = gmtime_s(&utc, &time) == 0;
#else
    const bool converted = gmtime_r(&time, &utc) != nullptr;
#endif
    // Starts empty, so a failed conversion returns "".
    char text[64] = "";
    if (converted) {
        std::strftime(text, sizeof text, format, &utc);
    }
    return text;
}

} // namespace cli
