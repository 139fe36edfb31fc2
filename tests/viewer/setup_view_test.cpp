// The viewer's view set-up: the screen laid out once, the drawing area cleared every pass.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "devices/display.h"
#include "devices/mouse.h"
#include "core/program_exit.h"
#include "render/render_context.h"
#include "text/text.h"
#include "images/resource.h"
#include "viewer/screen_layout.h"
#include "viewer/setup_view.h"

namespace zelk {
namespace {

// The context works on the members above it, not on copies: tests change the flags or the display
// after construction and setup_view sees the change. Keep ctx declared after them, since members
// are initialised in declaration order.
struct ViewFixture {
    Display display;
    MouseDriver mouse;
    TextState text;
    DrawingTables tables;
    DrawingInfo info;
    DisplayFlags flags;
    ViewState view;
    RenderContext ctx{display, mouse, text, tables, info, flags, view};
    ResourceArchive archive;  // closed: the placeholder pictures
    PanelButtons buttons;
};

// The width of these limits, 2 * FLT_MAX, does not fit in a float, so a mapping worked out in
// float would turn infinite. Their middle is 0, and the bound of 1e37 allows an error of about
// 1.5% of the full width.
TEST(SetupView, LimitsAtTheFloatRangesEndsReadBackAsNumbers) {
    ViewFixture f;
    setup_view(f.ctx, f.archive, f.buttons, {-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX});
    double wx = 0, wy = 0;
    pixel_to_world(f.display, 287, 215, wx, wy);  // the drawing area's middle
    EXPECT_TRUE(std::isfinite(wx) && std::isfinite(wy)) << wx << " " << wy;
    EXPECT_LT(std::fabs(wx), 1e37);
    EXPECT_LT(std::fabs(wy), 1e37);
}

TEST(SetupView, InteractiveFramesTheDrawingAreaOnceAndClearsItEveryPass) {
    ViewFixture f;
    setup_view(f.ctx, f.archive, f.buttons, {0, 0, 100, 100});
    EXPECT_EQ(f.view.drawing_area.x2, 574);
    EXPECT_EQ(f.view.drawing_area.y2, 430);
    EXPECT_EQ(f.view.screen_ready, 1);
    // The frame lies just outside the area: with x2 = 574 and y2 = 430 its far corner is at (575,
    // 431).
    EXPECT_EQ(screen_pixel(f.display, 0, 0), 14);
    EXPECT_EQ(screen_pixel(f.display, 575, 431), 14);
    EXPECT_EQ(screen_pixel(f.display, 300, 431), 14);
    // Something drawn in the area is gone after the next pass; the frame stays.
    set_colour(f.display, 4);
    draw_rectangle(f.display, true, 10, 10, 50, 50);
    // (30, 30) is well inside the filled square from 10 to 50, so a one-pixel offset between area
    // and screen coordinates cannot change the result.
    EXPECT_EQ(screen_pixel(f.display, 30, 30), 4);
    setup_view(f.ctx, f.archive, f.buttons, {0, 0, 10, 10});
    EXPECT_EQ(screen_pixel(f.display, 30, 30), 0);
    EXPECT_EQ(screen_pixel(f.display, 0, 0), 14);
}

TEST(SetupView, InteractivePassDrawsTheGrid) {
    ViewFixture f;
    f.flags.bits = DISPLAY_GRID;
    f.info.limits = {0, 0, 10, 10};
    setup_view(f.ctx, f.archive, f.buttons, f.info.limits);
    int px, py;
    // The grid point is looked up through the mapping that setup_view has just set, so this has to
    // follow the call.
    world_to_pixel(f.display, 5, 5, px, py);
    EXPECT_EQ(get_pixel(f.display, px, py), 7);
}

TEST(SetupView, RefusedDisplayModeEndsWithCodeFive) {
    {
        ViewFixture f;
        f.display.refuse_graphics = true;
        std::FILE* console = std::tmpfile();
        // A temporary file takes the console's place, so the message can be read back after the
        // exit is caught.
        f.ctx.console = console;
        try {
            setup_view(f.ctx, f.archive, f.buttons, {0, 0, 1, 1});
            ADD_FAILURE() << "no exit";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 5);
        }
        std::rewind(console);
        // The zeroed buffer is filled to one byte short of its size, which keeps the text
        // terminated. Comparing the whole string also shows that no newline follows the message.
        char buf[100] = {};
        std::fread(buf, 1, sizeof buf - 1, console);
        EXPECT_EQ(std::string(buf), "ZELK requires a 640x480x16 color VGA display.");
        std::fclose(console);
    }
}

}  // namespace
}  // namespace zelk
