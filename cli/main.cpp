#include "cli/Run.h"
#include "cli/StopSignals.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // First of all, before any file is opened: see processConsole().
    cli::Console console = cli::processConsole();
    cli::installStopHandlers();
    return cli::run(std::vector<std::string>(argv, argv + argc), console);
}
