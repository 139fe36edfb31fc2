// Fuzz target: a DXF byte string through the program's own conversion step (the file opened
// and converted as the command line would, "out.rdx" and the block files written into a
// scratch directory), then the batch view's drawing pass over what was written, then the
// exit routine. Any input must get through without a crash, a hang or a sanitizer report,
// end only by ProgramExit with one of the program's codes, leave "out.rdx" ending with its end
// byte when it ends well, and leave no block file behind.
//
// The last input byte picks options, as a user could: bit 0 -E, bit 1 -F. It stays part of
// the drawing as well.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"
#include "devices/display.h"
#include "devices/mouse.h"
#include "core/program_exit.h"
#include "text/text.h"
#include "core/view_state.h"
#include "../fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using zelk::fuzz::check;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-convert");
    return dir;
}

void run_once(zelk::Run& run, const std::vector<std::string>& args) {
    using namespace zelk;
    read_command_line(run, args);
    convert_step(run);
    Display display;
    MouseDriver mouse;
    TextState text;
    ViewState view;
    draw_batch_view(run, display, mouse, text, view);
    exit_program(run, EXIT_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path input = scratch().path() / "in.dxf";
    zelk::fuzz::write_file(input, data, size);
    std::vector<std::string> args{"-Q"};
    const std::uint8_t last = size > 0 ? data[size - 1] : 0;
    if (last & 1) args.push_back("-E");
    if (last & 2) args.push_back("-F");
    args.push_back(input.string());

    zelk::Run run;
    run.console = zelk::fuzz::null_console();
    run.records_directory = scratch().prefix();
    int status = 0;
    try {
        run_once(run, args);
    } catch (const zelk::ProgramExit& e) {
        status = zelk::finish_program(run, e.code);
    }
    // 4: no section converted; 6: the converter's own failures; 7: a font file missing or
    // bad. 1, 2 and 5 cannot happen with a readable input, a writable scratch and a display.
    check(status == 0 || status == 4 || status == 6 || status == 7, "dxf_convert", "unexpected exit code");

    // A conversion that got to its end gave "out.rdx" its end byte, also for a cut-off input.
    std::error_code ec;
    if (status == 0) {
        std::FILE* records = std::fopen((scratch().path() / "out.rdx").c_str(), "rb");
        check(records != nullptr, "dxf_convert", "no out.rdx after a run that ended well");
        const bool ends = std::fseek(records, -1, SEEK_END) == 0 && std::fgetc(records) == 10;
        std::fclose(records);
        check(ends, "dxf_convert", "out.rdx does not end with its end byte");
    }

    // The exit routine removes every block file the run wrote; "out.rdx" stays.
    for (const auto& e : fs::directory_iterator(scratch().path(), ec)) {
        const std::string name = e.path().filename().string();
        check(name == "in.dxf" || name == "out.rdx", "dxf_convert", "a file was left behind in the scratch directory");
    }
    fs::remove(scratch().path() / "out.rdx", ec);
    return 0;
}
