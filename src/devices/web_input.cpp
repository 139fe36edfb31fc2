#include "devices/web_input.h"

#include <algorithm>
#include <cmath>

namespace zelk {

namespace {

struct ExtendedKey {
    std::string_view name;
    std::uint8_t scan;
};

// F11 and F12 are left to the browser (full screen, its tools): the program has no use for them.
constexpr ExtendedKey kExtendedKeys[] = {
    {"F1", SCAN_F1},         {"F2", SCAN_F2},           {"F3", SCAN_F3},          {"F4", SCAN_F4},
    {"F5", SCAN_F5},         {"F6", SCAN_F6},           {"F7", SCAN_F7},          {"F8", SCAN_F8},
    {"F9", SCAN_F9},         {"F10", SCAN_F10},         {"ArrowUp", SCAN_UP},     {"ArrowDown", SCAN_DOWN},
    {"ArrowLeft", SCAN_LEFT}, {"ArrowRight", SCAN_RIGHT}, {"Home", SCAN_HOME},     {"End", SCAN_END},
    {"PageUp", SCAN_PAGE_UP}, {"PageDown", SCAN_PAGE_DOWN}, {"Insert", SCAN_INSERT}, {"Delete", SCAN_DELETE},
};

struct ControlKey {
    std::string_view name;
    std::uint8_t code;
};
constexpr ControlKey kControlKeys[] = {{"Enter", 13}, {"Escape", 27}, {"Backspace", 8}, {"Tab", 9}};

}  // namespace

bool web_key_down(KeyQueue& q, const WebKey& k) {
    // Ctrl and Alt together is AltGr on some systems, which types characters such as '+'.
    const bool alt_gr = k.ctrl && k.alt;
    if (!alt_gr && (k.ctrl || k.alt || k.meta)) return false;
    if (k.meta) return false;
    for (const ExtendedKey& e : kExtendedKeys)
        if (e.name == k.key) {
            push_extended_key(q, e.scan);
            return true;
        }
    for (const ControlKey& c : kControlKeys)
        if (c.name == k.key) {
            push_key(q, c.code);
            return true;
        }
    // A printable key is named by the character it types, shift and layout applied.
    if (k.key.size() == 1) {
        const auto c = static_cast<unsigned char>(k.key[0]);
        if (c >= 32 && c < 127) {
            push_key(q, c);
            return true;
        }
    }
    return false;
}

int web_mouse_button(int dom_button) {
    switch (dom_button) {
        case 0: return 0;
        case 2: return 1;
        default: return -1;
    }
}

void canvas_to_screen(double css_x, double css_y, double css_width, double css_height, int& x, int& y) {
    // Rounded down, so the column left of the canvas is -1, not 0; a position however far off
    // (or not a number) stays within what the driver's limits bring back onto the screen.
    auto pixel = [](double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::floor(std::clamp(v, -FAR_OFF_CANVAS, FAR_OFF_CANVAS)));
    };
    x = css_width > 0 ? pixel(css_x * SCREEN_WIDTH / css_width) : 0;
    y = css_height > 0 ? pixel(css_y * SCREEN_HEIGHT / css_height) : 0;
}

int web_canvas_scale(double room_css_width, double room_css_height, double device_pixel_ratio) {
    const double ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1;
    // A hair of slack, so a room of exactly 1280 CSS pixels at a ratio of 1.1 is not lost to rounding.
    const double across = room_css_width * ratio / SCREEN_WIDTH + 1e-9;
    const double down = room_css_height * ratio / SCREEN_HEIGHT + 1e-9;
    const double fit = std::floor(std::min(across, down));
    return fit >= 1 ? static_cast<int>(std::min(fit, 64.0)) : 1;
}

void web_wheel(KeyQueue& q, WheelTurn& turn, double delta_y, int delta_mode) {
    double pixels = delta_y;
    if (delta_mode == 1) pixels = delta_y * WHEEL_LINE_PIXELS;
    if (delta_mode == 2) pixels = delta_y * WHEEL_STEP_PIXELS;  // a page at a time: a step each
    if (!std::isfinite(pixels) || pixels == 0) return;
    if ((pixels < 0) != (turn.rest < 0)) turn.rest = 0;
    turn.rest += pixels;
    if (std::fabs(turn.rest) < WHEEL_STEP_PIXELS) return;
    turn.rest = 0;
    push_key(q, pixels < 0 ? '+' : '-');
}

}  // namespace zelk
