// The view a pass draws into: the window fit and the batch view.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/program_exit.h"
#include "devices/display.h"
#include "devices/mouse.h"
#include "recording_canvas.h"
#include "render/render_context.h"
#include "render/view_setup.h"
#include "text/text.h"

namespace zelk {
namespace {

// The fit keeps the request's centre and one of its axes, and widens the other until the window
// has the shape of 640x480, which is 4:3. For the 200 by 50 request the height becomes 200 * 3/4 =
// 150 around y 25, so -50 to 100. For the 30 by 120 one the width becomes 160 around x 15, so -65
// to 95.
TEST(FittedWindow, WidenedInOneAxisToTheScreenRatio) {
    struct Case {
        const char* label;
        ViewWindow request, fitted;
    };
    const Case cases[] = {
        {"square request shows more left and right", {0, 0, 100, 100},
         {-100.0f / 6, 0, 100 + 100.0f / 6, 100}},
        {"ratio exactly 1 keeps the y range", {10, 10, 20, 20}, {15 - 5 * 4.0f / 3, 10, 15 + 5 * 4.0f / 3, 20}},
        // Between square and the screen's shape: the height is kept, so nothing of it is lost.
        {"ratio 1.25 keeps its y range and shows more left and right", {0, 0, 100, 80},
         {50 - 40 * 4.0f / 3, 0, 50 + 40 * 4.0f / 3, 80}},
        {"exactly the screen's shape is shown as it is", {0, 0, 160, 120}, {0, 0, 160, 120}},
        {"wider than the screen shows more above and below", {0, 0, 200, 50}, {0, -50, 200, 100}},
        {"tall request", {0, 0, 30, 120}, {-65, 0, 95, 120}},
    };
    for (const Case& c : cases) {
        const ViewWindow f = fitted_window(c.request, 640, 480);
        EXPECT_NEAR(f.x_min, c.fitted.x_min, 1e-4) << c.label;
        EXPECT_NEAR(f.y_min, c.fitted.y_min, 1e-4) << c.label;
        EXPECT_NEAR(f.x_max, c.fitted.x_max, 1e-4) << c.label;
        EXPECT_NEAR(f.y_max, c.fitted.y_max, 1e-4) << c.label;
    }
}

// With no height the width 40 is kept and the height becomes 30 around y 5, so -10 to 20. A single
// point has no ratio at all; a comparison with NaN is false, and widening a height of 0 gives a
// width of 0, so the window stays at 3.
TEST(FittedWindow, ZeroHeightCountsAsWideAndDegenerateRequestsStayFinite) {
    const ViewWindow flat = fitted_window({0, 5, 40, 5}, 640, 480);
    EXPECT_FLOAT_EQ(flat.x_min, 0);
    EXPECT_FLOAT_EQ(flat.x_max, 40);
    EXPECT_FLOAT_EQ(flat.y_min, -10);
    EXPECT_FLOAT_EQ(flat.y_max, 20);
    const ViewWindow dot = fitted_window({3, 3, 3, 3}, 640, 480);  // 0/0: the tall branch
    EXPECT_FLOAT_EQ(dot.y_min, 3);
    EXPECT_FLOAT_EQ(dot.x_min, 3);
}

// The spans here exceed FLT_MAX (about 3.4e38) before any widening, so a difference taken in float
// would be infinite. The last case needs a height of 6.8e38 * 3/4 = 5.1e38 around 3.2e38: the
// lower end 6.5e37 fits, the upper one, 5.75e38, is held at FLT_MAX.
TEST(FittedWindow, AFitPastTheFloatRangeKeepsToItsEnds) {
    const float m = FLT_MAX;
    struct Case {
        const char* label;
        ViewWindow request, fitted;
    };
    const Case cases[] = {
        {"square at the range's ends", {-m, -m, m, m}, {-m, -m, m, m}},
        {"tall, widened past them", {-1e38f, -3e38f, 1e38f, 3e38f}, {-m, -3e38f, m, 3e38f}},
        {"wide near the top, heightened past it", {-3.4e38f, 3e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, 6.5e37f, 3.4e38f, m}},
    };
    for (const Case& c : cases) {
        const ViewWindow f = fitted_window(c.request, 640, 480);
        EXPECT_FLOAT_EQ(f.x_min, c.fitted.x_min) << c.label;
        EXPECT_FLOAT_EQ(f.y_min, c.fitted.y_min) << c.label;
        EXPECT_FLOAT_EQ(f.x_max, c.fitted.x_max) << c.label;
        EXPECT_FLOAT_EQ(f.y_max, c.fitted.y_max) << c.label;
    }
}

// The pass's fixture drawing onto the display itself, as the view set-up does.
struct ViewFixture : test::RenderFixture {
    // The tests below read their pixels from the display, so the drawing has to land there.
    ViewFixture() { ctx.canvas = &ctx.display_canvas; }
};

TEST(SetupBatchView, FillsTheWholeScreenWithTheBackground) {
    for (int background : {0, 7}) {
        // A fresh fixture for each colour, so that pixels left by the first pass cannot satisfy
        // the second.
        ViewFixture f;
        f.view.background = std::int16_t(background);
        setup_batch_view(f.ctx, {0, 0, 100, 100});
        EXPECT_EQ(f.view.drawing_area.x1, 1);
        EXPECT_EQ(f.view.drawing_area.y1, 1);
        EXPECT_EQ(f.view.drawing_area.x2, 639);
        EXPECT_EQ(f.view.drawing_area.y2, 479);
        EXPECT_EQ(f.view.screen_ready, 0) << "a batch pass never lays out the screen";
        EXPECT_NEAR(f.view.fitted_window.x_min, -16.6667, 1e-3);
        // Column 0 and row 0 lie outside the drawing area, which starts at 1, yet they must be
        // filled too.
        for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 240}, {0, 479}})
            EXPECT_EQ(screen_pixel(f.display, x, y), background) << x << "," << y;
        // World (50, 50), the window's centre, lands in the middle of the screen.
        int px, py;
        // The middle of 1 to 639 is 320 and that of 1 to 479 is 240; one pixel either way is
        // allowed for rounding.
        world_to_pixel(f.display, 50, 50, px, py);
        EXPECT_NEAR(px, 320, 1);
        EXPECT_NEAR(py, 240, 1);
    }
}

TEST(SetupBatchView, RefusedDisplayModeEndsWithCodeFive) {
    ViewFixture f;
    f.display.refuse_graphics = true;
    std::FILE* console = std::tmpfile();
    f.ctx.console = console;
    try {
        setup_batch_view(f.ctx, {0, 0, 1, 1});
        // Unlike FAIL, this does not leave the test, so the console is still checked and closed.
        ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 5);
    }
    // A stream just written to must be repositioned before it is read.
    std::rewind(console);
    char buf[100] = {};
    // One byte less than the zeroed buffer is read, which keeps a terminator for the string built
    // from it.
    std::fread(buf, 1, sizeof buf - 1, console);
    EXPECT_EQ(std::string(buf), "ZELK requires a 640x480x16 color VGA display.");
    std::fclose(console);
}

}  // namespace
}  // namespace zelk
