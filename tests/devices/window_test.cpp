// The SDL window host on a real X server: a private Xvfb started for this test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "devices/devices.h"
#include "support/png_reader.h"
#include "support/private_x_server.h"

#ifdef ZELK_HAVE_WINDOW
#include <SDL.h>
#endif

extern char** environ;

namespace zelk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::find_program;
using test::PrivateXServer;

int rgb_at(const test::RgbImage& img, int x, int y) {
    const int i = img.index_of(x, y);
    return (img.rgb[i] << 16) | (img.rgb[i + 1] << 8) | img.rgb[i + 2];
}

// Polls as a waiting program would until `done` holds or the time is up.
template <class F>
bool poll_until(Devices& dev, F done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        poll_host(dev);
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

#ifdef ZELK_HAVE_WINDOW
// The private server's pointer starts in the middle of its screen, where the window opens:
// polls until the window has been told so, and a little longer for what comes with it.
void wait_for_the_pointer(Devices& dev) {
    poll_until(dev, [] { return SDL_GetMouseFocus() != nullptr; }, 10000ms);
    poll_until(dev, [] { return false; }, 300ms);
}

// A window host of `scale` on the private server, SDL told to use it.
// The picture the window shows, read back from the X server into `img`; false when that fails.
bool read_window(Devices& dev, const char* name, test::RgbImage& img) {
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string shot = (dir / "window.png").string();
    const bool ok = save_window_png(dev, shot) && test::read_png(shot, img);
    fs::remove_all(dir);
    return ok;
}

std::vector<std::uint8_t> composed(const Display& d, const MouseDriver& mouse) {
    std::vector<std::uint8_t> rgb;
    compose_frame(d, &mouse, rgb);
    return rgb;
}

void open_window(const PrivateXServer& x, Devices& dev, int scale) {
    setenv("DISPLAY", x.display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // SDL's own software renderer on a plain X11 framebuffer: the GL driver it would load for
    // either otherwise leaves allocations behind in a module it has unloaded, which the leak
    // checker of the sanitizer build cannot tell from ours.
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    DeviceOptions opt;
    opt.video = "window";
    opt.scale = scale;
    std::string error;
    ASSERT_TRUE(open_devices_with(dev, opt, error)) << error;
    ASSERT_TRUE(dev.host && dev.host->is_window()) << "no window on " << x.display;
}
#endif

TEST(WindowHost, ShowsThePictureTakesEventsAndRedrawsOnlyOnChange) {
#ifndef ZELK_HAVE_WINDOW
    GTEST_SKIP() << "built without SDL2";
#else
    PrivateXServer x;
    if (x.display.empty()) GTEST_SKIP() << "skipped: " << x.why_not;
    Devices dev;
    ASSERT_NO_FATAL_FAILURE(open_window(x, dev, 2));

    Display& d = dev.display;
    ASSERT_TRUE(enter_graphics_mode(d));
    set_colour(d, 1);
    draw_rectangle(d, true, 0, 0, 639, 479);
    set_colour(d, 14);
    draw_ellipse(d, false, 100, 100, 400, 300);
    set_colour(d, 12);
    move_to(d, 0, 479);
    line_to(d, 639, 0);
    mouse_reset(dev.mouse);
    mouse_move_to(dev.mouse, 320, 200);
    mouse_show(dev.mouse);
    ASSERT_TRUE(poll_until(dev, [&] { return dev.host->present_count() >= 1; })) << "never presented";
    // Let the server's own first events (the window appearing under its pointer, which moves
    // the driver's pointer there) pass, then put the pointer where the checks expect it. On a
    // busy machine they come late, so the wait is for the window to have the pointer.
    wait_for_the_pointer(dev);
    const auto settled = dev.host->present_count();
    mouse_move_to(dev.mouse, 320, 200);
    ASSERT_TRUE(poll_until(dev, [&] { return dev.host->present_count() > settled; }));

    // The window shows exactly the composed picture, pointer included.
    test::RgbImage img;
    ASSERT_TRUE(read_window(dev, "zelk-window", img));
    EXPECT_EQ(img.rgb, composed(d, dev.mouse));
    EXPECT_EQ(rgb_at(img, 5, 5), 0x0000AA);
    EXPECT_EQ(rgb_at(img, 320, 200), 0x000000);  // the pointer's tip

    // Nothing changes: nothing is presented again, however often the program polls.
    const auto presents = dev.host->present_count();
    for (int i = 0; i < 40; ++i) {
        poll_host(dev);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(dev.host->present_count(), presents);
    // A changed pixel, or a moved pointer, is shown at the next refresh.
    set_pixel(d, 10, 10);
    EXPECT_TRUE(poll_until(dev, [&] { return dev.host->present_count() == presents + 1; }));
    mouse_move_to(dev.mouse, 330, 210);
    EXPECT_TRUE(poll_until(dev, [&] { return dev.host->present_count() == presents + 2; }));

    // A busy program that only hides and shows the pointer between its drawing is shown too.
    set_pixel(d, 11, 10);
    std::this_thread::sleep_for(40ms);
    mouse_hide(dev.mouse);
    mouse_show(dev.mouse);
    EXPECT_GE(dev.host->present_count(), presents + 3);

    // Changing the picture on every poll still gives at most about 60 presents a second.
    const auto before = dev.host->present_count();
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    while (std::chrono::steady_clock::now() - start < 500ms) {
        set_colour(d, polls++ & 15);
        set_pixel(d, 20, 20);
        poll_host(dev);
    }
    const auto made = dev.host->present_count() - before;
    EXPECT_LE(made, 32u);
    EXPECT_GE(made, 5u);

    // SDL's events become keyboard codes and driver counts.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F5;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "+");
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 201;  // window pixels: the picture is scaled by 2
    e.button.y = 101;
    SDL_PushEvent(&e);
    ASSERT_TRUE(poll_until(dev, [&] { return dev.keys.codes.size() >= 5; }, 5000ms));
    EXPECT_EQ(read_key(dev), 0);
    EXPECT_EQ(read_key(dev), 0x3F);
    EXPECT_EQ(read_key(dev), '+');
    EXPECT_EQ(read_key(dev), 0);
    EXPECT_EQ(read_key(dev), 0x4B);
    const MouseClicks c = mouse_presses(dev.mouse, 0);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.x, 100);
    EXPECT_EQ(c.y, 50);

    // The keypad without Num Lock is the cursor block; with Num Lock its keys give no codes
    // here, as the digits come as text input.
    struct Keypad {
        SDL_Keycode sym;
        Uint16 mod;
        int scan;  // 0: no key
    };
    const Keypad keypad[] = {
        {SDLK_KP_8, KMOD_NONE, 0x48}, {SDLK_KP_2, KMOD_NONE, 0x50}, {SDLK_KP_4, KMOD_NONE, 0x4B},
        {SDLK_KP_6, KMOD_NONE, 0x4D}, {SDLK_KP_7, KMOD_NONE, 0x47}, {SDLK_KP_1, KMOD_NONE, 0x4F},
        {SDLK_KP_9, KMOD_NONE, 0x49}, {SDLK_KP_3, KMOD_NONE, 0x51}, {SDLK_KP_0, KMOD_NONE, 0x52},
        {SDLK_KP_PERIOD, KMOD_NONE, 0x53}, {SDLK_KP_5, KMOD_NONE, 0}, {SDLK_KP_8, KMOD_NUM, 0},
        {SDLK_KP_4, KMOD_NUM, 0},
    };
    for (const Keypad& k : keypad) {
        SCOPED_TRACE(SDL_GetKeyName(k.sym) + std::string(k.mod & KMOD_NUM ? " with Num Lock" : ""));
        e = SDL_Event{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k.sym;
        e.key.keysym.mod = k.mod;
        SDL_PushEvent(&e);
        // A marker key after it shows the event was taken.
        e = SDL_Event{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        ASSERT_TRUE(poll_until(dev, [&] { return !dev.keys.codes.empty() && dev.keys.codes.back() == 27; }, 5000ms));
        std::vector<int> expected;
        if (k.scan != 0) expected = {0, k.scan};
        expected.push_back(27);
        EXPECT_EQ(std::vector<int>(dev.keys.codes.begin(), dev.keys.codes.end()), expected);
        dev.keys.codes.clear();
    }

    // Closing the window asks the program to quit, and key waits then end.
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_TRUE(poll_until(dev, [&] { return quit_requested(dev); }, 5000ms));
    EXPECT_EQ(read_key(dev), 'q');
    close_devices(dev);
#endif
}

TEST(WindowHost, TitleWheelAndAResizedWindow) {
#ifndef ZELK_HAVE_WINDOW
    GTEST_SKIP() << "built without SDL2";
#else
    PrivateXServer x;
    if (x.display.empty()) GTEST_SKIP() << "skipped: " << x.why_not;
    Devices dev;
    ASSERT_NO_FATAL_FAILURE(open_window(x, dev, 1));
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);

    set_window_title(dev, "ZELK - plan.dxf");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "ZELK - plan.dxf");

    Display& d = dev.display;
    ASSERT_TRUE(enter_graphics_mode(d));
    set_colour(d, 1);
    draw_rectangle(d, true, 0, 0, 639, 479);
    set_colour(d, 14);
    draw_rectangle(d, false, 0, 0, 639, 479);
    mouse_reset(dev.mouse);
    ASSERT_TRUE(poll_until(dev, [&] { return dev.host->present_count() >= 1; })) << "never presented";
    wait_for_the_pointer(dev);  // the server's own first events pass

    // The wheel: a notch away from the user is +, towards is -, as many as notches; a
    // flipped wheel the other way round.
    struct Wheel {
        int y;
        Uint32 direction;
    };
    for (const Wheel w : {Wheel{1, SDL_MOUSEWHEEL_NORMAL}, Wheel{-2, SDL_MOUSEWHEEL_NORMAL},
                          Wheel{1, SDL_MOUSEWHEEL_FLIPPED}}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = w.y;
        e.wheel.direction = w.direction;
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(poll_until(dev, [&] { return dev.keys.codes.size() >= 4; }, 5000ms));
    std::string keys;
    while (!dev.keys.codes.empty()) keys += static_cast<char>(read_key(dev));
    EXPECT_EQ(keys, "+---");

    // Resized to 1500x1100: scale 2, the picture centred at (110, 70) on black.
    SDL_SetWindowSize(window, 1500, 1100);
    ASSERT_TRUE(poll_until(dev, [&] {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return w == 1500 && h == 1100;
    }));
    poll_until(dev, [] { return false; }, 200ms);  // the size change's own events pass
    test::RgbImage img;
    ASSERT_TRUE(read_window(dev, "zelk-resize", img));
    EXPECT_EQ(img.rgb, composed(d, dev.mouse)) << "the picture is read back from where it is drawn";

    // Window positions map through the placement: inside the picture to the pixel under
    // them, off it to the edge of the driver's limits.
    struct Press {
        int wx, wy, x, y;
    };
    const Press presses[] = {{110 + 201, 70 + 101, 100, 50}, {1389, 1029, 639, 479}, {20, 15, 0, 0}};
    for (const Press& p : presses) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = p.wx;
        e.button.y = p.wy;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        ASSERT_TRUE(poll_until(dev, [&] { return dev.mouse.release_count[0] > 0; }, 5000ms));
        mouse_releases(dev.mouse, 0);
        const MouseClicks c = mouse_presses(dev.mouse, 0);
        EXPECT_EQ(c.count, 1) << p.wx << "," << p.wy;
        EXPECT_EQ(c.x, p.x) << p.wx << "," << p.wy;
        EXPECT_EQ(c.y, p.y) << p.wx << "," << p.wy;
    }
    close_devices(dev);
#endif
}

}  // namespace
}  // namespace zelk

// Sanitizer builds: the system's bus and X libraries that SDL loads keep a few allocations
// for the life of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\nleak:libX11.so\n"; }
