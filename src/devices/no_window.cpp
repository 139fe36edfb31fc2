// Built when SDL2 is not installed: there is never a window, so the headless host is used.
#include "devices/devices.h"
#include "devices/window_host.h"

namespace zelk {

bool window_support() { return false; }

bool window_needs_display_name() { return true; }

std::unique_ptr<Host> make_window_host(Devices&, int, std::string& error) {
    error = "This build has no window support";
    return nullptr;
}

bool window_read_back(Host&, std::vector<std::uint8_t>&) { return false; }

}  // namespace zelk
