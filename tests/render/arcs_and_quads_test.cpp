/*
 * Checks the points and fill seeds that arcs, circles, solids and traces send to a recording
 * canvas. Each test builds its own RenderFixture, so flags, layers and recorded steps do not carry
 * over, then fills a record, calls one draw function with the fixture's context and reads the
 * steps back through path() or only(). Seeds come only with DISPLAY_FILL set and DISPLAY_FAST
 * clear, so the fill tests set the flag bits before drawing. The seed rule is also tested
 * directly, on plain pairs of points.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/drawers.h"
#include "recording_canvas.h"

namespace zelk::test {
namespace {

// This value of pi is rounded in its eighth significant figure, an error far below the tolerances
// the points are compared with.
double rad(double deg) { return deg / 180.0 * 3.1415927; }

// Seventeen points make sixteen steps, so a quarter arc moves 90 / 16 = 5.625 degrees at a time
// whatever the radius.
TEST(ArcSegments, WalksSeventeenPointsOverTheArcItself) {
    struct Case {
        const char* label;
        float a0, a1;
        double first, step;  // expected running angle at point 0 and its change per point
    };
    // With 300 to 60 the walk begins at 60 and takes sixteen steps of -7.5, ending at -60, which
    // is the same direction as 300. In the same way 150 - 120 = 30 is 390 less a full turn.
    const Case cases[] = {
        {"full circle from angle 0", 0, 360, 0, 22.5},
        {"quarter arc", 0, 90, 0, 5.625},
        {"through angle 0 is walked back from its end", 300, 60, 60, -7.5},
        {"angles past 360 after a block rotation", 390, 150, 150, -7.5},
        {"equal angles make one dot", 45, 45, 45, 0},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        draw_arc_segments(f.ctx, 2, 3, 4, c.a0, c.a1);
        const auto path = f.recorder.path();
        // A wrong size must stop the test here, because the loop below indexes the path up to 16.
        ASSERT_EQ(path.size(), 17u) << c.label;
        EXPECT_EQ(path[0].op, Op::Move) << c.label;
        EXPECT_EQ(f.recorder.only(Op::Line).size(), 16u) << c.label;
        for (int k = 0; k <= 16; ++k) {
            const double a = c.first + c.step * k;
            EXPECT_NEAR(path[k].x, 2 + 4 * std::cos(rad(a)), 1e-4) << c.label << " k=" << k;
            EXPECT_NEAR(path[k].y, 3 + 4 * std::sin(rad(a)), 1e-4) << c.label << " k=" << k;
        }
    }
}

// The centre is never set, so the expected points also rely on a new CircleRecord lying at the
// origin.
TEST(DrawCircle, UnitCircleStartsAtOneZero) {
    RenderFixture f;
    CircleRecord c;
    c.radius = 1;
    draw_circle(f.ctx, c);
    const auto path = f.recorder.path();
    ASSERT_EQ(path.size(), 17u);
    EXPECT_DOUBLE_EQ(path[0].x, 1.0);
    EXPECT_DOUBLE_EQ(path[0].y, 0.0);
    // Point 4 is a quarter of the sixteen steps, so it lies at 90 degrees. Its cosine is only
    // nearly zero, hence the tolerance, while point 0 can be compared far more tightly.
    EXPECT_NEAR(path[4].x, 0.0, 1e-6);
    EXPECT_NEAR(path[4].y, 1.0, 1e-6);
}

TEST(DrawArc, UsesCentreRadiusAndBothAngles) {
    RenderFixture f;
    ArcRecord a;
    // From centre (10, 10) with radius 5, 90 degrees gives (10, 15) and 180 degrees gives (5, 10).
    // Differing expected coordinates show up a swapped angle or axis.
    a.x = 10, a.y = 10, a.radius = 5, a.start_angle = 90, a.end_angle = 180;
    draw_arc(f.ctx, a);
    const auto path = f.recorder.path();
    ASSERT_EQ(path.size(), 17u);
    EXPECT_NEAR(path.front().x, 10, 1e-5);
    EXPECT_NEAR(path.front().y, 15, 1e-5);
    EXPECT_NEAR(path.back().x, 5, 1e-5);
    EXPECT_NEAR(path.back().y, 10, 1e-5);
}

// Corners are stored in list order and the index moves on only after y is written. Pass four;
// fields other than the corners keep their defaults.
SolidRecord solid(std::initializer_list<PointF> corners) {
    SolidRecord s;
    int i = 0;
    for (PointF p : corners) s.corners[i].x = p.x, s.corners[i++].y = p.y;
    return s;
}

TEST(DrawSolid, OutlineRunsOneTwoFourThree) {
    RenderFixture f;
    draw_solid(f.ctx, solid({{0, 0}, {10, 0}, {0, 10}, {10, 10}}));
    const auto path = f.recorder.path();
    // Corners 3 and 4 are visited in swapped order: the input lists the square row by row, so
    // joining it as 1-2-3-4 would cross itself. The fifth point closes the outline.
    const PointD expected[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    ASSERT_EQ(path.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(path[i].x, expected[i].x) << i;
        EXPECT_EQ(path[i].y, expected[i].y) << i;
    }
    EXPECT_TRUE(f.recorder.only(Op::Fill).empty()) << "fill flag clear";
}

TEST(DrawSolid, FillSeeds) {
    struct Case {
        const char* label;
        SolidRecord s;
        std::vector<PointD> seeds;
    };
    // For the square, the middle of 3-4 is (5, 10) and of 1-2 is (5, 0), so a quarter of the way
    // from each end gives y 7.5 and 2.5. When corner 3 equals corner 1, the middle of 3-4 is (5,
    // 5) and the single seed is at 5 - 5 / 4 = 3.75.
    const Case cases[] = {
        {"square: two seeds a quarter of the way along the vertical", solid({{0, 0}, {10, 0}, {0, 10}, {10, 10}}),
         {{5, 7.5}, {5, 2.5}}},
        // Corner 4 equal to corner 3: m34 at corner 3 (0, 10), m12 at (5, 0).
        {"triangle: thirds of the way from corner 3 to the middle of 1-2",
         solid({{0, 0}, {10, 0}, {0, 10}, {0, 10}}), {{5.0 / 3, 20.0 / 3}, {10.0 / 3, 10.0 / 3}}},
        {"corner 3 equal to corner 1: one seed from m34", solid({{0, 0}, {10, 0}, {0, 0}, {10, 10}}),
         {{5, 3.75}}},
        {"corner 4 equal to corner 2: one seed from m12", solid({{0, 0}, {10, 0}, {0, 10}, {10, 0}}),
         {{5, 1.25}}},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        // The layer's colour 6 is the value each fill must carry.
        f.add_layer("0", 6, "");
        f.flags.bits = DISPLAY_FILL;
        draw_solid(f.ctx, c.s);
        const auto fills = f.recorder.only(Op::Fill);
        ASSERT_EQ(fills.size(), c.seeds.size()) << c.label;
        for (std::size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].value, 6) << c.label;
            // Sloped seeds follow a single-precision slope and intercept.
            EXPECT_NEAR(fills[i].x, c.seeds[i].x, 1e-4) << c.label << " seed " << i;
            EXPECT_NEAR(fills[i].y, c.seeds[i].y, 1e-4) << c.label << " seed " << i;
        }
    }
}

TEST(FillSeedPoint, QuarterWhenVerticalThirdOtherwise) {
    struct Case {
        PointD p, q, seed;
    };
    // The seed is measured from the first point, so order matters: (5, 10) to (5, 0) gives 10 - 10
    // / 4 = 7.5, where the reverse would give 2.5. The sloped pair (6, 0), (0, 3) gives 6 - 6 / 3
    // = 4 and 3 / 3 = 1.
    const Case cases[] = {
        {{5, 10}, {5, 0}, {5, 7.5}},
        {{0, 2}, {9, 2}, {3, 2}},
        {{0, 0}, {3, 6}, {1, 2}},
        {{6, 0}, {0, 3}, {4, 1}},
    };
    for (const Case& c : cases) {
        const PointD s = fill_seed_point(c.p, c.q);
        EXPECT_NEAR(s.x, c.seed.x, 1e-5);
        EXPECT_NEAR(s.y, c.seed.y, 1e-5);
    }
}

TEST(DrawTrace, OutlinedAndFilledFromTheMiddleOfCornersOneAndFour) {
    RenderFixture f;
    f.add_layer("0", 2, "");
    f.flags.bits = DISPLAY_FILL;
    TraceRecord t;
    // Corners one and four are (0, 0) and (8, 4), whose middle (4, 2) is the one seed expected.
    const PointF c[] = {{0, 0}, {8, 0}, {0, 4}, {8, 4}};
    for (int i = 0; i < 4; ++i) t.corners[i].x = c[i].x, t.corners[i].y = c[i].y;
    draw_trace(f.ctx, t);
    EXPECT_EQ(f.recorder.path().size(), 5u);
    const auto fills = f.recorder.only(Op::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x, 4);
    EXPECT_EQ(fills[0].y, 2);
    EXPECT_EQ(fills[0].value, 2);
}

TEST(Fills, FastFlagOutlinesOnly) {
    RenderFixture f;
    // DISPLAY_FAST wins when both bits are set.
    f.flags.bits = DISPLAY_FILL | DISPLAY_FAST;
    draw_solid(f.ctx, solid({{0, 0}, {10, 0}, {0, 10}, {10, 10}}));
    TraceRecord t;
    t.corners[1].x = 5, t.corners[3].x = 5, t.corners[3].y = 5;
    draw_trace(f.ctx, t);
    EXPECT_TRUE(f.recorder.only(Op::Fill).empty());
    // Four sides for the solid and four for the trace, so skipping the fill must not drop an
    // outline.
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 8u);
}

}  // namespace
}  // namespace zelk::test
