// Keyboard queue, input scripts, the headless host, the host choice, and the key waits.
#include "devices/devices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "devices/window_host.h"
#include "core/interrupt.h"
#include "core/program_exit.h"

namespace zelk {

namespace {

// One row of the name table. An ordinary key yields `code` alone; an extended one yields 0 and
// then `code`, the form in which the key queue holds it.
struct NamedKey {
    std::string_view name;
    bool extended;
    std::uint8_t code;
};

// The names must stay in lower case, because key_codes_for_name lowers the script's word before
// comparing. Keys of one printable character need no row; they are handled before the table is
// searched.
constexpr NamedKey kKeyNames[] = {
    {"f1", true, SCAN_F1},       {"f2", true, SCAN_F2},         {"f3", true, SCAN_F3},
    {"f4", true, SCAN_F4},       {"f5", true, SCAN_F5},         {"f6", true, SCAN_F6},
    {"f7", true, SCAN_F7},       {"f8", true, SCAN_F8},         {"f9", true, SCAN_F9},
    {"f10", true, SCAN_F10},     {"f11", true, SCAN_F11},       {"f12", true, SCAN_F12},
    {"up", true, SCAN_UP},       {"down", true, SCAN_DOWN},     {"left", true, SCAN_LEFT},
    {"right", true, SCAN_RIGHT}, {"home", true, SCAN_HOME},     {"end", true, SCAN_END},
    {"pgup", true, SCAN_PAGE_UP}, {"pgdn", true, SCAN_PAGE_DOWN}, {"insert", true, SCAN_INSERT},
    {"delete", true, SCAN_DELETE}, {"enter", false, 13},        {"esc", false, 27},
    {"tab", false, 9},           {"backspace", false, 8},       {"space", false, 32},
};

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold for bytes above 127.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// A script word for a message: printable, and not endless.
std::string shown(std::string_view s) {
    std::string r;
    for (char c : s.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127) {
            r += c;
        } else {
            // The longest result is a backslash, an x, two digits and the closing zero, 5 bytes in
            // all; a tab becomes \x09.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            r += buf;
        }
    }
    // The limit counts bytes of the input, so 40 unprintable bytes still give 160 characters
    // before the dots.
    if (s.size() > 40) r += "...";
    return r;
}

// Splits at spaces and tabs. The views point into the caller's text, so anything kept longer than
// that text has to be copied.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        // Blanks at the end of a line leave j equal to i, so no word is ever empty; the parser
        // relies on this when it looks at w[0][0].
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts a whole decimal number within lo and hi, both included. `out` is written only on
// success, so a caller's default survives a bad value. The end pointer check refuses "12px", and
// from_chars itself takes neither a leading blank nor a plus sign.
bool parse_int(std::string_view s, int lo, int hi, int& out) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_button(std::string_view s, int& button) {
    const std::string l = lower(s);
    if (l == "left") button = 0;
    else if (l == "right") button = 1;
    else return false;
    return true;
}

// The context is the Devices object that its constructor stored in the mouse driver. This hook is
// a full poll: it can play a script step, count towards the end of the quit grace, or leave by an
// exception.
void mouse_poll_hook(void* context) { poll_host(*static_cast<Devices*>(context)); }

// Unlike the poll hook, this one takes no script step and does not count towards the quit grace.
void mouse_busy_hook(void* context) { let_host_look(*static_cast<Devices*>(context)); }

// Input from the script only; the picture lives in the planes and is looked at through
// "shot" lines and save_png.
struct HeadlessHost final : Host {
    void poll(Devices& dev) override {
        if (dev.has_script)
            play_script_step(dev);
        else
            request_quit(dev);  // no input at all: the run is over as soon as it asks for some
    }
    void idle(Devices&) override {}
    bool is_window() const override { return false; }
};

}  // namespace

// A variable that is set but empty counts as not set.
bool named_in_environment(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// Finds the largest whole zoom that fits both ways and centres the picture. For a 640x480 screen
// in a 1300x1000 window the scale is 2 and the corner lies at 10, 20.
WindowPlacement place_picture(int window_width, int window_height) {
    WindowPlacement p;
    // A window smaller than the screen would give 0, and window_to_screen divides by the scale, so
    // 1 is the least. The offsets then turn negative and the picture is cropped evenly: a 600
    // pixel wide window gives x = -20.
    p.scale = std::max(1, std::min(window_width / SCREEN_WIDTH, window_height / SCREEN_HEIGHT));
    p.x = (window_width - SCREEN_WIDTH * p.scale) / 2;
    p.y = (window_height - SCREEN_HEIGHT * p.scale) / 2;
    return p;
}

// The inverse of place_picture's mapping, without clamping: points in the border come out below 0
// or beyond the screen size. With a corner at 10 and scale 2, window column 9 gives down(-1, 2) =
// -1, while 10 and 11 both give 0.
void window_to_screen(const WindowPlacement& p, int wx, int wy, int& x, int& y) {
    // Rounded down, so the pixel column left of the picture is -1, not 0.
    auto down = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    x = down(wx - p.x, p.scale);
    y = down(wy - p.y, p.scale);
}

void set_window_title(Devices& dev, const std::string& title) {
    if (dev.host) dev.host->set_title(title);
}

// The scripted input of one poll.
void play_script_step(Devices& dev) {
    InputScript& s = dev.script;
    const MouseDriver& m = dev.mouse;
    // A pointer move alone does not count as unread input here; only a following "shot" waits for
    // it, further down.
    const bool unread = !dev.keys.codes.empty() || m.press_count[0] || m.press_count[1] || m.release_count[0] ||
                        m.release_count[1];
    // With unread input 49 queries return here and the 50th goes on. The count then restarts, so
    // input that is never read delays each later step anew, the ticks of a wait included.
    if (unread && ++s.stalled < SCRIPT_STALL_LIMIT) return;
    s.stalled = 0;
    if (s.waiting > 0) {
        --s.waiting;
        return;
    }
    // The end of the script acts as a quit, but only on a poll after the last event's input was
    // read or given up on.
    if (s.next >= s.events.size()) {
        request_quit(dev);
        return;
    }
    // A picture after a move waits until the program has read the pointer's new place, so
    // it shows the pointer as the program shapes it there.
    if (s.events[s.next].kind == ScriptEvent::Kind::Shot && m.move_unread && ++s.shot_held < SCRIPT_STALL_LIMIT)
        return;
    s.shot_held = 0;
    // The position moves on before the event is played, so each event is played once even if its
    // action fails.
    const ScriptEvent& e = s.events[s.next++];
    switch (e.kind) {
        case ScriptEvent::Kind::Key:
            for (std::uint8_t c : e.codes)
                if (dev.keys.codes.size() < KEY_QUEUE_LIMIT) dev.keys.codes.push_back(c);
            break;
        case ScriptEvent::Kind::Move: mouse_host_move(dev.mouse, e.x, e.y); break;
        case ScriptEvent::Kind::Press: mouse_host_button(dev.mouse, e.button, true); break;
        case ScriptEvent::Kind::Release: mouse_host_button(dev.mouse, e.button, false); break;
        // Move, press and release all land in one poll, the move first so that the button goes
        // down at the new place.
        case ScriptEvent::Kind::Click:
            if (e.has_position) mouse_host_move(dev.mouse, e.x, e.y);
            mouse_host_button(dev.mouse, e.button, true);
            mouse_host_button(dev.mouse, e.button, false);
            break;
        // The poll that takes this event is the first of the count: "wait 3" leaves 2, and the
        // next line is played on the third poll after this one.
        case ScriptEvent::Kind::Wait: s.waiting = e.count - 1; break;
        case ScriptEvent::Kind::Shot:
            // A picture that cannot be written is reported with its script line, and the script
            // goes on.
            if (!save_png(dev.display, e.with_pointer ? &dev.mouse : nullptr, e.file))
                std::fprintf(stderr, "ZELK_INPUT line %d: cannot write \"%s\"\n", e.line, e.file.c_str());
            break;
        case ScriptEvent::Kind::Quit:
            // Skips the lines after the quit, so polls during the wind-down play no more input.
            s.next = s.events.size();
            request_quit(dev);
            break;
    }
}

void push_key(KeyQueue& q, std::uint8_t character) {
    if (q.codes.size() < KEY_QUEUE_LIMIT) q.codes.push_back(character);
}

void push_extended_key(KeyQueue& q, std::uint8_t scan_code) {
    // Both codes or neither, so a full queue never leaves half a key behind.
    if (q.codes.size() + 2 > KEY_QUEUE_LIMIT) return;
    q.codes.push_back(0);
    q.codes.push_back(scan_code);
}

// Walks the queue key by key rather than code by code. In 0, 27, 27 the first 27 is the second
// half of an extended key, and the last one is taken.
bool take_escape_key(KeyQueue& q) {
    for (std::size_t i = 0; i < q.codes.size(); ++i) {
        if (q.codes[i] == 0) {
            ++i;  // the scan code of an extended key
            continue;
        }
        if (q.codes[i] == KEY_ESCAPE) {
            q.codes.erase(q.codes.begin() + std::ptrdiff_t(i));
            return true;
        }
    }
    return false;
}

// `codes` is cleared first, so it is empty after a failure. A single character keeps its case, "Q"
// giving 81 and "q" 113, while longer names match in any case.
bool key_codes_for_name(std::string_view name, std::vector<std::uint8_t>& codes) {
    codes.clear();
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c < 32 || c > 126) return false;
        codes.push_back(c);
        return true;
    }
    const std::string l = lower(name);
    for (const NamedKey& k : kKeyNames) {
        if (k.name != l) continue;
        if (k.extended) codes.push_back(0);
        codes.push_back(k.code);
        return true;
    }
    return false;
}

// Starts from a fresh script, with position and counters at zero. On failure the events of the
// lines before the bad one stay in `script`, so a caller must not play it after false.
bool parse_input_script(std::string_view text, InputScript& script, std::string& error) {
    script = InputScript{};
    int line_no = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // Files with CR LF line ends are read in binary, so the CR has to go before it becomes
        // part of the last word or of typed text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto w = words(line);
        // Blank lines and comments give no event but are counted, which keeps the numbers in
        // messages true. A # is a comment only at the start of the first word, so "key #" is a
        // key.
        if (w.empty() || w[0][0] == '#') {
            if (end == text.size()) break;
            continue;
        }
        ScriptEvent e;
        e.line = line_no;
        const std::string cmd = lower(w[0]);
        auto fail = [&](std::string_view why) {
            error = "ZELK_INPUT line " + std::to_string(line_no) + ": " + std::string(why) + ": \"" +
                    shown(line) + "\"";
            return false;
        };
        if (cmd == "key") {
            if (w.size() < 2) return fail("key needs a key name");
            e.kind = ScriptEvent::Kind::Key;
            std::vector<std::uint8_t> codes;
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (!key_codes_for_name(w[i], codes)) return fail("unknown key \"" + shown(w[i]) + "\"");
                // All keys of the line join one event and are queued in a single poll: "key f1 q"
                // gives 0, 0x3B, 113.
                e.codes.insert(e.codes.end(), codes.begin(), codes.end());
            }
        } else if (cmd == "type") {
            e.kind = ScriptEvent::Kind::Key;
            const std::size_t at = line.find(w[0]) + w[0].size();
            // Only one separator after the word is dropped, so further blanks are typed: with two
            // spaces before "ab" the text is " ab". The min covers a bare "type", where at + 1
            // lies past the end and substr would throw.
            std::string_view rest = line.substr(std::min(at + 1, line.size()));
            if (rest.empty()) return fail("type needs text");
            for (char c : rest) {
                const auto u = static_cast<unsigned char>(c);
                if (u < 32 || u > 126) return fail("type takes printable characters only");
                e.codes.push_back(u);
            }
        } else if (cmd == "move") {
            e.kind = ScriptEvent::Kind::Move;
            if (w.size() != 3 || !parse_int(w[1], -100000, 100000, e.x) || !parse_int(w[2], -100000, 100000, e.y))
                return fail("move needs X Y");
        } else if (cmd == "press" || cmd == "release") {
            e.kind = cmd == "press" ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release;
            if (w.size() != 2 || !parse_button(w[1], e.button)) return fail(cmd + " needs left or right");
        } else if (cmd == "click") {
            e.kind = ScriptEvent::Kind::Click;
            if (w.size() != 2 && w.size() != 4) return fail("click needs left or right, then X Y or nothing");
            if (!parse_button(w[1], e.button)) return fail("click needs left or right");
            if (w.size() == 4) {
                e.has_position = true;
                if (!parse_int(w[2], -100000, 100000, e.x) || !parse_int(w[3], -100000, 100000, e.y))
                    return fail("click position must be two whole numbers");
            }
        } else if (cmd == "wait") {
            e.kind = ScriptEvent::Kind::Wait;
            // A bare "wait" keeps the default count of 1.
            if (w.size() > 2 || (w.size() == 2 && !parse_int(w[1], 1, 1000000, e.count)))
                return fail("wait takes a count from 1 to 1000000");
        } else if (cmd == "shot") {
            e.kind = ScriptEvent::Kind::Shot;
            if (w.size() < 2 || w.size() > 3) return fail("shot needs a file name");
            // Copied, because the words are views into the script text, which need not outlive the
            // parsed script. A name cannot contain blanks, since the line is already split at
            // them.
            e.file = std::string(w[1]);
            if (w.size() == 3) {
                if (lower(w[2]) != "nopointer") return fail("shot takes only \"nopointer\" after the file");
                e.with_pointer = false;
            }
        } else if (cmd == "quit") {
            e.kind = ScriptEvent::Kind::Quit;
            if (w.size() != 1) return fail("quit takes nothing");
        } else {
            return fail("unknown event \"" + shown(w[0]) + "\"");
        }
        script.events.push_back(std::move(e));
        if (end == text.size()) break;
    }
    return true;
}

// The driver keeps the address of this object, which is why Devices can be neither copied nor
// moved.
Devices::Devices() {
    mouse.poll_hook = &mouse_poll_hook;
    mouse.busy_hook = &mouse_busy_hook;
    mouse.poll_context = this;
}

Devices::~Devices() = default;

// A bad script returns false before any host is made. Otherwise a host always exists on return,
// even when no window could be opened; what differs then is whether graphics mode is refused.
bool open_devices_with(Devices& dev, const DeviceOptions& opt, std::string& error) {
    dev.mouse.installed = opt.mouse;
    dev.has_script = opt.has_script;
    if (opt.has_script && !parse_input_script(opt.script_text, dev.script, error)) return false;
    dev.quit = false;
    dev.polls_after_quit = 0;
    dev.display.refuse_graphics = false;
    if (opt.video == "none") {
        dev.display.refuse_graphics = true;
        dev.host = std::make_unique<HeadlessHost>();
        return true;
    }
    // Checked before a window is tried, so that an unset choice on a machine without a display
    // falls quietly to the headless host with graphics allowed.
    const bool display_named = !window_needs_display_name() || named_in_environment("DISPLAY") ||
                               named_in_environment("WAYLAND_DISPLAY");
    if (opt.video != "headless" && window_support() && display_named) {
        std::string why;
        dev.host = make_window_host(dev, opt.scale, why);
        if (dev.host) return true;
        // A display named but no window to be had: say why, and there is no graphics mode,
        // rather than going on headless where the user sees nothing.
        std::fprintf(stderr, "%s\n", why.c_str());
        dev.display.refuse_graphics = true;
    } else if (opt.video == "window") {
        // Asked for a window where none can be had.
        dev.display.refuse_graphics = true;
    }
    // Reached with graphics allowed for "headless", or for an unset choice where no window was
    // tried; in the other cases refuse_graphics is already set.
    dev.host = std::make_unique<HeadlessHost>();
    return true;
}

// Turns the environment into DeviceOptions and prints any reason for failure. The values of
// ZELK_VIDEO and ZELK_MOUSE are compared in lower case, so "Headless" works too.
bool open_devices(Devices& dev) {
    DeviceOptions opt;
    if (const char* v = std::getenv("ZELK_VIDEO")) opt.video = lower(v);
    if (const char* m = std::getenv("ZELK_MOUSE")) opt.mouse = lower(m) != "none";
    if (const char* s = std::getenv("ZELK_SCALE")) {
        int scale = 0;
        // A zoom that is no number from 1 to 8 is ignored, leaving 0, the choice by screen size.
        if (parse_int(s, 1, 8, scale)) opt.scale = scale;
    }
    if (const char* path = std::getenv("ZELK_INPUT"); path && *path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "Can't read the input script \"%s\"\n", path);
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        opt.script_text = text.str();
        opt.has_script = true;
    }
    // open_devices_with does not check the name itself, so an unknown value must be stopped here.
    if (!opt.video.empty() && opt.video != "window" && opt.video != "headless" && opt.video != "none") {
        std::fprintf(stderr, "ZELK_VIDEO must be window, headless or none, not \"%s\"\n", opt.video.c_str());
        return false;
    }
    std::string error;
    if (!open_devices_with(dev, opt, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// Afterwards the helpers that go through the host do nothing with it, and read_key returns 'q'
// instead of waiting for a key.
void close_devices(Devices& dev) { dev.host.reset(); }

void let_host_look(Devices& dev) {
    if (dev.host) dev.host->busy(dev);
}

void let_host_look_at(void* devices) { let_host_look(*static_cast<Devices*>(devices)); }

void idle_host(Devices& dev) {
    if (dev.host) dev.host->idle(dev);
}

void poll_host(Devices& dev) {
    // SIGINT, SIGTERM or SIGHUP: every loop that polls (key waits, picks, the command loop, a
    // window kept fresh during a pass) leaves here through the exit routine.
    leave_if_interrupted();
    // After a quit 2000 polls pass and the next one throws. read_key adds to the same count, so a
    // loop mixing polls and key reads shares one grace.
    if (dev.quit && ++dev.polls_after_quit > QUIT_GRACE_POLLS) {
        // A loop that does not know the quit (a pick waiting for a click that never comes)
        // is ended here, the way the quit command would end the program.
        dev.polls_after_quit = 0;
        // Since the count was reset, waits made on the way out get a full grace of their own and
        // are not cut off at once.
        throw ProgramExit{EXIT_OK};
    }
    if (dev.host) dev.host->poll(dev);
}

bool quit_requested(const Devices& dev) { return dev.quit; }

void request_quit(Devices& dev) { dev.quit = true; }

// Keys already queued are reported without a poll. A quit also counts as a key, because read_key
// will then deliver 'q'.
bool key_waiting(Devices& dev) {
    if (!dev.keys.codes.empty()) return true;
    poll_host(dev);
    return !dev.keys.codes.empty() || dev.quit;
}

// Keys still queued are handed out before the quit is looked at. An extended key takes two calls:
// the first returns 0, the second its scan code.
int read_key(Devices& dev) {
    while (dev.keys.codes.empty()) {
        if (dev.quit) {
            // The quit key, as often as it is asked for within the grace; a loop that reads
            // keys and never takes it as the quit is ended like a loop that waits for a click.
            if (++dev.polls_after_quit > QUIT_GRACE_POLLS) {
                dev.polls_after_quit = 0;
                throw ProgramExit{EXIT_OK};
            }
            return 'q';
        }
        poll_host(dev);
        // Idles only when the poll brought nothing; sleeping after a key or a quit has arrived
        // would delay the answer.
        if (dev.keys.codes.empty() && !dev.quit) idle_host(dev);
        if (!dev.host && dev.keys.codes.empty()) return 'q';  // nothing could ever deliver a key
    }
    const int code = dev.keys.codes.front();
    dev.keys.codes.pop_front();
    return code;
}

// The console is used when graphics mode is off or there is no host, since keys typed there never
// reach the queue.
void wait_for_two_keys(Devices& dev) {
    if (dev.display.graphics_mode && dev.host) {
        read_key(dev);
        read_key(dev);
        return;
    }
    // A function or cursor key stands for both characters, as its two codes would.
    if (console_read_key() <= 0) return;
    console_read_key();
}

}  // namespace zelk
