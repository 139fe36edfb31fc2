// zelk: converts a DXF drawing and shows it.
#include <string>
#include <vector>

#include "app/app.h"

int main(int argc, char** argv) {
    zelk::Run run;
    run.wait_for_two_keys = zelk::wait_for_two_terminal_keys;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zelk::run_program(run, args);
}
