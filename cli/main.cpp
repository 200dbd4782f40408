#include "cli/Run.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    cli::Console console = cli::processConsole();
    return cli::run(std::vector<std::string>(argv, argv + argc), console);
}
