// Where the picture lies on a resized window, and which screen pixel a window position is.
#include <gtest/gtest.h>

#include "devices/window_host.h"

namespace zelk {
namespace {

TEST(WindowPlacement, LargestWholeScaleCentredOnBlack) {
    struct Case {
        int w, h, scale, x, y;
    };
    const Case cases[] = {
        {640, 480, 1, 0, 0},     {1280, 960, 2, 0, 0},   {1279, 960, 1, 319, 240},
        {1500, 1100, 2, 110, 70}, {2000, 960, 2, 360, 0}, {641, 2000, 1, 0, 760},
        {3840, 2160, 4, 640, 120}, {300, 200, 1, -170, -140},  // smaller than the minimum: cut, not shrunk
    };
    for (const Case& c : cases) {
        const WindowPlacement p = place_picture(c.w, c.h);
        EXPECT_EQ(p.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
    }
}

TEST(WindowPlacement, WindowPositionsMapToTheScreenPixelUnderThem) {
    const WindowPlacement p = place_picture(1500, 1100);  // scale 2 at (110, 70)
    struct Case {
        int wx, wy, x, y;
    };
    const Case cases[] = {
        {110, 70, 0, 0},    {111, 71, 0, 0},     {112, 72, 1, 1},   {1389, 1029, 639, 479},
        {109, 69, -1, -1},  {0, 0, -55, -35},    {1499, 1099, 694, 514}, {750, 550, 320, 240},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        window_to_screen(p, c.wx, c.wy, x, y);
        EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
    }
}

}  // namespace
}  // namespace zelk
