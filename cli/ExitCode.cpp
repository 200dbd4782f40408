#include "cli/ExitCode.h"

#include <algorithm>

namespace cli {

namespace {

// Higher wins. A diff's "differ" never meets a reader's code, so its place does not matter.
int priority(ExitCode code) {
    switch (code) {
    case ExitCode::NotRestored:
        return 6;
    case ExitCode::Restored:
        return 5;
    case ExitCode::Unchanged:
        return 4;
    case ExitCode::NoReader:
        return 3;
    case ExitCode::BadUsage:
        return 2;
    case ExitCode::Differ:
        return 1;
    case ExitCode::Success:
        return 0;
    }
    return 0;
}

} // namespace

ExitCode worse(ExitCode a, ExitCode b) {
    return priority(a) >= priority(b) ? a : b;
}

} // namespace cli
