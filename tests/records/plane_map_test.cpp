// The maps of the plane: DXF's arbitrary-axis rule for an entity's extrusion, and a TEXT
// carried through a map, mirrored ones left readable.
#include <gtest/gtest.h>

#include <cmath>

#include "records/plane_map.h"

namespace zelk {
namespace {

TEST(ExtrusionMap, ArbitraryAxisRule) {
    struct Case {
        const char* what;
        double n[3];
        bool none;
        // Where the plane's (1, 0, 0), (0, 1, 0) and (0, 0, 1) land on the plan.
        double x_axis[2], y_axis[2], up[2];
    };
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {"straight up: the plan itself", {0, 0, 1}, true, {}, {}, {}},
        {"straight up, not of unit length", {0, 0, 7}, true, {}, {}, {}},
        {"no length at all", {0, 0, 0}, true, {}, {}, {}},
        {"straight down mirrors x", {0, 0, -1}, false, {-1, 0}, {0, 1}, {0, 0}},
        {"straight down, not of unit length", {0, 0, -3}, false, {-1, 0}, {0, 1}, {0, 0}},
        // Away from the poles the x axis is the world's z crossed with the extrusion.
        {"tilted about the x axis", {0, -0.6, 0.8}, false, {1, 0}, {0, 0.8}, {0, -0.6}},
        {"lying on its side along x", {1, 0, 0}, false, {0, 1}, {0, 0}, {1, 0}},
        // Near the pole (both x and y under 1/64) the world's y axis crossed with it instead.
        {"near the pole", {0.01, 0, 1}, false, {1 / std::hypot(1, 0.01), 0}, {0, 1}, {0.01 / std::hypot(1, 0.01), 0}},
        {"at 45 degrees towards x", {s, 0, s}, false, {0, 1}, {-s, 0}, {s, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = extrusion_map(c.n[0], c.n[1], c.n[2]);
        ASSERT_EQ(!m, c.none);
        if (!m) continue;
        EXPECT_NEAR(m->xx, c.x_axis[0], 1e-12);
        EXPECT_NEAR(m->yx, c.x_axis[1], 1e-12);
        EXPECT_NEAR(m->xy, c.y_axis[0], 1e-12);
        EXPECT_NEAR(m->yy, c.y_axis[1], 1e-12);
        EXPECT_NEAR(m->dx, c.up[0], 1e-12);
        EXPECT_NEAR(m->dy, c.up[1], 1e-12);
    }
}

TEST(ExtrusionMap, PointsAndInsertsOfAnUpsideDownPlane) {
    const PlaneMap down = *extrusion_map(0, 0, -1);
    float x = 3, y = 4;
    apply_at_height(down, x, y, 10);
    EXPECT_EQ(x, -3.0f) << "exactly mirrored, whatever the height";
    EXPECT_EQ(y, 4.0f);
    InsertRecord ins;
    ins.x = 5, ins.y = 6, ins.x_scale = 2, ins.y_scale = 3, ins.rotation = 30, ins.column_spacing = 4, ins.row_spacing = 7;
    place_insert(ins, down);
    EXPECT_EQ(ins.x, -5.0f);
    EXPECT_EQ(ins.x_scale, -2.0f);
    EXPECT_EQ(ins.y_scale, 3.0f);
    EXPECT_EQ(ins.rotation, -30.0f);
    EXPECT_EQ(ins.column_spacing, -4.0f);
    EXPECT_EQ(ins.row_spacing, 7.0f);
    // A tilted plane: the insert's own x axis lands where the plane puts it.
    InsertRecord tilted;
    tilted.rotation = 90;
    place_insert(tilted, *extrusion_map(0, -0.6, 0.8));
    EXPECT_NEAR(tilted.rotation, 90, 1e-4) << "the block's x axis runs up the plane, seen shortened";
    EXPECT_NEAR(tilted.x_scale, 0.8, 1e-6);
    EXPECT_NEAR(tilted.y_scale, 1, 1e-6);
}

TEST(TurnText, DirectionHeightAndMirrors) {
    struct Case {
        const char* what;
        PlaneMap m;
        float rotation, height;
        float x, y, expected_rotation, expected_height;
    };
    const Case cases[] = {
        {"a quarter turn", {0, -1, 1, 0, 0, 0}, 10, 2, 0, 0, 100, 2},
        {"scaled 3 in y: the height by the y scale", {2, 0, 0, 3, 0, 0}, 0, 2, 0, 0, 0, 6},
        // Mirrored in x: "AB" of height 2 is readable over the place of its image, 4 to the left.
        {"mirrored in x", {-1, 0, 0, 1, 0, 0}, 0, 2, -4, 0, 0, 2},
        // Mirrored in y: the image runs right, upside down: drawn back from its far end.
        {"mirrored in y", {1, 0, 0, -1, 0, 0}, 0, 2, 4, 0, 180, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextRecord t;
        set_field(t.text, "AB");
        t.rotation = c.rotation, t.height = c.height;
        turn_text(t, c.m);
        EXPECT_NEAR(t.x, c.x, 1e-5);
        EXPECT_NEAR(t.y, c.y, 1e-5);
        EXPECT_NEAR(std::remainder(t.rotation - c.expected_rotation, 360.0), 0, 1e-4);
        EXPECT_NEAR(t.height, c.expected_height, 1e-5);
    }
}

}  // namespace
}  // namespace zelk
