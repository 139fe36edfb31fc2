// zelk: converts a DXF drawing and shows it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"
#include "app/process.h"

namespace {

// Printed on standard output for --help and on standard error for an unknown "--word". Nothing
// ties the text to the code: a change in parse_command_line or the exit codes has to be repeated
// here.
const char* const USAGE =
    "Usage: zelk [-E] [-F] [-Q] [-V] [-X:xmax] [-Y:ymax] [--] [DRAWING[.dxf]]\n"
    "       zelk --help | --version\n"
    "Converts a DXF drawing of release 10 or 11 into the record file \"out.rdx\" in the current\n"
    "directory and shows it on a 640x480 16-colour display. Without a drawing the name is asked\n"
    "for; a name without \".dxf\" or \".DXF\" gets \".dxf\" appended.\n"
    "\n"
    "Options, in any order and either case:\n"
    "  -E          read only the ENTITIES section; everything is drawn in white\n"
    "  -F          fast display: no fills, polylines as centre lines, no texts\n"
    "  -Q          quiet: no banner and no progress on the console\n"
    "  -V          batch view: the drawing over its limits until two keys are pressed\n"
    "  -X:xmax     right limit of the drawing (the drawing's own $LIMMAX wins)\n"
    "  -Y:ymax     top limit of the drawing\n"
    "  --          the end of the options: every argument after it is a name\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Environment:\n"
    "  ZELK_VIDEO  window, headless or none; unset: a window when DISPLAY or WAYLAND_DISPLAY\n"
    "              is set, headless otherwise\n"
    "  ZELK_INPUT  input script of keys, clicks and shots (see the manual page)\n"
    "  ZELK_MOUSE  none: the program finds no mouse\n"
    "  ZELK_SCALE  window zoom from 1 to 8\n"
    "  TMPDIR      where the scratch directory for the block files is made (default /tmp)\n"
    "\n"
    "Exit status:\n"
    "  0   normal end\n"
    "  1   the drawing cannot be opened or read\n"
    "  2   \"out.rdx\", a block file or a picture cannot be written\n"
    "  3   no mouse for the interactive viewer\n"
    "  4   not a full DXF: no section was converted\n"
    "  5   no 640x480 16-colour display (no window to be had)\n"
    "  6   the conversion cannot go on (a LINE holding a group 3, not enough memory)\n"
    "  7   a font file is missing or damaged\n"
    "  64  an unknown option starting with \"--\"\n"
    "  128+N  ended by the signal N (SIGINT 130, SIGTERM 143, SIGHUP 129)\n";

}  // namespace

int main(int argc, char** argv) {
    // Before any file is opened: a closed standard stream must not become a record file.
    if (!zelk::open_missing_standard_streams()) return zelk::EXIT_CANNOT_WRITE;
    // Installed before the run makes its temporary record file and scratch directory: a signal
    // then only sets pending_signal, and the exit routine can still remove them.
    zelk::install_interrupt_handlers();
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The first "--word" decides, before any drawing is opened: "plan --version" prints the
    // version and converts nothing. Single-dash options and names give no status here and are left
    // to parse_command_line.
    for (const std::string& a : args) {
        if (a == "--") break;  // what follows is a name, "--help" included
        if (const auto status = zelk::answer_long_option(a, "zelk", USAGE, stdout, stderr)) return *status;
    }

    zelk::Run run;
    // The hooks hold a reference to this session and the exit routine calls them, so it has to
    // outlive run_program.
    zelk::Session session;
    // Has to come before run_program: with run.view unset, the run would convert the drawing and
    // then end in view_step with EXIT_NO_DISPLAY.
    zelk::attach_session(run, session);
    // Failures come back as a status, not as an exception: a run ended by SIGINT, signal 2,
    // returns 128 + 2 = 130.
    return zelk::run_program(run, args);
}
