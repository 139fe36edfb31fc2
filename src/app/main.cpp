// zelk: converts a DXF drawing and shows it.
#include <string>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"

int main(int argc, char** argv) {
    zelk::Run run;
    zelk::Session session;
    zelk::attach_session(run, session);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zelk::run_program(run, args);
}
