// What the page's input means to the program: browser key names to keyboard codes, mouse
// buttons and canvas positions to the driver's, wheel turns to zoom keys, and the whole factor
// the canvas is scaled by. Plain functions of the event's values, so they are tested natively.
#pragma once
#include <string_view>

#include "devices/devices.h"

namespace zelk {

// A key pressed in the page, as the browser names it (KeyboardEvent.key) with its modifiers.
struct WebKey {
    std::string_view key;  // "a", "+", "F5", "ArrowUp", "Enter", "Shift", "Unidentified", ...
    bool ctrl = false, alt = false, meta = false;
};
// Puts the key's codes into the queue: its character for a printable one, 0 and the scan code
// for a function or cursor key. True when the key was the program's, so the browser must not
// act on it too (F5 would reload the page, the arrows scroll it); false for keys the program
// has no code for and for the browser's own shortcuts (Ctrl or Cmd with a key, F11, F12).
bool web_key_down(KeyQueue&, const WebKey&);

// The driver's button of a browser mouse button (0 main, 1 middle, 2 secondary): 0 left,
// 1 right, -1 for one the driver has not.
int web_mouse_button(int dom_button);

// The screen pixel under a position on the canvas, given in CSS pixels from its top-left
// corner with the canvas's CSS size. Positions off the canvas lie outside 0-639 and 0-479,
// for the driver to hold inside its limits.
void canvas_to_screen(double css_x, double css_y, double css_width, double css_height, int& x, int& y);
constexpr double FAR_OFF_CANVAS = 1e6;  // screen pixels: farther positions are taken as this far

// The largest whole number of device pixels a screen pixel may take so that the 640x480
// picture fits the room given in CSS pixels; at least 1. Whole device pixels keep the pixels
// crisp on a screen whose CSS pixel is not a whole number of device pixels.
int web_canvas_scale(double room_css_width, double room_css_height, double device_pixel_ratio);

// The wheel zooms as + and - do, a step a notch: turned away from the user (negative deltaY),
// in. A notch scrolls from about 50 to 120 pixels, by browser and system, and comes as one
// event: each event gives at most one step. A touchpad sends many small deltas, which add up
// to a step; a change of direction starts counting afresh.
struct WheelTurn {
    double rest = 0;  // in pixels, the part of a step not yet given as a key
};
constexpr double WHEEL_STEP_PIXELS = 50;
constexpr double WHEEL_LINE_PIXELS = 33;  // deltaMode 1 counts lines, 3 to a notch
// deltaMode as the browser gives it: 0 pixels, 1 lines, 2 pages (a page is a notch).
void web_wheel(KeyQueue&, WheelTurn&, double delta_y, int delta_mode);

}  // namespace zelk
