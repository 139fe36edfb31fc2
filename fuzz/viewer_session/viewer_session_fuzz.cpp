// Fuzz target: a whole interactive session. The bytes pick a drawing (one of a fixed set of
// small drawings with extreme limits, or DXF text from the input itself) and the command-line
// options, then become a headless input script of keys, pointer moves anywhere (off the
// screen too), presses, releases and clicks of both buttons, waits and shots. The drawing is
// converted as the command line would convert it and shown by the real command loop
// (run_viewer) on the software display, captures going into a scratch directory. The script's
// end asks the viewer to quit, so every session ends: it must end through the exit routine
// with status 0 (or one of the conversion's own codes), without a sanitizer report, and leave
// no file anywhere but in the scratch directory.
//
// Layout: byte 0 the drawing (0xF0 and above: DXF text of the length in the next two bytes,
// little end first), byte 1 the options (bit 0 -E, bit 1 -F, bits 2-4 a -X value, bits 5-7 a
// -Y value from kLimitValues), then one event per operation byte, its low 4 bits the kind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/device_view.h"
#include "devices/devices.h"
#include "core/program_exit.h"
#include "viewer/layer_window.h"
#include "viewer/viewer.h"
#include "../fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using zelk::fuzz::check;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-viewer");
    return dir;
}

// ---- The drawings ---------------------------------------------------------------------------

std::string pair(int code, std::string_view value) {
    char c[8];
    std::snprintf(c, sizeof c, "%3d\n", code);
    return std::string(c) + std::string(value) + "\n";
}

// A header with the given limits (texts as a file may hold them), fill and grid on.
std::string header(const char* x1, const char* y1, const char* x2, const char* y2) {
    return pair(0, "SECTION") + pair(2, "HEADER") + pair(9, "$LIMMIN") + pair(10, x1) + pair(20, y1) +
           pair(9, "$LIMMAX") + pair(10, x2) + pair(20, y2) + pair(9, "$FILLMODE") + pair(70, "1") +
           pair(9, "$GRIDMODE") + pair(70, "1") + pair(9, "$GRIDUNIT") + pair(10, "5") + pair(20, "5") +
           pair(0, "ENDSEC");
}

// Twelve layers, so the layer window has a second page; colours and a line type.
std::string tables() {
    std::string t = pair(0, "SECTION") + pair(2, "TABLES") + pair(0, "TABLE") + pair(2, "LTYPE") + pair(0, "LTYPE") +
                    pair(2, "DASHED") + pair(70, "0") + pair(0, "ENDTAB") + pair(0, "TABLE") + pair(2, "LAYER");
    for (int i = 0; i < 12; ++i) {
        t += pair(0, "LAYER") + pair(2, i == 0 ? std::string("0") : "L" + std::to_string(i)) + pair(70, "0") +
             pair(62, std::to_string(i % 3 == 2 ? -(i + 1) : i + 1)) + pair(6, i % 2 ? "DASHED" : "CONTINUOUS");
    }
    return t + pair(0, "ENDTAB") + pair(0, "ENDSEC");
}

std::string entities() {
    return pair(0, "SECTION") + pair(2, "BLOCKS") + pair(0, "BLOCK") + pair(2, "DOOR") + pair(70, "0") +
           pair(10, "0") + pair(20, "0") + pair(0, "LINE") + pair(8, "L1") + pair(10, "0") + pair(20, "0") +
           pair(11, "1") + pair(21, "0") + pair(0, "ARC") + pair(8, "L2") + pair(10, "0") + pair(20, "0") +
           pair(40, "1") + pair(50, "0") + pair(51, "90") + pair(0, "ENDBLK") + pair(0, "ENDSEC") +
           pair(0, "SECTION") + pair(2, "ENTITIES") + pair(0, "LINE") + pair(8, "L1") + pair(10, "1") +
           pair(20, "1") + pair(11, "39") + pair(21, "29") + pair(0, "CIRCLE") + pair(8, "L3") + pair(10, "20") +
           pair(20, "15") + pair(40, "5") + pair(0, "SOLID") + pair(8, "L4") + pair(10, "30") + pair(20, "2") +
           pair(11, "36") + pair(21, "2") + pair(12, "30") + pair(22, "8") + pair(13, "36") + pair(23, "8") +
           pair(0, "TEXT") + pair(8, "L5") + pair(10, "2") + pair(20, "25") + pair(40, "2") + pair(1, "Plan 1:50") +
           pair(0, "POLYLINE") + pair(8, "L6") + pair(66, "1") + pair(70, "1") + pair(0, "VERTEX") + pair(10, "10") +
           pair(20, "10") + pair(40, "0.5") + pair(41, "0.5") + pair(0, "VERTEX") + pair(10, "15") + pair(20, "10") +
           pair(42, "1") + pair(0, "VERTEX") + pair(10, "15") + pair(20, "14") + pair(0, "SEQEND") +
           pair(0, "INSERT") + pair(8, "L7") + pair(2, "DOOR") + pair(10, "25") + pair(20, "20") + pair(41, "3") +
           pair(42, "3") + pair(50, "30") + pair(0, "POINT") + pair(8, "L11") + pair(10, "40") + pair(20, "30") +
           pair(0, "ENDSEC") + pair(0, "EOF");
}

struct Limits {
    const char *x1, *y1, *x2, *y2;
};
// Ordinary limits first, then the extreme views: no width, no height, neither, the float
// range's ends, values beyond it, texts that are no numbers, the corners the wrong way round,
// a window too small for a float's steps, tiny ones.
constexpr Limits kLimits[] = {
    {"0", "0", "40", "30"},
    {"0", "0", "0", "30"},
    {"0", "0", "40", "0"},
    {"5", "5", "5", "5"},
    {"-3.4e38", "-3.4e38", "3.4e38", "3.4e38"},
    {"-1e39", "-1e39", "1e39", "1e39"},
    {"nan", "inf", "-inf", "nan"},
    {"40", "30", "0", "0"},
    {"1e20", "1e20", "1.0000001e20", "1.0000001e20"},
    {"0", "0", "1e-30", "1e-30"},
    {"-1e-38", "0", "1e-38", "1e-45"},
    {"3.4e38", "0", "3.4e38", "1"},
};
constexpr std::size_t kFixedDrawings = std::size(kLimits) + 1;  // the last one: entities only

std::string fixed_drawing(std::size_t n) {
    if (n == std::size(kLimits)) return entities();
    const Limits& l = kLimits[n];
    return header(l.x1, l.y1, l.x2, l.y2) + tables() + entities();
}

// Values of -X: and -Y: (index 0: the option not given).
constexpr const char* kLimitValues[] = {nullptr, "0", "1e-30", "100", "3.4e38", "-3.4e38", "1e39", "-7"};

// ---- The script -------------------------------------------------------------------------------

struct Bytes {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t next() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    int next16() { return next() | (next() << 8); }
};

constexpr const char* kKeyNames[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "up",
                                     "down", "left", "right", "home", "end", "pgup", "pgdn", "insert", "delete",
                                     "enter", "esc", "tab", "backspace", "space"};
// The viewer's own command keys, short of the quit keys.
constexpr const char* kCommandKeys[] = {"+", "-", "o", "w", "c", "i", "d", "f", "g", "b", "R", "r", "f5", "f9", "f10",
                                        "e"};
// Places worth hitting: the panel buttons' middles, the drawing area's corners and edges, the
// screen's, the layer window's marks, page buttons and OK, the information window's OK, and far
// off the screen.
constexpr int kPlaces[][2] = {
    {608, 35},  {608, 85},  {608, 135}, {608, 185}, {608, 235}, {608, 285}, {593, 375}, {593, 390},
    {593, 405}, {0, 0},     {1, 1},     {574, 430}, {575, 431}, {639, 479}, {640, 480}, {-1, -1},
    {287, 0},   {0, 215},   {573, 429}, {2, 429},   {125, 142}, {125, 159}, {446, 122}, {468, 122},
    {465, 310}, {390, 300}, {-100000, -100000}, {100000, 100000}, {574, 1},  {1, 430},  {638, 430},
    {287, 215}, {608, 335},  // the last one: the quit button
};

int coordinate(Bytes& in, int span) {
    const int v = in.next16();
    if (v < 0xF000) return v % (span + 80) - 40;
    return (v - 0xF000) * 48 - 98000;  // anywhere a script may name, far off the screen
}

constexpr std::size_t kMaxEvents = 400;
constexpr int kMaxShots = 2;

std::string make_script(Bytes in, const std::string& shot_stem) {
    std::vector<std::string> lines;
    int shots = 0;
    while (in.left > 0 && lines.size() < kMaxEvents) {
        const std::uint8_t op = in.next();
        const int arg = op >> 4;
        const char* button = (arg & 1) ? "right" : "left";
        std::string line;
        switch (op & 0x0F) {
            case 0: line = std::string("key ") + char(33 + in.next() % 94); break;
            case 1: line = std::string("key ") + kKeyNames[in.next() % std::size(kKeyNames)]; break;
            case 2: line = std::string("key ") + kCommandKeys[arg]; break;
            case 3: {
                const int x = coordinate(in, 640);
                line = "move " + std::to_string(x) + " " + std::to_string(coordinate(in, 480));
                break;
            }
            case 4: {
                const auto& p = kPlaces[in.next() % std::size(kPlaces)];
                line = "click left " + std::to_string(p[0]) + " " + std::to_string(p[1]);
                break;
            }
            case 5: line = std::string("press ") + button; break;
            case 6: line = std::string("release ") + button; break;
            case 7: line = std::string("click ") + button; break;
            case 8: {
                const int x = coordinate(in, 640);
                line = std::string("click ") + button + " " + std::to_string(x) + " " + std::to_string(coordinate(in, 480));
                break;
            }
            case 9: line = "wait " + std::to_string(1 + arg * 4); break;
            case 10:
                // Writing a PNG is slow: a few per session.
                line = shots < kMaxShots ? "shot " + shot_stem + std::to_string(shots++) + ".png" +
                                               ((arg & 1) ? " nopointer" : "")
                                         : "wait";
                break;
            case 11: {
                // The last event again, up to 64 times: zooms in or out by the hundred. Shots
                // are not repeated (see above).
                const std::string last = lines.empty() || lines.back().rfind("shot", 0) == 0 ? "wait" : lines.back();
                for (int i = 0; i < 4 * (arg + 1) && lines.size() + 1 < kMaxEvents; ++i) lines.push_back(last);
                line = last;
                break;
            }
            case 12: {
                const auto& p = kPlaces[arg + 16];
                line = "move " + std::to_string(p[0]) + " " + std::to_string(p[1]);
                break;
            }
            case 13: line = arg == 15 ? "quit" : (arg == 14 ? "key q" : "wait"); break;
            default: line = "wait"; break;
        }
        lines.push_back(line);
    }
    std::string script;
    for (const std::string& l : lines) script += l + "\n";
    return script;
}

// ---- The session ------------------------------------------------------------------------------

// What a session could put in the current directory: the album, a capture, a picture, records.
// (libFuzzer's own logs and findings go there too, so only these are looked for.)
std::set<std::string> session_files_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (name == "album" || name == "out.rdx" || ext == ".pcx" || ext == ".png" || ext == ".PCX") names.insert(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    if (size < 2) return 0;
    static const std::set<std::string> current_directory = session_files_in(fs::current_path());
    Bytes in{data, size};
    const std::uint8_t which = in.next();
    const std::uint8_t options = in.next();
    std::string drawing;
    if (which < 0xF0) {
        drawing = fixed_drawing(which % kFixedDrawings);
    } else {
        const std::size_t length = std::min<std::size_t>(std::size_t(in.next16()), in.left);
        drawing.assign(reinterpret_cast<const char*>(in.p), length);
        in.p += length;
        in.left -= length;
    }
    const fs::path input = scratch().path() / "in.dxf";
    zelk::fuzz::write_file(input, reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());

    std::vector<std::string> args{"-Q"};
    if (options & 1) args.push_back("-E");
    if (options & 2) args.push_back("-F");
    if (const char* x = kLimitValues[(options >> 2) & 7]) args.push_back(std::string("-X:") + x);
    if (const char* y = kLimitValues[(options >> 5) & 7]) args.push_back(std::string("-Y:") + y);
    args.push_back(input.string());
    const std::string script = make_script(in, scratch().prefix() + "shot");
    // For reproducing a finding by hand: ZELK_FUZZ_SHOW prints the arguments and the script
    // the bytes became; naming a directory, it also copies the drawing and the script there.
    static const char* const show_env = std::getenv("ZELK_FUZZ_SHOW");
    const bool show = show_env != nullptr;
    if (show) {
        for (const std::string& a : args) std::fprintf(stderr, "%s ", a.c_str());
        std::fprintf(stderr, "\n%s", script.c_str());
        std::error_code ec;
        if (*show_env && fs::is_directory(show_env, ec)) {
            fs::copy_file(input, fs::path(show_env) / "in.dxf", fs::copy_options::overwrite_existing, ec);
            zelk::fuzz::write_file(fs::path(show_env) / "script.txt", reinterpret_cast<const std::uint8_t*>(script.data()),
                                   script.size());
        }
    }

    Run run;
    run.console = zelk::fuzz::null_console();
    run.records_directory = scratch().prefix();
    Session session;
    attach_session(run, session);
    std::string block_directory;
    bool viewer_ran = false;
    // The viewing step of the program, on the headless host with the script given here and
    // the captures in the scratch directory.
    run.view = [&](Run& r) {
        DeviceOptions opt;
        opt.video = "headless";
        opt.has_script = true;
        opt.script_text = script;
        std::string error;
        check(open_devices_with(session.devices, opt, error), "viewer_session", "the script was refused");
        session.devices_open = true;
        check(mouse_reset(session.devices.mouse).buttons != 0, "viewer_session", "no mouse");
        block_directory = r.scratch_directory;
        Viewer viewer(session.devices, session.text, session.archive, r.tables, r.info, r.flags, session.view,
                      r.records);
        viewer.pass.console = r.console;
        viewer.pass.block_directory = r.block_directory;
        viewer.capture_directory = scratch().path();
        viewer_ran = true;
        run_viewer(viewer);
    };
    const int status = run_program(run, args);
    if (show) std::fprintf(stderr, "status %d, viewer %s\n", status, viewer_ran ? "ran" : "not reached");
    // 4: no section converted; 6: the converter's own failures; 7: a font file missing or bad.
    check(status == 0 || status == 4 || status == 6 || status == 7, "viewer_session", "unexpected exit code");
    check(!viewer_ran || status == 0 || status == 7, "viewer_session", "the viewer ended with a failure");

    // The block files went with their directory; captures and shots stayed in the scratch one.
    std::error_code ec;
    if (!block_directory.empty())
        check(!fs::exists(block_directory, ec), "viewer_session", "the block files' directory was left behind");
    for (const auto& e : fs::directory_iterator(scratch().path(), ec)) {
        const std::string name = e.path().filename().string();
        const bool known = name == "in.dxf" || name == "out.rdx" || name == "album" || name.rfind("shot", 0) == 0;
        check(known, "viewer_session", "an unknown file was left in the scratch directory");
        if (name != "in.dxf") fs::remove_all(e.path(), ec);
    }
    check(session_files_in(fs::current_path()) == current_directory, "viewer_session",
          "a file was written in the current directory");
    return 0;
}
