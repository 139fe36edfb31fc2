// The first view: the limits for a drawing they show, the extents for one they would show next
// to nothing of.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "viewer/first_view.h"
#include "viewer/readouts.h"
#include "viewer_rig.h"

namespace zelk {
namespace {

using test::RecordBytes;
using test::status_line;
using test::ViewerRig;

TEST(FirstView, LengthInsideARectangle) {
    const ViewWindow r{0, 0, 10, 10};
    struct Case {
        const char* what;
        double x1, y1, x2, y2, inside;
    };
    const Case cases[] = {
        {"wholly inside", 1, 1, 4, 5, 5},
        {"wholly outside", 20, 20, 30, 40, 0},
        {"crossing it", -5, 5, 15, 5, 10},
        {"from inside out through a corner", 5, 5, 15, 15, std::hypot(5, 5)},
        {"along its edge", 0, -5, 0, 5, 5},
        {"vertical, past both ends", 3, -10, 3, 20, 10},
        {"passing by a corner", 11, -1, 20, 5, 0},
        {"a point inside", 2, 2, 2, 2, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(length_inside(r, c.x1, c.y1, c.x2, c.y2), c.inside, 1e-9) << c.what;
}

// Records of a unit square scaled by `s` with its lower left corner at (x, y).
RecordBytes& square(RecordBytes& r, float x, float y, float s) {
    return r.line(x, y, x + s, y).line(x + s, y, x + s, y + s).line(x + s, y + s, x, y + s).line(x, y + s, x, y);
}

TEST(FirstView, TheLimitsUnlessTheyShowNextToNothing) {
    struct Case {
        const char* what;
        RecordBytes records;
        bool extents;
    };
    RecordBytes inside, outside, mostly_outside, stray, tiny, points_out, points_in, none, text_out, half, below, wide;
    square(inside, 40, 40, 20);
    square(outside, 1000, 1000, 400);
    square(mostly_outside, 40, 40, 20).line(200, 0, 600, 0);    // 80 inside, 400 outside
    square(stray, 10, 10, 80).line(100, 50, 150, 50);          // 320 inside, 50 outside
    square(tiny, 50, 50, 5);                                   // 0.25% of the limits' area
    points_out.point(500, 500).point(600, 700).point(-300, 20);
    points_in.point(5, 5).point(95, 90).point(50, 50).point(500, 500);
    text_out.text("FAR AWAY", 5000, 5000, 50);
    square(half, 0, 0, 50).line(100, 100, 300, 100).line(300, 100, 300, 101);  // 200 in, 201 out
    square(below, 50, -5, 10);   // half of it inside, over half a percent of the limits
    square(wide, -50, 0, 100);   // half of it inside, over half the limits
    const Case cases[] = {
        {"inside its limits", inside, false},
        {"wholly outside them", outside, true},
        {"most of its length outside", mostly_outside, true},
        {"a short stray line outside", stray, false},
        {"covering a quarter of a percent", tiny, true},
        {"points outside", points_out, true},
        {"points mostly inside and spread", points_in, false},
        {"nothing drawn", none, false},
        {"a text far away", text_out, true},
        {"just under half inside", half, true},
        {"half inside, covering half a percent of the limits", below, true},
        {"half inside, covering half the limits", wide, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(c.records);
        enter_viewer(rig.v());
        const ViewWindow limits{0, 0, 100, 100};
        const ViewWindow expected = c.extents ? extents_window(rig.info) : limits;
        EXPECT_EQ(rig.v().view_window.x_min, expected.x_min);
        EXPECT_EQ(rig.v().view_window.y_min, expected.y_min);
        EXPECT_EQ(rig.v().view_window.x_max, expected.x_max);
        EXPECT_EQ(rig.v().view_window.y_max, expected.y_max);
        // The zoom is measured against the limits, and O gives them.
        char zoom[40];
        std::snprintf(zoom, sizeof zoom, "Zoom = %.3fx", double(zoom_factor(limits, expected)));
        EXPECT_EQ(status_line(rig.display(), 3, 2, int(std::strlen(zoom))), zoom);
        rig.key('o');
        poll_viewer(rig.v());
        EXPECT_EQ(rig.v().view_window.x_max, 100);
        EXPECT_EQ(status_line(rig.display(), 3, 2, 13), "Zoom = 1.000x");
    }
}

// A line without ends (XLINE, RAY) is no part of the extents the first view measures.
TEST(FirstView, LinesWithoutEndsAreNotMeasured) {
    RecordBytes records;
    square(records, 1000, 1000, 400);
    InfiniteLineRecord xline;
    xline.dx = xline.dy = 1;  // through the origin and the square
    records.add(RecordKind::XLine, xline, kInfiniteLineRecordSize);
    ViewerRig rig(records);
    enter_viewer(rig.v());
    ASSERT_TRUE(rig.info.has_extents);
    EXPECT_EQ(rig.info.extents.x_min, 1000);
    EXPECT_EQ(rig.info.extents.y_min, 1000);
    EXPECT_EQ(rig.info.extents.x_max, 1400);
    EXPECT_EQ(rig.info.extents.y_max, 1400);
}

TEST(FirstView, LimitsGivenRightToLeftCountTheSame) {
    SpreadCanvas spread({100, 100, 0, 0});
    spread.move_to(40, 40);
    spread.line_to(60, 40);
    spread.line_to(60, 60);
    EXPECT_DOUBLE_EQ(spread.share_inside(), 1.0);
    EXPECT_FALSE(extents_first(spread));
}

}  // namespace
}  // namespace zelk
