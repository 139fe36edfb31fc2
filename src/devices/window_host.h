// Between the device core and the one file that includes SDL: the window host is made and
// read back through these, so nothing else needs SDL's headers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk {

struct Devices;
struct Host;

// False in a build without SDL2, which never has a window.
bool window_support();
// True where a window needs a display named in the environment (DISPLAY, WAYLAND_DISPLAY);
// false for the web page, which is always there.
bool window_needs_display_name();
// A window host, or nullptr with `error` (one line) set when the window cannot be made; a
// display that refuses the first connections is tried again for a second or two. `scale` 0
// lets the host pick 2, or 1 on a small screen.
std::unique_ptr<Host> make_window_host(Devices&, int scale, std::string& error);
// The pixels the window shows now, at 640x480 (one pixel of each scaled block), as RGB.
bool window_read_back(Host&, std::vector<std::uint8_t>& rgb);

// Where the 640x480 picture lies on a window of w x h pixels: the largest whole scale that
// fits (at least 1), centred; the rest of the window is black.
struct WindowPlacement {
    int scale = 1, x = 0, y = 0;
};
WindowPlacement place_picture(int window_width, int window_height);
// The screen pixel under window position (wx, wy); off the picture it lies outside 0-639 and
// 0-479, for the mouse driver to hold inside its limits.
void window_to_screen(const WindowPlacement&, int wx, int wy, int& x, int& y);

// True when the environment variable is set and not empty (DISPLAY and the like).
bool named_in_environment(const char* variable);

// The input script's events of one poll; the end of the script requests a quit.
void play_script_step(Devices&);

// The picture as colour indexes, pointer composed when given and visible; used by both hosts.
void compose_indexes(const struct Display&, const struct MouseDriver*, std::vector<std::uint8_t>& indexes);

}  // namespace zelk
