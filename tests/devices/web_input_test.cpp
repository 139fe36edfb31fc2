// The web page's input as the program gets it: browser key names to keyboard codes (and which
// keys the browser keeps), mouse buttons, canvas positions to screen pixels, the canvas's
// whole scale, and wheel turns to zoom keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devices/web_input.h"

namespace zelk {
namespace {

std::vector<std::uint8_t> codes(const KeyQueue& q) { return {q.codes.begin(), q.codes.end()}; }

TEST(WebInput, KeysBecomeTheCodesAKeyReadDelivers) {
    struct Case {
        std::string_view key;
        bool ctrl, alt, meta;
        bool taken;
        std::vector<std::uint8_t> codes;
    };
    const Case cases[] = {
        {"a", false, false, false, true, {'a'}},
        {"Q", false, false, false, true, {'Q'}},  // shift is already in the name
        {"+", false, false, false, true, {'+'}},
        {"-", false, false, false, true, {'-'}},
        {" ", false, false, false, true, {' '}},
        {"~", false, false, false, true, {'~'}},
        {"F5", false, false, false, true, {0, SCAN_F5}},  // not the browser's reload
        {"F9", false, false, false, true, {0, SCAN_F9}},
        {"F10", false, false, false, true, {0, SCAN_F10}},
        {"F1", false, false, false, true, {0, SCAN_F1}},
        {"ArrowUp", false, false, false, true, {0, SCAN_UP}},
        {"ArrowDown", false, false, false, true, {0, SCAN_DOWN}},
        {"ArrowLeft", false, false, false, true, {0, SCAN_LEFT}},
        {"ArrowRight", false, false, false, true, {0, SCAN_RIGHT}},
        {"PageDown", false, false, false, true, {0, SCAN_PAGE_DOWN}},
        {"Delete", false, false, false, true, {0, SCAN_DELETE}},
        {"Enter", false, false, false, true, {13}},
        {"Escape", false, false, false, true, {27}},
        {"Backspace", false, false, false, true, {8}},
        {"Tab", false, false, false, true, {9}},
        {"+", true, true, false, true, {'+'}},  // AltGr on a layout that types + with it
        // The browser's: its full screen and tools, its shortcuts, keys that type nothing.
        {"F11", false, false, false, false, {}},
        {"F12", false, false, false, false, {}},
        {"r", true, false, false, false, {}},
        {"F5", true, false, false, false, {}},
        {"q", false, false, true, false, {}},
        {"ArrowLeft", false, true, false, false, {}},
        {"Shift", false, false, false, false, {}},
        {"Dead", false, false, false, false, {}},
        {"Unidentified", false, false, false, false, {}},
        {"\xC3\xA9", false, false, false, false, {}},  // a letter outside ASCII
        {"", false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        KeyQueue q;
        const bool taken = web_key_down(q, WebKey{c.key, c.ctrl, c.alt, c.meta});
        EXPECT_EQ(taken, c.taken) << '"' << c.key << "\" ctrl " << c.ctrl << " alt " << c.alt << " meta " << c.meta;
        EXPECT_EQ(codes(q), c.codes) << '"' << c.key << '"';
    }
}

TEST(WebInput, AFullQueueTakesAFunctionKeyWholeOrNotAtAll) {
    KeyQueue q;
    for (std::size_t i = 0; i + 1 < KEY_QUEUE_LIMIT; ++i) push_key(q, 'x');
    EXPECT_TRUE(web_key_down(q, WebKey{"F9"}));  // still the program's, though it is dropped
    EXPECT_EQ(q.codes.size(), KEY_QUEUE_LIMIT - 1);
    EXPECT_EQ(q.codes.back(), 'x');
}

TEST(WebInput, MouseButtonsAreTheDriversLeftAndRight) {
    const std::pair<int, int> cases[] = {{0, 0}, {2, 1}, {1, -1}, {3, -1}, {4, -1}, {-1, -1}};
    for (const auto& [dom, driver] : cases) EXPECT_EQ(web_mouse_button(dom), driver) << dom;
}

TEST(WebInput, CanvasPositionsMapToTheScreenPixelUnderThem) {
    struct Case {
        double cx, cy, w, h;
        int x, y;
    };
    const Case cases[] = {
        {0, 0, 1280, 960, 0, 0},          {1.9, 1.9, 1280, 960, 0, 0},     {2, 2, 1280, 960, 1, 1},
        {1279.5, 959.5, 1280, 960, 639, 479}, {640, 480, 1280, 960, 320, 240},
        {-0.5, -1, 1280, 960, -1, -1},    {1280, 960, 1280, 960, 640, 480},  // just off: the driver holds it
        {-300, 2000, 1280, 960, -150, 1000},
        // A device pixel ratio of 1.25 at scale 2: 1024x768 CSS pixels.
        {1023.9, 767.9, 1024, 768, 639, 479}, {512, 384, 1024, 768, 320, 240}, {1.6, 1.6, 1024, 768, 1, 1},
        {100, 100, 640, 480, 100, 100},   {10, 10, 0, 0, 0, 0},  // a canvas not laid out yet
        {1e15, -1e15, 1280, 960, 1000000, -1000000},  // far off, never past an int
        {std::nan(""), INFINITY, 1280, 960, 0, 0},
    };
    for (const Case& c : cases) {
        int x = 99, y = 99;
        canvas_to_screen(c.cx, c.cy, c.w, c.h, x, y);
        EXPECT_EQ(x, c.x) << c.cx << "," << c.cy << " on " << c.w << "x" << c.h;
        EXPECT_EQ(y, c.y) << c.cx << "," << c.cy << " on " << c.w << "x" << c.h;
    }
}

TEST(WebInput, TheCanvasTakesTheLargestWholeScaleInDevicePixels) {
    struct Case {
        double w, h, ratio;
        int scale;
    };
    const Case cases[] = {
        {640, 480, 1, 1},    {1280, 960, 1, 2},  {1279, 960, 1, 1},   {1280, 959, 1, 1}, {3840, 2160, 1, 4},
        {800, 600, 2, 2},    {1024, 768, 1.25, 2}, {1280, 960, 1.1, 2}, {1000, 5000, 1.5, 2},
        {300, 200, 1, 1},    {0, 0, 1, 1},  // smaller than the picture: cut, never below one
        {1280, 960, 0, 2},   // no ratio reported: 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(web_canvas_scale(c.w, c.h, c.ratio), c.scale) << c.w << "x" << c.h << " at " << c.ratio;
}

TEST(WebInput, WheelNotchesAreZoomKeys) {
    struct Case {
        const char* what;
        int mode;
        std::vector<double> deltas;
        std::string keys;
    };
    const Case cases[] = {
        {"a notch away from the user", 0, {-100}, "+"},
        {"a notch towards the user", 0, {100}, "-"},
        {"two notches of 120 pixels", 0, {-120, -120}, "++"},
        {"a small notch of 53 pixels", 0, {53}, "-"},
        {"a flick is one step an event", 0, {-2000}, "+"},
        {"a touchpad's small deltas add up", 0, {-10, -10, -10, -10}, ""},
        {"to a step at 50 pixels", 0, {-10, -10, -10, -10, -10}, "+"},
        {"and start again after it", 0, {-30, -30, -30}, "+"},
        {"a change of direction forgets the rest", 0, {-40, 40, 40}, "-"},
        {"three lines", 1, {3}, "-"},
        {"one line", 1, {1}, ""},
        {"two lines", 1, {-1, -1}, "+"},
        {"a page", 2, {-1}, "+"},
        {"sideways only", 0, {0}, ""},
        {"not a number", 0, {std::nan("")}, ""},
    };
    for (const Case& c : cases) {
        KeyQueue q;
        WheelTurn turn;
        for (double d : c.deltas) web_wheel(q, turn, d, c.mode);
        EXPECT_EQ(std::string(q.codes.begin(), q.codes.end()), c.keys) << c.what;
    }
}

}  // namespace
}  // namespace zelk
