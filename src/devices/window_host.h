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

// True when a window can be had at all: a display is named and SDL's video starts.
bool window_available();
// A window host, or nullptr with `error` set when the window cannot be made. `scale` 0 lets
// the host pick 2, or 1 on a small screen.
std::unique_ptr<Host> make_window_host(Devices&, int scale, std::string& error);
// The pixels the window shows now, at 640x480 (one pixel of each scaled block), as RGB.
bool window_read_back(Host&, std::vector<std::uint8_t>& rgb);

// The input script's events of one poll; the end of the script requests a quit.
void play_script_step(Devices&);

// The picture as colour indexes, pointer composed when given and visible; used by both hosts.
void compose_indexes(const struct Display&, const struct MouseDriver*, std::vector<std::uint8_t>& indexes);

}  // namespace zelk
