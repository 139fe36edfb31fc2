// zelk in a web page. The page writes a dropped or chosen drawing into the in-memory file
// system, in the program's working directory beside the fonts and "zelk.res", and calls
// zelk_open with its name: the run is the one `zelk NAME` makes, from the conversion to the
// exit routine, and its status comes back when the user has quit.
#include <emscripten.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"

extern "C" EMSCRIPTEN_KEEPALIVE int zelk_open(const char* name) {
    // The page gives a name that starts with '-' as "./NAME", so it is never read as an option.
    const std::vector<std::string> args{name ? name : ""};
    // Emscripten starts with the mask 0777, which would make every file the run writes
    // (out.rdx, the captures) unreadable to the page; a shell's usual mask instead.
    umask(022);
    // Fresh for every drawing, as every start of the program is; on the heap, since the
    // screen's planes would take much of the page's stack.
    auto run = std::make_unique<zelk::Run>();
    auto session = std::make_unique<zelk::Session>();
    zelk::attach_session(*run, *session);
    return zelk::run_program(*run, args);
}

// Nothing runs until the page hands over a drawing.
int main() { return 0; }
