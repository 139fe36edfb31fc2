// zelk-render DRAWING.dxf PICTURE.png: the batch view of a drawing written as a PNG of the
// 640x480 picture, for scripts and for people without a display. Takes the viewer's -E, -F,
// -X: and -Y: options. The record files go to a scratch directory that is removed again, so
// nothing is left behind; --keep writes them to the current directory and leaves them there.
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"
#include "devices/devices.h"
#include "records/program_exit.h"
#include "text/text.h"

namespace {

constexpr int EXIT_USAGE = 64;

const char* const USAGE =
    "Usage: zelk-render [-E] [-F] [-X:xmax] [-Y:ymax] [--keep] DRAWING.dxf PICTURE.png\n"
    "Draws the drawing over its limits as the batch view shows it and writes the picture as a\n"
    "640x480 PNG. --keep leaves \"out.rdx\" and the block files in the current directory.\n";

int render(zelk::Run& run, const std::vector<std::string>& zelk_args, const std::string& picture,
           bool keep) {
    using namespace zelk;
    try {
        read_command_line(run, zelk_args);
        convert_step(run);
        Display display;
        MouseDriver mouse;
        TextState text;
        ViewState view;
        draw_batch_view(run, display, mouse, text, view);
        if (!save_png(display, nullptr, picture)) {
            std::fprintf(run.console, "\nCan't open %s for writing!", picture.c_str());
            exit_program(run, EXIT_CANNOT_WRITE);
        }
        if (keep)
            for (BlockEntry& e : run.tables.blocks.entries) e.file_written = false;
        exit_program(run, EXIT_OK);
        return EXIT_OK;
    } catch (const ProgramExit& e) {
        return finish_program(run, e.code);
    } catch (const std::bad_alloc&) {
        std::fputs("\nNot enough memory!", run.console);
        return finish_program(run, EXIT_CONVERSION);
    } catch (const std::exception& e) {
        std::fprintf(run.console, "\nInternal error: %s", e.what());
        return finish_program(run, EXIT_CONVERSION);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> options, files;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep") {
            keep = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            options.push_back(a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fputs(USAGE, stderr);
        return EXIT_USAGE;
    }

    zelk::Run run;
    run.console = stderr;  // standard output stays clean for scripts
    options.push_back("-Q");
    options.push_back(files[0]);

    std::filesystem::path scratch;
    if (!keep) {
        std::string templ = (std::filesystem::temp_directory_path() / "zelk-render-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr) {
            std::fputs("zelk-render: cannot make a scratch directory\n", stderr);
            return zelk::EXIT_CANNOT_WRITE;
        }
        scratch = templ;
        run.directory = scratch.string() + "/";
    }
    const int status = render(run, options, files[1], keep);
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    if (status != 0) std::fputc('\n', stderr);
    return status;
}
