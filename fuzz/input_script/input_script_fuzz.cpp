// Fuzz target: any bytes as a headless input script. The parser either takes the script,
// with every event within its documented ranges, or refuses it with one short message naming
// the line. A taken script is then played to a headless host by a loop that asks for keys,
// clicks and the pointer the way the viewer does, until the script's end and the quit that
// follows it, or a bounded number of queries.
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/devices.h"
#include "devices/mouse.h"
#include "core/program_exit.h"
#include "../fuzz_support.h"

namespace {

using zelk::fuzz::check;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-script");
    return dir;
}

constexpr int kQueries = 400;

void check_event(const zelk::ScriptEvent& e) {
    using K = zelk::ScriptEvent::Kind;
    check(e.line >= 1, "input_script", "an event without its line number");
    switch (e.kind) {
        case K::Key: check(!e.codes.empty(), "input_script", "a key event without codes"); break;
        case K::Move:
        case K::Click:
            check(e.x >= -100000 && e.x <= 100000 && e.y >= -100000 && e.y <= 100000, "input_script",
                  "a position out of range");
            [[fallthrough]];
        case K::Press:
        case K::Release: check(e.button == 0 || e.button == 1, "input_script", "a button other than left or right"); break;
        case K::Wait: check(e.count >= 1 && e.count <= 1000000, "input_script", "a wait count out of range"); break;
        case K::Shot: check(!e.file.empty(), "input_script", "a shot without a file"); break;
        case K::Quit: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    InputScript parsed;
    if (!parse_input_script(text, parsed, error)) {
        check(error.rfind("ZELK_INPUT line ", 0) == 0, "input_script", "a refusal that names no line");
        // Words are shown cut to 40 characters, each unprintable byte as \xNN: one bounded line.
        check(error.size() < 512, "input_script", "a refusal message that is not short");
        check(error.find('\n') == std::string::npos, "input_script", "a refusal message of more than one line");
        return 0;
    }
    check(error.empty(), "input_script", "an accepted script with an error message");
    for (const ScriptEvent& e : parsed.events) check_event(e);

    Devices dev;
    DeviceOptions opt;
    opt.video = "headless";
    opt.has_script = true;
    opt.script_text = std::string(text);
    check(open_devices_with(dev, opt, error), "input_script", "a parsed script was refused when opening");
    check(dev.script.events.size() == parsed.events.size(), "input_script", "the script parses differently twice");
    // Shots go into the scratch directory, whatever the script names; only the first one is
    // taken (writing a PNG is slow), the others wait a query instead.
    bool first_shot = true;
    for (ScriptEvent& e : dev.script.events) {
        if (e.kind != ScriptEvent::Kind::Shot) continue;
        if (first_shot) {
            e.file = (scratch().path() / "shot.png").string();
            first_shot = false;
        } else {
            e.kind = ScriptEvent::Kind::Wait;
            e.count = 1;
        }
    }
    enter_graphics_mode(dev.display);
    mouse_reset(dev.mouse);
    mouse_show(dev.mouse);
    try {
        for (int i = 0; i < kQueries; ++i) {
            switch (i % 4) {
                case 0:
                    if (key_waiting(dev)) {
                        const int k = read_key(dev);
                        if (k == 0) read_key(dev);
                    }
                    break;
                case 1: mouse_presses(dev.mouse, 0); break;
                case 2: mouse_releases(dev.mouse, 1); break;
                case 3: {
                    const MouseState s = mouse_state(dev.mouse);
                    check(s.x >= 0 && s.x < SCREEN_WIDTH && s.y >= 0 && s.y < SCREEN_HEIGHT, "input_script",
                          "the pointer left the screen");
                    break;
                }
            }
        }
    } catch (const ProgramExit& e) {
        check(e.code == 0, "input_script", "a quit ended with a code other than 0");
    }
    close_devices(dev);
    return 0;
}
