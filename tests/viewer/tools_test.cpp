/*
 * Checks the viewer's zoom, centre and distance tools, partly as plain arithmetic on windows and
 * partly through a whole simulated viewer. The latter tests build a ViewerRig, call enter_viewer,
 * queue keys and, where points are picked, a mouse script, then let poll_viewer act on them.
 * Results are read from the view window, the status lines and the screen's pixels. A modal tool
 * keeps control inside poll_viewer until its pick ends, so Watch hooks the mouse polling to look
 * at the screen and the pointer in the meantime. That hook keeps its state in globals, so one
 * Watch may live at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "viewer/distance.h"
#include "viewer/pointer_shapes.h"
#include "viewer/readouts.h"
#include "render/view_setup.h"
#include "viewer/zoom.h"
#include "render/extents.h"
#include "viewer_rig.h"

namespace zelk {
namespace {

using test::RecordBytes;
using test::status_line;
using test::ViewerRig;

// The two lines span 0 to 100 both ways, the same range as the limits the zoom tests reckon with.
RecordBytes cross() {
    RecordBytes r;
    r.line(0, 50, 100, 50).line(50, 0, 50, 100);
    return r;
}

// Takes the drawing area row by row, leaving out the frame and the status lines, so two snapshots
// compare equal even when a readout has changed between them.
std::vector<int> area_pixels(const Display& d) {
    std::vector<int> p;
    for (int y = 1; y <= 430; ++y)
        for (int x = 1; x <= 574; ++x) p.push_back(screen_pixel(d, x, y));
    return p;
}

// Compares raw bytes, so any difference in the objects counts, padding included if there is any.
bool same_shape(const PointerShape& a, const PointerShape& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs `look` at every query the program makes of the mouse, while a modal tool waits.
std::function<void()> g_look;
// The hook is a plain function pointer and cannot carry a capture, so the callback and the hook it
// replaced are kept in globals.
MousePollHook g_host_hook = nullptr;
// The earlier hook runs first, so the callback sees the pointer where that hook has just left it.
void look_then_poll(void* context) {
    g_host_hook(context);
    if (g_look) g_look();
}
// Do not nest these: a second Watch would save look_then_poll as the hook to forward to, and
// look_then_poll would then call itself without end.
struct Watch {
    MouseDriver& mouse;
    Watch(MouseDriver& m, std::function<void()> look) : mouse(m) {
        // Both globals are filled before the hook is installed, because look_then_poll calls
        // g_host_hook without testing it.
        g_look = std::move(look);
        g_host_hook = m.poll_hook;
        m.poll_hook = look_then_poll;
    }
    // The callbacks capture the test's locals by reference, so the hook must be gone before those
    // locals are. The tests put each Watch in an inner block for this.
    ~Watch() {
        mouse.poll_hook = g_host_hook;
        g_look = nullptr;
    }
};

// Each side moves by a quarter of the current extent. Going in, 100 / 4 = 25 gives 25 to 75; going
// out, 50 / 4 = 12.5 gives 12.5 to 87.5. Out therefore does not undo in: the extent halves one way
// and grows by half the other.
TEST(ZoomSteps, InAndOutByAQuarterOfTheExtent) {
    ViewWindow w{0, 0, 100, 100};
    zoom_in(w);
    EXPECT_FLOAT_EQ(w.x_min, 25);
    EXPECT_FLOAT_EQ(w.y_min, 25);
    EXPECT_FLOAT_EQ(w.x_max, 75);
    EXPECT_FLOAT_EQ(w.y_max, 75);
    zoom_out(w);
    EXPECT_FLOAT_EQ(w.x_min, 12.5);
    EXPECT_FLOAT_EQ(w.y_min, 12.5);
    EXPECT_FLOAT_EQ(w.x_max, 87.5);
    EXPECT_FLOAT_EQ(w.y_max, 87.5);
    // A height of 0 has a quarter of 0, so y stays at 10 while x grows by 40 / 4 = 10 on each
    // side.
    ViewWindow flat{0, 10, 40, 10};
    zoom_out(flat);
    EXPECT_FLOAT_EQ(flat.x_min, -10);
    EXPECT_FLOAT_EQ(flat.y_min, 10);
}

// A step is taken whole or not at all: when one axis fails, the other must not move either. From
// -3e38 to 3e38 a quarter is 1.5e38, and 4.5e38 is past the largest float, about 3.4e38. At the
// other end, a quarter of two smallest floats is half of one, which a float cannot hold. An axis
// that starts with no extent is no failure.
TEST(ZoomSteps, AStepPastTheNumberRangeOrBelowItsPrecisionIsNotTaken) {
    const float big = 3e38f, tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        const char* what;
        ViewWindow from;
        bool in;
        bool moves;
    };
    const Case cases[] = {
        {"out past the largest float", {-big, -big, big, big}, false, false},
        {"out, only the height overflows", {0, -big, 10, big}, false, false},
        {"out well inside the range", {-1e37f, -1e37f, 1e37f, 1e37f}, false, true},
        {"in, sides at the smallest float round together", {-tiny, -tiny, tiny, tiny}, true, false},
        {"in, only the heights round together", {-1, -tiny, 1, tiny}, true, false},
        {"in, a small view that still has room", {80, 60, 80.001f, 60.001f}, true, true},
        {"in, limits of no width keep their zero width", {10, 0, 10, 100}, true, true},
        {"out, limits of no height keep their zero height", {0, 10, 100, 10}, false, true},
    };
    for (const Case& c : cases) {
        ViewWindow w = c.from;
        if (c.in)
            zoom_in(w);
        else
            zoom_out(w);
        EXPECT_TRUE(std::isfinite(w.x_min) && std::isfinite(w.y_min) && std::isfinite(w.x_max) && std::isfinite(w.y_max))
            << c.what;
        // Equality is allowed here because two cases start with an axis of zero extent.
        EXPECT_LE(w.x_min, w.x_max) << c.what;
        EXPECT_LE(w.y_min, w.y_max) << c.what;
        const bool moved = w.x_min != c.from.x_min || w.y_min != c.from.y_min || w.x_max != c.from.x_max ||
                           w.y_max != c.from.y_max;
        EXPECT_EQ(moved, c.moves) << c.what;
    }
    // Many steps either way end on a usable view, from which the other way comes back.
    ViewWindow w{0, 0, 160, 120};
    // 300 steps of 1.5 would multiply the width by about 10 to the power 52, far past the float
    // range, so the later steps have to be refused.
    for (int i = 0; i < 300; ++i) zoom_out(w);
    EXPECT_TRUE(std::isfinite(w.x_max) && w.x_max > w.x_min);
    zoom_in(w);
    EXPECT_TRUE(std::isfinite(w.x_max) && w.x_max > w.x_min);
    // Halving 300 times divides by about 2e90, more than the whole span from the largest float to
    // the smallest, so this loop must run into the precision limit.
    for (int i = 0; i < 300; ++i) zoom_in(w);
    EXPECT_GT(w.x_max, w.x_min);
    EXPECT_GT(w.y_max, w.y_min);
    const float narrow = w.x_max - w.x_min;
    zoom_out(w);
    EXPECT_GT(w.x_max - w.x_min, narrow) << "zooming out grows the narrowest view again";
}

// Half the width is 3e38, so centring on 2e38 would put the right side at 5e38, which a float
// cannot hold. The old window has to come back whole.
TEST(Centre, AViewThatWouldLeaveTheNumberRangeStaysAsItWas) {
    const ViewWindow view{-3e38f, -1, 3e38f, 1};
    const ViewWindow r = centred_window(view, 2e38, 0);
    EXPECT_EQ(r.x_min, view.x_min);
    EXPECT_EQ(r.x_max, view.x_max);
    EXPECT_EQ(r.y_min, view.y_min);
    EXPECT_EQ(r.y_max, view.y_max);
}

TEST(ZoomSteps, KeysRedrawAndShowTheZoomAndOGoesBackToTheLimits) {
    ViewerRig rig(cross());
    enter_viewer(rig.v());
    // The zoom shown is the limits' width over the view's: 100 / 50 = 2.000, then 100 / 75 = 1.333
    // after stepping out, and 100 / 100 = 1.000 at the limits.
    rig.key('+');
    poll_viewer(rig.v());
    EXPECT_FLOAT_EQ(rig.v().view_window.x_min, 25);
    EXPECT_FLOAT_EQ(rig.view.fitted_window.y_min, 25) << "the pass drew the new view";
    EXPECT_EQ(status_line(rig.display(), 3, 2, 13), "Zoom = 2.000x");
    rig.key('-');
    poll_viewer(rig.v());
    EXPECT_FLOAT_EQ(rig.v().view_window.x_max, 87.5);
    EXPECT_EQ(status_line(rig.display(), 3, 2, 13), "Zoom = 1.333x");
    rig.key('o');
    poll_viewer(rig.v());
    EXPECT_FLOAT_EQ(rig.v().view_window.x_max, 100);
    EXPECT_EQ(status_line(rig.display(), 3, 2, 13), "Zoom = 1.000x");
    EXPECT_EQ(rig.v().buttons.zoom_out_button.state, 0);
}

// E shows the extents: a drawing lying wholly outside its limits fills the drawing area, the
// zoom readout says how far that is from the limits, and O goes back.
TEST(ZoomSteps, EShowsTheExtentsWithTheZoomAndOGoesBack) {
    // A rectangle of 400 by 300, well away from limits that end at 100.
    RecordBytes far;
    far.line(1000, 1000, 1400, 1000).line(1400, 1000, 1400, 1300).line(1400, 1300, 1000, 1300).line(1000, 1300, 1000, 1000);
    ViewerRig rig(far);
    enter_viewer(rig.v());
    const ScreenRect area = rig.view.drawing_area;
    // Gives the share of the area's columns holding at least one pixel of colour 15. The
    // rectangle's level edges light each column they cross, so this measures how wide it is drawn:
    // about 400 / 424 = 0.94 at the extents.
    auto ink = [&] {
        int columns = 0;
        for (int x = area.x1; x <= area.x2; ++x) {
            bool any = false;
            for (int y = area.y1; y <= area.y2 && !any; ++y) any = screen_pixel(rig.display(), x, y) == 15;
            columns += any;
        }
        return double(columns) / (area.x2 - area.x1 + 1);
    };
    EXPECT_GT(ink(), 0.85) << "the first view is already the extents: the limits would show nothing";
    rig.key('o');
    poll_viewer(rig.v());
    EXPECT_EQ(ink(), 0) << "the limits show nothing of it";
    for (int key : {'e', 'E'}) {
        rig.key(key);
        poll_viewer(rig.v());
        // An ASSERT rather than an EXPECT, since the expected window below is worked out from
        // these extents.
        ASSERT_TRUE(rig.info.has_extents) << "E measures the drawing when it is asked for";
        const ViewWindow expected = extents_window(rig.info);
        EXPECT_FLOAT_EQ(rig.v().view_window.x_min, expected.x_min);
        EXPECT_FLOAT_EQ(rig.v().view_window.y_max, expected.y_max);
        EXPECT_LT(rig.v().view_window.x_min, 1000) << "a margin round the drawing";
        EXPECT_GT(rig.v().view_window.x_max, 1400);
        EXPECT_GT(ink(), 0.85) << "the drawing spans the area, short of its margins";
        // 100 units of limits against the extents' 424 (400 and 3% each side).
        EXPECT_EQ(status_line(rig.display(), 3, 2, 13), "Zoom = 0.236x");
    }
    rig.key('o');
    poll_viewer(rig.v());
    EXPECT_EQ(ink(), 0);
}

TEST(ZoomWindow, CornersInAnyOrderAndTheSmallestWidth) {
    const ViewWindow limits{0, 0, 100, 100};
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        ViewWindow expected;
    };
    const Case cases[] = {
        {"upper left to lower right", 10, 80, 30, 60, {10, 60, 30, 80}},
        {"lower right to upper left", 30, 60, 10, 80, {10, 60, 30, 80}},
        {"0.1 wide: a ratio of 1000", 0, 50, 0.1, 52, {0, 50, 0.1f, 52}},
        {"0.09 wide shows the limits", 0, 50, 0.09, 52, limits},
        {"one column shows the limits", 20, 10, 20, 90, limits},
        {"no height is accepted", 20, 40, 60, 40, {20, 40, 60, 40}},
    };
    for (const Case& c : cases) {
        const ViewWindow w = zoom_window_of(limits, c.x1, c.y1, c.x2, c.y2);
        EXPECT_FLOAT_EQ(w.x_min, c.expected.x_min) << c.what;
        EXPECT_FLOAT_EQ(w.y_min, c.expected.y_min) << c.what;
        EXPECT_FLOAT_EQ(w.x_max, c.expected.x_max) << c.what;
        EXPECT_FLOAT_EQ(w.y_max, c.expected.y_max) << c.what;
    }
    // Limits right to left: the same smallest width, not any window at all.
    const ViewWindow swapped{100, 100, 0, 0};
    // The swapped limits have x_max = 0, so reading 0 here means that the limits came back
    // unchanged.
    EXPECT_FLOAT_EQ(zoom_window_of(swapped, 0, 50, 0.09, 52).x_max, 0) << "0.09 wide shows the limits";
    EXPECT_FLOAT_EQ(zoom_window_of(swapped, 0, 50, 0.1, 52).x_max, 0.1f) << "0.1 wide is taken";
    // Limits of no width: no division of nothing by nothing, any window of some width is taken.
    const ViewWindow none{5, 5, 5, 5};
    EXPECT_FLOAT_EQ(zoom_window_of(none, 5, 5, 5, 6).x_max, 5);
    EXPECT_FLOAT_EQ(zoom_window_of(none, 1, 1, 2, 2).x_max, 2);
}

TEST(ZoomWindow, PickedWithARubberBandThatTheRedrawClears) {
    ViewerRig rig(cross());
    enter_viewer(rig.v());
    mouse_host_move(rig.mouse(), 600, 100);  // over the panel: the pick starts in the middle
    poll_viewer(rig.v());
    // The first click sets the fixed corner, the two moves drag the other one, and the last click
    // ends the pick. The waits leave the band standing for some queries, so that the callback can
    // see it.
    rig.play("wait 10\nclick left 100 100\nmove 200 160\nwait 3\nmove 250 180\nwait 3\nclick left\n");
    int band_seen = 0, old_band = 0, started_at_x = -1, started_at_y = -1, queries = 0;
    bool window_pointer = false;
    {
        Watch w(rig.mouse(), [&] {
            // Where the pointer stands once the pick has begun, before the script moves it.
            if (++queries == 8) {
                started_at_x = rig.mouse().x;
                started_at_y = rig.mouse().y;
            }
            // Accumulated over all queries, because the tool's pointer is shown for only part of
            // the time.
            window_pointer = window_pointer || same_shape(rig.mouse().shape, POINTER_WINDOW);
            // The band of the moving corner at (250, 180), dashed in colour 7: drawn relative
            // to the drawing area, so one pixel right and down on the screen.
            if (rig.mouse().x == 250) {
                int lit = 0;
                // Columns 102 to 249 make 148 pixels of the band's lower edge. With about half
                // lit, some 74 are expected, well within the bounds of 50 and 120 checked below.
                for (int x = 102; x < 250; ++x) lit += screen_pixel(rig.display(), x, 181) == 7;
                band_seen = std::max(band_seen, lit);
                // Once the band to (250, 180) stands, the one to the earlier corner
                // (200, 160) is gone.
                if (lit > 0)
                    for (int x = 102; x < 200; ++x) old_band += screen_pixel(rig.display(), x, 161) == 7;
            }
        });
        rig.key('W');
        poll_viewer(rig.v());
    }
    // The middle of columns 0 to 573 and rows 0 to 429, rounded down: 573 / 2 = 286 and 429 / 2 =
    // 214.
    EXPECT_EQ(started_at_x, 286);
    EXPECT_EQ(started_at_y, 214);
    EXPECT_TRUE(window_pointer);
    EXPECT_GT(band_seen, 50) << "dashes: about half the edge is lit";
    EXPECT_LT(band_seen, 120);
    EXPECT_EQ(old_band, 0);
    double wx1, wy1, wx2, wy2;
    // The picked pixels under the mapping of the view the pick started from.
    const ViewWindow before = fitted_window({0, 0, 100, 100}, 640, 480);
    // 574 columns have 573 steps between them, and 430 rows have 429. Rows count downwards while y
    // grows upwards, so y is taken off y_max, and the lower pixel row 180 gives the new y_min.
    const double kx = (before.x_max - before.x_min) / 573, ky = (before.y_max - before.y_min) / 429;
    wx1 = before.x_min + 100 * kx, wy1 = before.y_max - 100 * ky;
    wx2 = before.x_min + 250 * kx, wy2 = before.y_max - 180 * ky;
    EXPECT_NEAR(rig.v().view_window.x_min, wx1, 1e-3);
    EXPECT_NEAR(rig.v().view_window.x_max, wx2, 1e-3);
    EXPECT_NEAR(rig.v().view_window.y_min, wy2, 1e-3);
    EXPECT_NEAR(rig.v().view_window.y_max, wy1, 1e-3);
    EXPECT_EQ(rig.v().buttons.zoom_window_button.state, 0);
    // The band's dashes and write mode must not outlast the pick, or later drawing would inherit
    // them.
    EXPECT_EQ(rig.display().write_mode, WriteMode::Replace);
    EXPECT_EQ(rig.display().line_style, 0xFFFF);
    // Nothing of the band is left: the screen is what a plain pass of the new view draws.
    const std::vector<int> after = area_pixels(rig.display());
    // This second pass is the reference picture, so the snapshot has to be taken before it.
    redraw(rig.v(), rig.v().view_window);
    EXPECT_EQ(after, area_pixels(rig.display()));
}

TEST(ZoomWindow, OnGreyTheBandIsDarkGrey) {
    ViewerRig rig(cross());
    enter_viewer(rig.v());
    rig.key('B');
    poll_viewer(rig.v());
    rig.play("wait 10\nclick left 100 100\nmove 250 180\nwait 3\nclick left\n");
    int dark = 0;
    {
        // The same lower edge as in the test above, screen row 181, counted in colour 8 instead of
        // 7 after the B key.
        Watch w(rig.mouse(), [&] {
            if (rig.mouse().x != 250) return;
            int lit = 0;
            for (int x = 102; x < 250; ++x) lit += screen_pixel(rig.display(), x, 181) == 8;
            dark = std::max(dark, lit);
        });
        rig.key('w');
        poll_viewer(rig.v());
    }
    EXPECT_GT(dark, 50);
}

TEST(Centre, SameSizeAroundThePickedPoint) {
    // Half of 40 either side of x = 10 gives -10 to 30, and half of 30 either side of y = 20 gives
    // 5 to 35.
    const ViewWindow r = centred_window({0, 0, 40, 30}, 10, 20);
    EXPECT_FLOAT_EQ(r.x_min, -10);
    EXPECT_FLOAT_EQ(r.y_min, 5);
    EXPECT_FLOAT_EQ(r.x_max, 30);
    EXPECT_FLOAT_EQ(r.y_max, 35);

    ViewerRig rig(cross());
    enter_viewer(rig.v());
    // A mapping of one drawing unit per pixel makes the pick exact.
    set_world_window(rig.display(), 0, 0, 573, 429);
    // The pick is converted through the display's mapping, while the size of the new view comes
    // from this window, so the two can be set apart. Pixel (10, 409) maps to x = 10 and y = 429 -
    // 409 = 20, the point used in the plain call above.
    rig.v().view_window = {0, 0, 40, 30};
    rig.play("wait 10\nclick left 10 409\n");
    bool centre_pointer = false;
    {
        Watch w(rig.mouse(), [&] { centre_pointer = centre_pointer || same_shape(rig.mouse().shape, POINTER_CENTRE); });
        rig.key('C');
        poll_viewer(rig.v());
    }
    EXPECT_TRUE(centre_pointer);
    EXPECT_FLOAT_EQ(rig.v().view_window.x_min, -10);
    EXPECT_FLOAT_EQ(rig.v().view_window.y_min, 5);
    EXPECT_FLOAT_EQ(rig.v().view_window.x_max, 30);
    EXPECT_FLOAT_EQ(rig.v().view_window.y_max, 35);
    // The pick leaves the whole screen's width and the drawing area's height to the pointer.
    EXPECT_EQ(rig.mouse().x_max, 639);
    EXPECT_EQ(rig.mouse().y_min, 1);
    EXPECT_EQ(rig.mouse().y_max, 430);
    EXPECT_TRUE(same_shape(rig.mouse().shape, POINTER_ARROW));
    poll_viewer(rig.v());
    EXPECT_EQ(rig.mouse().x_max, 638) << "the loop's own limit again";
}

// Angles are in degrees, anticlockwise from the right, and stay at or above 0 and below 360: (-1,
// -1) reads 225, not -135. Two equal points have no direction, and the readout gives 90 for them.
TEST(Distance, ReadoutValues) {
    struct Case {
        const char* what;
        double x2, y2;
        float dx, dy, distance, angle;
    };
    const Case cases[] = {
        {"3, 4", 3, 4, 3, 4, 5, 53.130f},   {"right", 2, 0, 2, 0, 2, 0},
        {"up", 0, 2, 0, 2, 2, 90},          {"left", -2, 0, -2, 0, 2, 180},
        {"down", 0, -2, 0, -2, 2, 270},     {"-1, -1", -1, -1, -1, -1, std::sqrt(2.0f), 225},
        {"1, -1", 1, -1, 1, -1, std::sqrt(2.0f), 315}, {"-1, 1", -1, 1, -1, 1, std::sqrt(2.0f), 135},
        {"no movement", 0, 0, 0, 0, 0, 90},
    };
    for (const Case& c : cases) {
        const DistanceReadout r = distance_between(0, 0, c.x2, c.y2);
        EXPECT_FLOAT_EQ(r.dx, c.dx) << c.what;
        EXPECT_FLOAT_EQ(r.dy, c.dy) << c.what;
        EXPECT_FLOAT_EQ(r.distance, c.distance) << c.what;
        EXPECT_NEAR(r.angle, c.angle, 0.001) << c.what;
        EXPECT_GE(r.angle, 0) << c.what;
        EXPECT_LT(r.angle, 360) << c.what;
    }
}

TEST(Distance, ReadoutTextsColoursAndPlaces) {
    ViewerRig rig(cross());
    enter_viewer(rig.v());
    Display& d = rig.display();
    set_world_window(d, 0, 0, 573, 429);  // one unit per pixel, y upwards
    // The arguments are pixels, first point then second. Row 300 maps to y = 129 and row 296 to y
    // = 133, so dx = 3, dy = 4, and the distance is 5.
    show_distance(d, 100, 300, 103, 296);
    struct Case {
        int row, column;
        const char* text;
        int colour;
    };
    const Case cases[] = {
        {1, 17, "x2=   103.0000", 14}, {2, 17, "y2=   133.0000", 14},  {1, 33, "dx=     3.0000", 13},
        {2, 33, "dy=     4.0000", 13}, {1, 50, "   \xE9 =  53.13\xF8", 12}, {2, 50, "DIST = 5.0000", 12},
    };
    for (const Case& c : cases) {
        int colour = -1;
        // The length counts bytes, and the two escaped characters take one byte and one screen
        // column each.
        EXPECT_EQ(status_line(d, c.row, c.column, int(std::strlen(c.text)), &colour), c.text) << c.row << "," << c.column;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
    show_distance(d, 100, 300, 100, 300);
    EXPECT_EQ(status_line(d, 1, 50, 14), "   \xE9 =  90.00\xF8");
    EXPECT_EQ(status_line(d, 2, 50, 13), "DIST = 0.0000");
}

TEST(Distance, ToolDrawsADashedLineAndLeavesNoneBehind) {
    ViewerRig rig(cross());
    enter_viewer(rig.v());
    mouse_host_move(rig.mouse(), 620, 200);  // over the panel: the tool starts in the middle
    poll_viewer(rig.v());
    // Taken after the poll and before the key, so any later difference in the area comes from the
    // tool.
    const std::vector<int> before = area_pixels(rig.display());
    const ViewWindow view = rig.v().view_window;
    rig.play("wait 10\nclick left 100 300\nmove 300 300\nwait 3\nclick left\nwait 3\n");
    int line_seen = 0, started_at_x = -1, queries = 0;
    bool distance_pointer = false;
    {
        Watch w(rig.mouse(), [&] {
            if (++queries == 8) started_at_x = rig.mouse().x;
            distance_pointer = distance_pointer || same_shape(rig.mouse().shape, POINTER_DISTANCE);
            if (rig.mouse().x == 300) {
                int lit = 0;
                // Columns 102 to 299 make 198 pixels, so a half-lit line shows about 99. Screen
                // row 301 is row 300 of the area, one pixel further down.
                for (int x = 102; x < 300; ++x) lit += screen_pixel(rig.display(), x, 301) == 7;
                line_seen = std::max(line_seen, lit);
            }
        });
        rig.key('D');
        poll_viewer(rig.v());
    }
    EXPECT_EQ(started_at_x, 286);
    EXPECT_TRUE(distance_pointer);
    EXPECT_GT(line_seen, 80) << "dashes: about half the line is lit";
    EXPECT_LT(line_seen, 150);
    // This tool does not redraw the view, so its line has to be taken off the screen again with
    // the drawing beneath it intact.
    EXPECT_EQ(area_pixels(rig.display()), before) << "no rubber line left, nothing redrawn";
    EXPECT_FLOAT_EQ(rig.v().view_window.x_max, view.x_max);
    EXPECT_EQ(rig.display().write_mode, WriteMode::Replace);
    EXPECT_EQ(rig.display().line_style, 0xFFFF);
    EXPECT_EQ(rig.v().buttons.distance_button.state, 0);
    // The tool must use up the press that ends it, or the main loop would take it for a click of
    // its own.
    EXPECT_EQ(rig.mouse().press_count[0], 0) << "the second press is no command";
    EXPECT_EQ(status_line(rig.display(), 1, 33, 4), "dx= ");
    // Both points were picked on row 300, so the height difference is exactly 0.
    EXPECT_EQ(status_line(rig.display(), 2, 33, 14), "dy=     0.0000");
}

// W and D need two presses and the script gives one, so they are still waiting when it runs out.
// The tool has to return on its own then: the poll that ran it still gives true, and the next one
// gives false.
TEST(ModalTools, AQuitOfTheHostEndsThemAndTheViewer) {
    for (int key : {'W', 'C', 'D'}) {
        ViewerRig rig(cross());
        enter_viewer(rig.v());
        rig.play("click left 100 100\n");  // then the script ends: the window was closed
        rig.key(key);
        EXPECT_TRUE(poll_viewer(rig.v())) << char(key);
        EXPECT_FALSE(poll_viewer(rig.v())) << char(key) << ": the quit key is taken next";
        // Ending early must restore the write mode just as a finished pick does.
        EXPECT_EQ(rig.display().write_mode, WriteMode::Replace);
    }
}

}  // namespace
}  // namespace zelk
