// Input scripts and the headless host: parsing, deterministic runs, shots, the end of a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "support/headless_options.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "core/interrupt.h"
#include "core/program_exit.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void open_headless(Devices& dev, const std::string& script) {
    std::string error;
    ASSERT_TRUE(open_devices_with(dev, test::headless_options(script), error)) << error;
}

TEST(InputScript, KeyNames) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        {"q", {'q'}},           {"+", {'+'}},           {"F5", {0, 0x3F}},    {"f9", {0, 0x43}},
        {"F10", {0, 0x44}},     {"up", {0, 0x48}},      {"Left", {0, 0x4B}},  {"right", {0, 0x4D}},
        {"down", {0, 0x50}},    {"enter", {13}},        {"esc", {27}},        {"space", {32}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> codes;
        EXPECT_TRUE(key_codes_for_name(c.name, codes)) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
    }
    std::vector<std::uint8_t> codes;
    for (const char* bad : {"", "F13", "upp", "\x01", "\xE9"}) EXPECT_FALSE(key_codes_for_name(bad, codes)) << bad;
}

TEST(InputScript, ParsesEveryEventKind) {
    const char* text =
        "# a comment, then a blank line\n"
        "\n"
        "key q F5\n"
        "type a b\n"
        "move 10 20\n"
        "press left\n"
        "release right\n"
        "click left 300 200\r\n"
        "click right\n"
        "wait 5\n"
        "wait\n"
        "shot out.png nopointer\n"
        "quit";
    InputScript s;
    std::string error;
    ASSERT_TRUE(parse_input_script(text, s, error)) << error;
    using K = ScriptEvent::Kind;
    ASSERT_EQ(s.events.size(), 11u);
    EXPECT_EQ(s.events[0].kind, K::Key);
    EXPECT_EQ(s.events[0].codes, (std::vector<std::uint8_t>{'q', 0, 0x3F}));
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].codes, (std::vector<std::uint8_t>{'a', ' ', 'b'}));
    EXPECT_EQ(s.events[2].kind, K::Move);
    EXPECT_EQ(s.events[2].y, 20);
    EXPECT_EQ(s.events[3].kind, K::Press);
    EXPECT_EQ(s.events[4].button, 1);
    EXPECT_TRUE(s.events[5].has_position);
    EXPECT_EQ(s.events[5].x, 300);
    EXPECT_FALSE(s.events[6].has_position);
    EXPECT_EQ(s.events[7].count, 5);
    EXPECT_EQ(s.events[8].count, 1);
    EXPECT_EQ(s.events[9].file, "out.png");
    EXPECT_FALSE(s.events[9].with_pointer);
    EXPECT_EQ(s.events[10].kind, K::Quit);
}

TEST(InputScript, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* names;  // part of the message
    };
    const Case cases[] = {
        {"jump 3", "line 1: unknown event"},
        {"key q\nkey", "line 2: key needs"},
        {"key nosuchkey", "unknown key"},
        {"move 1", "move needs X Y"},
        {"move a b", "move needs X Y"},
        {"click middle", "left or right"},
        {"click left 5", "click needs"},
        {"wait 0", "wait takes"},
        {"wait -3", "wait takes"},
        {"shot", "shot needs"},
        {"shot a.png b", "nopointer"},
        {"\x01\x02\xFF", "\\x01\\x02\\xFF"},
        {"quit now", "quit takes nothing"},
    };
    for (const Case& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(parse_input_script(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
}

// A small command loop of the viewer's shape: pointer, presses, keys, until 'q'.
std::string run_loop(const std::string& script) {
    Devices dev;
    open_headless(dev, script);
    EXPECT_TRUE(enter_graphics_mode(dev.display));
    mouse_reset(dev.mouse);
    std::string log;
    int last_x = -1, last_y = -1;
    for (int poll = 0; poll < 1000; ++poll) {
        mouse_show(dev.mouse);
        const MouseState s = mouse_state(dev.mouse);
        if (s.x != last_x || s.y != last_y) log += "at " + std::to_string(s.x) + "," + std::to_string(s.y) + ";";
        last_x = s.x;
        last_y = s.y;
        mouse_releases(dev.mouse, 0);
        const MouseClicks c = mouse_presses(dev.mouse, 0);
        const MouseClicks r = mouse_presses(dev.mouse, 1);
        if (c.count) log += "left " + std::to_string(c.x) + "," + std::to_string(c.y) + ";";
        if (r.count) log += "right;";
        if (!c.count && key_waiting(dev)) {
            int k = read_key(dev);
            if (k == 0) k = read_key(dev) * 256;
            if (k == 'q') return log + (quit_requested(dev) ? "quit by host" : "quit by key");
            log += "key " + std::to_string(k) + ";";
        }
    }
    return log + "never ended";
}

TEST(HeadlessHost, ScriptRunsAreDeterministicAndEndWithAQuit) {
    const std::string script =
        "move 100 50\n"
        "click left\n"
        "wait 3\n"
        "click left 7 8\n"
        "key a F5\n"
        "click right\n"
        "key up\n";
    const std::string log = run_loop(script);
    EXPECT_EQ(log, run_loop(script));
    // A line is taken by a query once the loop has read what the lines before gave: the keys
    // come only after both clicks were read, and the right release this loop never asks
    // about holds "key up" back for a bounded number of queries only.
    EXPECT_EQ(log, "at 100,50;left 100,50;left 7,8;at 7,8;key 97;key 16128;right;key 18432;quit by host");
    // The quit key of the script ends the loop before the script does.
    EXPECT_EQ(run_loop("key x\nkey q\nwait 10\n"), "at 320,240;key 120;quit by key");
    // No script at all: the first wait for input ends the run.
    Devices dev;
    DeviceOptions opt;
    opt.video = "headless";
    std::string error;
    ASSERT_TRUE(open_devices_with(dev, opt, error));
    EXPECT_TRUE(key_waiting(dev));
    EXPECT_EQ(read_key(dev), 'q');
    EXPECT_TRUE(quit_requested(dev));
}

TEST(HeadlessHost, ASignalEndsEveryWaitWithItsStatus) {
    struct Case {
        const char* what;
        std::function<void(Devices&)> wait;
    };
    const Case cases[] = {
        {"read_key", [](Devices& d) { read_key(d); }},
        {"key_waiting", [](Devices& d) { key_waiting(d); }},
        {"a mouse poll", [](Devices& d) { mouse_presses(d.mouse, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Devices dev;
        open_headless(dev, "wait 1000\nkey a\n");
        pending_signal = SIGTERM;
        int code = -1;
        try {
            c.wait(dev);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        pending_signal = 0;
        EXPECT_EQ(code, 128 + SIGTERM);
    }
}

TEST(HeadlessHost, OnlyTheProgramsQueriesTakeScriptLines) {
    Devices dev;
    open_headless(dev, "key a\n");
    for (int i = 0; i < 10; ++i) {
        mouse_hide(dev.mouse);  // what a drawing pass does around each record
        mouse_show(dev.mouse);
        set_pixel(dev.display, i, 0);
    }
    EXPECT_FALSE(quit_requested(dev));
    EXPECT_EQ(read_key(dev), 'a');
    EXPECT_EQ(read_key(dev), 'q');
}

TEST(HeadlessHost, AfterAQuitEveryWaitEnds) {
    Devices dev;
    open_headless(dev, "key a b\n");
    ASSERT_TRUE(enter_graphics_mode(dev.display));
    wait_for_two_keys(dev);  // takes a and b
    EXPECT_FALSE(quit_requested(dev));
    wait_for_two_keys(dev);  // the script has ended: the quit key answers
    EXPECT_TRUE(quit_requested(dev));
    // A loop that knows nothing of the quit, waiting for a click, is ended for it.
    EXPECT_THROW(
        {
            for (;;) mouse_presses(dev.mouse, 0);
        },
        ProgramExit);
    // So is one that reads keys and never takes q for the quit.
    EXPECT_THROW(
        {
            for (;;) read_key(dev);
        },
        ProgramExit);
}

TEST(HeadlessHost, ShotsSaveThePictureWithOrWithoutThePointer) {
    TempDir dir;
    const std::string with = (dir.path / "with.png").string(), without = (dir.path / "without.png").string();
    Devices dev;
    open_headless(dev, "move 40 30\nshot " + with + "\nshot " + without + " nopointer\nshot /no/such/dir/x.png\n");
    ASSERT_TRUE(enter_graphics_mode(dev.display));
    set_colour(dev.display, 1);
    draw_rectangle(dev.display, true, 0, 0, 639, 479);
    set_colour(dev.display, 14);
    set_pixel(dev.display, 600, 400);
    mouse_reset(dev.mouse);
    mouse_show(dev.mouse);
    while (!quit_requested(dev)) poll_host(dev);

    test::RgbImage a, b;
    ASSERT_TRUE(test::read_png(with, a));
    ASSERT_TRUE(test::read_png(without, b));
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 480);
    auto colour = [](const test::RgbImage& img, int x, int y) {
        const int i = img.index_of(x, y);
        return (img.rgb[i] << 16) | (img.rgb[i + 1] << 8) | img.rgb[i + 2];
    };
    EXPECT_EQ(colour(b, 600, 400), 0xFFFF55);  // yellow
    EXPECT_EQ(colour(b, 40, 30), 0x0000AA);    // blue under the pointer
    EXPECT_EQ(colour(a, 40, 30), 0x000000);    // the arrow's black outline at its tip
    EXPECT_EQ(colour(a, 41, 31), 0xFFFFFF);    // its white inside
    EXPECT_EQ(colour(a, 600, 400), 0xFFFF55);
}

TEST(HeadlessHost, AShotAfterAClickShowsWhatTheClickDid) {
    TempDir dir;
    const std::string path = (dir.path / "after.png").string();
    Devices dev;
    open_headless(dev, "wait 3\nclick left 10 10\nshot " + path + " nopointer\n");
    ASSERT_TRUE(enter_graphics_mode(dev.display));
    mouse_reset(dev.mouse);
    while (!quit_requested(dev)) {
        mouse_state(dev.mouse);
        mouse_releases(dev.mouse, 0);
        const MouseClicks c = mouse_presses(dev.mouse, 0);
        if (c.count) {
            // The command of the click: the script waits for it before the shot.
            set_colour(dev.display, 14);
            draw_rectangle(dev.display, true, c.x, c.y, c.x + 5, c.y + 5);
        }
        key_waiting(dev);
    }
    test::RgbImage img;
    ASSERT_TRUE(test::read_png(path, img));
    EXPECT_EQ(img.rgb[img.index_of(12, 12)], 0xFF);
    EXPECT_EQ(img.rgb[img.index_of(12, 12) + 2], 0x55);
}

TEST(HeadlessHost, EnvironmentChoices) {
    struct Env {
        const char* name;
        const char* value;
    };
    auto with_env = [](std::initializer_list<Env> vars, auto&& body) {
        for (const Env& v : vars) setenv(v.name, v.value, 1);
        body();
        for (const Env& v : vars) unsetenv(v.name);
    };
    with_env({{"ZELK_VIDEO", "none"}}, [] {
        Devices dev;
        ASSERT_TRUE(open_devices(dev));
        EXPECT_FALSE(enter_graphics_mode(dev.display));
    });
    with_env({{"ZELK_VIDEO", "headless"}, {"ZELK_MOUSE", "none"}}, [] {
        Devices dev;
        ASSERT_TRUE(open_devices(dev));
        EXPECT_TRUE(enter_graphics_mode(dev.display));
        EXPECT_FALSE(dev.host->is_window());
        EXPECT_EQ(mouse_reset(dev.mouse).buttons, 0);
    });
    with_env({{"ZELK_VIDEO", "sideways"}}, [] {
        Devices dev;
        EXPECT_FALSE(open_devices(dev));
    });
    with_env({{"ZELK_VIDEO", "headless"}, {"ZELK_INPUT", "/no/such/script"}}, [] {
        Devices dev;
        EXPECT_FALSE(open_devices(dev));
    });
    TempDir dir;
    const std::string bad = (dir.path / "bad.txt").string();
    std::FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("key q\nfly away\n", f);
    std::fclose(f);
    with_env({{"ZELK_VIDEO", "headless"}, {"ZELK_INPUT", bad.c_str()}}, [] {
        Devices dev;
        EXPECT_FALSE(open_devices(dev));
    });
    // Asking for a window where no display is named: no graphics mode, no crash.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string saved_wayland = wayland ? wayland : "";
    unsetenv("WAYLAND_DISPLAY");
    with_env({{"ZELK_VIDEO", "window"}}, [] {
        Devices dev;
        ASSERT_TRUE(open_devices(dev));
        EXPECT_FALSE(enter_graphics_mode(dev.display));
    });
    with_env({{"ZELK_VIDEO", ""}}, [] {
        Devices dev;
        ASSERT_TRUE(open_devices(dev));
        EXPECT_TRUE(enter_graphics_mode(dev.display));  // headless, since there is no display
    });
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    if (!saved_wayland.empty()) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

TEST(Keyboard, QueueKeepsWholeKeysWithinItsLimit) {
    KeyQueue q;
    for (std::size_t i = 0; i < KEY_QUEUE_LIMIT + 10; ++i) push_key(q, 'a');
    EXPECT_EQ(q.codes.size(), KEY_QUEUE_LIMIT);
    q.codes.pop_back();
    push_extended_key(q, SCAN_F9);  // no room for both codes: neither is kept
    EXPECT_EQ(q.codes.size(), KEY_QUEUE_LIMIT - 1);
    EXPECT_EQ(q.codes.back(), 'a');
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// Standard input replaced by a pipe holding `text` for the life of the object.
struct PipedInput {
    int saved = -1;
    explicit PipedInput(const std::string& text) {
        int fds[2];
        if (pipe(fds) != 0) return;
        if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
        close(fds[1]);
        saved = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        clearerr(stdin);
    }
    ~PipedInput() {
        if (saved < 0) return;
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
    }
};

TEST(Console, KeysFromAPipe) {
    PipedInput in("plan\r\nsecond\n\nlast");
    ASSERT_GE(in.saved, 0);
    // No terminal: a key wait returns at once instead of hanging.
    EXPECT_EQ(console_read_key(), -1);
    Devices dev;  // graphics mode off: the terminal is asked, and answers nothing
    wait_for_two_keys(dev);
}

TEST(Console, EscapeSequencesAreWholeAtTheirLastByte) {
    struct Case {
        std::string_view bytes;
        bool complete;
    };
    const Case cases[] = {
        {"", false},          {"q", true},             {"\x1b", false},        {"\x1b[", false},
        {"\x1b[A", true},     {"\x1bOP", true},        {"\x1bO", false},       {"\x1b[1", false},
        {"\x1b[15", false},   {"\x1b[15~", true},      {"\x1b[1;5C", true},    {"\x1b[1;5", false},
        {"\x1b[[", false},    {"\x1b[[A", true},       {"\x1bx", true},        {"\x1b[\x01", true},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_sequence_complete(c.bytes), c.complete) << ::testing::PrintToString(std::string(c.bytes));
}

// Standard input on a pseudo-terminal, with bytes waiting as a user would have typed them.
struct TerminalInput {
    int master = -1, saved = -1;
    explicit TerminalInput(const std::string& typed) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        saved = dup(0);
        dup2(slave, 0);
        close(slave);
        if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return;
    }
    ~TerminalInput() {
        if (saved >= 0) {
            dup2(saved, 0);
            close(saved);
        }
        if (master >= 0) close(master);
    }
    // What the terminal still holds for the next reader (the shell, after the program).
    std::string left() const {
        termios t{};
        tcgetattr(0, &t);
        termios raw = t;
        raw.c_lflag &= static_cast<tcflag_t>(~ICANON);  // a line without its end counts too
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
        std::string rest;
        char c;
        while (read(0, &c, 1) == 1) rest += c;
        tcsetattr(0, TCSANOW, &t);
        return rest;
    }
};

TEST(Console, AKeyFromTheTerminalTakesItsWholeSequence) {
    struct Case {
        const char* what;
        std::string typed;
        std::vector<int> keys;  // what successive reads give
        std::string left;
    };
    const Case cases[] = {
        {"two plain keys", "ab", {'a', 'b'}, ""},
        {"an arrow key", "\x1b[Ax", {0, 'x'}, ""},
        {"F5 of an xterm", "\x1b[15~z", {0, 'z'}, ""},
        {"F1 of the SS3 kind", "\x1bOP", {0}, ""},
        {"a lone Esc", "\x1b", {27}, ""},
        {"the wait's two keys leave the rest", "\x1b[1;5Dab", {0, 'a'}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalInput term(c.typed);
        ASSERT_GE(term.saved, 0) << "no pseudo-terminal";
        ASSERT_TRUE(isatty(0));
        for (int k : c.keys) EXPECT_EQ(console_read_key(), k);
        EXPECT_EQ(term.left(), c.left);
    }
    // The exit routine's wait: a function key stands for both characters.
    TerminalInput term("\x1b[Bq");
    Devices dev;
    wait_for_two_keys(dev);
    EXPECT_EQ(term.left(), "q");
}

}  // namespace
}  // namespace zelk
