#pragma once

#include <chrono>
#include <string>

namespace cli {

// The time in UTC as strftime writes it by format ("%Y%m%dT%H%M%SZ"); safe from any thread.
std::string utcTime(std::chrono::system_clock::time_point when, const char* format);

} // namespace cli
