// The viewer in a real window: zelk on a private Xvfb, a click on a panel button and a key
// sent through the X server, then the window closed as a window manager closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "devices/display.h"
#include "support/png_reader.h"
#include "support/private_x_server.h"
#include "support/shell.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::find_program;
using test::output_of;
using test::PrivateXServer;

int rgb_of_index(int index) {
    const Display d;
    const PaletteEntry& p = d.palette[std::size_t(index)];
    auto eight = [](int v) { return (v << 2) | (v >> 4); };
    return eight(p.r) << 16 | eight(p.g) << 8 | eight(p.b);
}

struct Zelk {
    pid_t pid = -1;
    int status = -1;
    bool ended = false;
    // Reaps the program once it has ended; false while it still runs.
    bool poll_end() {
        if (ended) return true;
        if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    }
    ~Zelk() {
        if (pid > 0 && !poll_end()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Waits for `done`, at most `limit`: a bound against a hang, not a measure of speed.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = 20000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(ViewerWindow, ClickAndKeyReachTheViewerAndClosingEndsWithStatusZero) {
#ifndef ZELK_CLOSE_WINDOW
    GTEST_SKIP() << "skipped: built without Xlib, so the window cannot be asked to close";
#else
    PrivateXServer x;
    if (x.display.empty()) GTEST_SKIP() << "skipped: " << x.why_not;
    for (const char* program : {"xdotool", "import", "sh", "timeout"})
        if (find_program(program).empty()) GTEST_SKIP() << "skipped: " << program << " is not installed";
    const std::string on = "DISPLAY=" + x.display + " ";
    // Each X tool gets a bound of its own: one stuck on a busy server fails its look instead
    // of holding the whole test.
    const std::string tool = on + "timeout 10 ";

    TempDir dir;
    fs::copy_file(ZELK_SAMPLE_DXF, dir.path / "house.dxf");
    Zelk zelk;
    const std::string command = "cd '" + dir.path.string() + "' && " + on +
                                "ZELK_VIDEO=window ZELK_SCALE=1 SDL_VIDEODRIVER=x11 exec '" + ZELK_EXE +
                                "' -Q house.dxf </dev/null >out.txt 2>err.txt";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&zelk.pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    // zelk's window on the screen. While SDL sets up its renderer it may make a window and put
    // another in its place; the first, never shown, is gone by the time a look is taken, so
    // only a shown window counts, and it is looked up again until the screen is up.
    std::string window;
    auto find_window = [&] {
        window = output_of(tool + "xdotool search --onlyvisible --pid " + std::to_string(zelk.pid) + " 2>/dev/null");
        if (window.find('\n') != std::string::npos) window = window.substr(0, window.find('\n'));
        return !window.empty();
    };
    ASSERT_TRUE(eventually([&] { return find_window() || zelk.poll_end(); })) << "no window";
    ASSERT_FALSE(zelk.ended) << "zelk ended before its window came";

    const std::string shot = (dir.path / "shot.png").string();
    test::RgbImage img;
    auto pixel = [&](int px, int py) {
        const int i = img.index_of(px, py);
        return img.rgb[std::size_t(i)] << 16 | img.rgb[std::size_t(i) + 1] << 8 | img.rgb[std::size_t(i) + 2];
    };
    // What the window shows, read from the X server.
    auto look = [&] {
        img = {};
        return std::system((tool + "import -window " + window + " PNG24:'" + shot + "' 2>/dev/null").c_str()) == 0 &&
               test::read_png(shot, img) && img.width == 640 && img.height == 480;
    };
    // Ready for commands: the yellow frame and the grid button raised (light grey above it),
    // and the zoom readout (light green, below the drawing area) that follows the first pass.
    // Presses made during that pass are dropped, so a click sent on the layout alone was lost
    // whenever the pass was slow.
    auto zoom_shown = [&] {
        for (int py = 431; py < 480; ++py)
            for (int px = 0; px < 160; ++px)
                if (pixel(px, py) == rgb_of_index(10)) return true;
        return false;
    };
    ASSERT_TRUE(eventually([&] {
        if (!look()) {
            find_window();
            return false;
        }
        return pixel(0, 0) == rgb_of_index(14) && pixel(593, 385) == rgb_of_index(7) && zoom_shown();
    })) << "the screen was never laid out (window " << window << ")";

    // A left click inside the grid button: the grid goes on and the button sinks.
    std::system((tool + "xdotool mousemove --window " + window + " 593 390 click 1").c_str());
    EXPECT_TRUE(eventually([&] { return look() && pixel(593, 385) == rgb_of_index(8); })) << "the click did not reach the viewer";

    // A key: B turns the background grey. Without a window manager the window needs the focus.
    std::system((tool + "xdotool windowfocus " + window + " key b").c_str());
    const int grey = (44 << 2 | 44 >> 4) * 0x010101;
    EXPECT_TRUE(eventually([&] { return look() && pixel(3, 428) == grey; })) << "the key did not reach the viewer";

    ASSERT_EQ(std::system((tool + "'" + ZELK_CLOSE_WINDOW + "' " + window).c_str()), 0);
    ASSERT_TRUE(eventually([&] { return zelk.poll_end(); })) << "closing the window did not end the viewer";
    ASSERT_TRUE(WIFEXITED(zelk.status));
    EXPECT_EQ(WEXITSTATUS(zelk.status), 0);
    EXPECT_TRUE(fs::exists(dir.path / "out.rdx"));
    EXPECT_FALSE(fs::exists(dir.path / "DOOR.blx")) << "the exit routine removed the block files";
#endif
}

}  // namespace
}  // namespace zelk
