// `make demo`: the viewer on the sample drawing, in a window where there is a display (here a
// private Xvfb, keys sent with xdotool), and headless with its screens written where there is
// none.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/png_reader.h"
#include "support/private_x_server.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::find_program;
using test::output_of;
using test::PrivateXServer;
using test::TempDir;

std::string demo_command(const fs::path& pictures) {
    return "bash '" ZELK_DEMO_SCRIPT "' '" ZELK_BUILD_DIR "' '" + pictures.string() + "'";
}

TEST(Demo, WithoutADisplayTheViewerPlaysItsSessionAndSaysWhereTheScreensAre) {
    TempDir dir;
    const fs::path pictures = dir.path / "screens";
    const std::string out =
        output_of("env -u DISPLAY -u WAYLAND_DISPLAY " + demo_command(pictures) + " </dev/null 2>&1; echo status=$?");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    EXPECT_NE(out.find(fs::canonical(pictures).string()), std::string::npos) << out;
    for (const char* name : {"1-opened.png", "2-zoom-window.png", "3-information.png", "4-distance.png"}) {
        test::RgbImage img;
        ASSERT_TRUE(test::read_png((pictures / name).string(), img)) << name;
        EXPECT_EQ(img.width, 640);
        EXPECT_EQ(img.height, 480);
        EXPECT_NE(out.find(name), std::string::npos) << out;
    }
    // The information window's green face is on its screen, and on no other.
    auto green_at = [&](const char* name) {
        test::RgbImage img;
        test::read_png((pictures / name).string(), img);
        const int i = img.index_of(140, 280);
        return img.rgb[std::size_t(i)] == 0 && img.rgb[std::size_t(i) + 1] > 100 && img.rgb[std::size_t(i) + 2] == 0;
    };
    EXPECT_TRUE(green_at("3-information.png"));
    EXPECT_FALSE(green_at("4-distance.png"));
    EXPECT_FALSE(fs::exists(pictures / "out.rdx")) << "the record file is not left among the pictures";
}

TEST(Demo, WithADisplayItOpensTheViewerInAWindowThatQEnds) {
    PrivateXServer x;
    if (x.display.empty()) GTEST_SKIP() << "skipped: " << x.why_not;
    for (const char* program : {"xdotool", "timeout", "bash"})
        if (find_program(program).empty()) GTEST_SKIP() << "skipped: " << program << " is not installed";
    TempDir dir;
    const fs::path pictures = dir.path / "screens";
    const std::string log = (dir.path / "demo.txt").string();
    pid_t pid = -1;
    const std::string command = "DISPLAY=" + x.display + " SDL_VIDEODRIVER=x11 ZELK_SCALE=1 exec " +
                                demo_command(pictures) + " </dev/null >'" + log + "' 2>&1";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = -1;
    bool ended = false;
    auto poll_end = [&] { return ended || (ended = waitpid(pid, &status, WNOHANG) == pid); };
    const std::string tool = "DISPLAY=" + x.display + " timeout 10 ";
    // The viewer's window, found by its title once the screen is up.
    std::string window;
    for (int i = 0; i < 400 && window.empty() && !poll_end(); ++i) {
        window = output_of(tool + "xdotool search --name 'house.dxf' 2>/dev/null");
        if (window.find('\n') != std::string::npos) window = window.substr(0, window.find('\n'));
        if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    if (window.empty()) {
        if (!ended) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        FAIL() << "no viewer window; the demo said:\n" << output_of("cat '" + log + "'");
    }
    // No window manager gives the focus: the test does, then sends Q a few times until the
    // viewer, once ready for commands, takes it.
    for (int i = 0; i < 100 && !poll_end(); ++i) {
        std::system((tool + "xdotool windowfocus " + window + " key q 2>/dev/null").c_str());
        for (int j = 0; j < 5 && !poll_end(); ++j) std::this_thread::sleep_for(40ms);
    }
    if (!poll_end()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "Q did not end the viewer";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string said = output_of("cat '" + log + "'");
    EXPECT_NE(said.find("in the viewer"), std::string::npos) << said;
    EXPECT_EQ(said.find("headlessly"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(pictures)) << "a window run writes no pictures";
}

}  // namespace
}  // namespace zelk
