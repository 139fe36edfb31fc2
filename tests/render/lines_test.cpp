/*
 * Checks the drawers for lines, points and polylines by the steps they leave on a recording
 * canvas. Most tests fill a record or a vertex array, call one drawer on a fresh RenderFixture and
 * compare the Move and Line steps, which path() returns in order, with expected points; Pixel and
 * Fill steps are read apart. Below the drawers, intersect_lines and build_polyline_quads are
 * tested directly, since their points explain the mitred outlines expected of wide polylines.
 * Flags are set on the fixture before the call, because they choose between outline, fill and
 * centre lines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/drawers.h"
#include "recording_canvas.h"

namespace zelk::test {
namespace {

VertexRecord vertex(float x, float y, float width = 0) {
    VertexRecord v;
    v.x = x, v.y = y, v.width = width;
    return v;
}

// The ASSERT on the size leaves just this helper, not the test that called it. A test that indexes
// the path itself therefore needs its own size check first.
void expect_path(const std::vector<Step>& path, const std::vector<PointD>& points,
                 const char* label) {
    ASSERT_EQ(path.size(), points.size()) << label;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(path[i].x, points[i].x, 1e-5) << label << " point " << i;
        EXPECT_NEAR(path[i].y, points[i].y, 1e-5) << label << " point " << i;
    }
}

TEST(DrawLine, MovesToTheStartAndDrawsToTheEnd) {
    RenderFixture f;
    LineRecord line;
    line.x1 = 1, line.y1 = 2, line.x2 = 30.5f, line.y2 = -4;
    draw_line(f.ctx, line);
    const auto path = f.recorder.path();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].op, Op::Move);
    EXPECT_EQ(path[1].op, Op::Line);
    expect_path(path, {{1, 2}, {30.5, -4}}, "line");
}

TEST(DrawPoint, OnePixelAndNoLine) {
    RenderFixture f;
    PointRecord p;
    p.x = 7, p.y = 8;
    draw_point(f.ctx, p);
    ASSERT_EQ(f.recorder.only(Op::Pixel).size(), 1u);
    EXPECT_EQ(f.recorder.only(Op::Pixel)[0].x, 7);
    EXPECT_TRUE(f.recorder.path().empty());
}

// The records must carry the name OFF: an unmatched name would fall back to row 0, which is this
// same row, and be drawn in spite of its hidden flag. Fill is on so that a stray fill would show
// as well, and the empty recorder also rules out colour and style steps.
TEST(HiddenLayer, NoDrawerDrawsAnything) {
    RenderFixture f;
    f.add_layer("OFF", 3, "", false);
    f.flags.bits = DISPLAY_FILL;
    LineRecord line;
    set_field(line.layer, "OFF");
    draw_line(f.ctx, line);
    PointRecord point;
    set_field(point.layer, "OFF");
    draw_point(f.ctx, point);
    CircleRecord circle;
    set_field(circle.layer, "OFF");
    draw_circle(f.ctx, circle);
    SolidRecord solid;
    set_field(solid.layer, "OFF");
    draw_solid(f.ctx, solid);
    const VertexRecord wide[] = {vertex(0, 0, 2), vertex(10, 0, 2)};
    draw_polyline_vertices(f.ctx, "OFF", 0, wide, 2);
    EXPECT_TRUE(f.recorder.steps.empty());
}

// The lines run through a-b and c-d and are not limited to the segments. Where they have no single
// crossing the result is b, the end of the first segment, which is the point a straight polyline
// join needs.
TEST(IntersectLines, CrossingParallelAndDegenerate) {
    struct Case {
        const char* label;
        PointF a, b, c, d, expected;
    };
    const Case cases[] = {
        {"axes cross at the origin", {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}},
        {"diagonals of a square", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
        {"parallel lines give b", {0, 1}, {10, 1}, {10, 1}, {20, 1}, {10, 1}},
        {"a segment of no length gives b", {3, 3}, {3, 3}, {0, 0}, {5, 1}, {3, 3}},
    };
    for (const Case& c : cases) {
        const PointF p = intersect_lines(c.a, c.b, c.c, c.d);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.label;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.label;
    }
}

// Corners 0 and 1 lie to the left of the direction p to q, at p and then q; corners 2 and 3 lie to
// the right, at q and then p. Each is half its own vertex's width from the centre line. For 3-4-5
// with width 10 the left offset is 5 * (-0.8, 0.6) = (-4, 3), so corner 0 is (-4, 3) and corner 1
// is (3 - 4, 4 + 3) = (-1, 7).
TEST(PolylineQuads, CornersOfOneWideSegment) {
    // Half of width 2 is 1, and at 45 degrees it splits into about 0.7071 along x and y.
    const float r = float(1 / 1.414214);
    struct Case {
        const char* label;
        VertexRecord p, q;
        PointF corners[4];
    };
    const Case cases[] = {
        {"horizontal", vertex(0, 0, 2), vertex(10, 0, 2), {{0, 1}, {10, 1}, {10, -1}, {0, -1}}},
        {"horizontal backwards", vertex(10, 0, 2), vertex(0, 0, 2),
         {{10, -1}, {0, -1}, {0, 1}, {10, 1}}},
        {"vertical widening", vertex(0, 0, 2), vertex(0, 10, 4),
         {{-1, 0}, {-2, 10}, {2, 10}, {1, 0}}},
        {"vertical downwards keeps corners 0 and 1 on its left", vertex(0, 10, 2),
         vertex(0, 0, 2), {{1, 10}, {1, 0}, {-1, 0}, {-1, 10}}},
        {"diagonal dx equal to dy", vertex(0, 0, 2), vertex(5, 5, 2),
         {{-r, r}, {5 - r, 5 + r}, {5 + r, 5 - r}, {r, -r}}},
        {"general slope 3-4-5", vertex(0, 0, 10), vertex(3, 4, 10),
         {{-4, 3}, {-1, 7}, {7, 1}, {4, -3}}},
        {"tapering to nothing", vertex(0, 0, 2), vertex(10, 0, 0),
         {{0, 1}, {10, 0}, {10, 0}, {0, -1}}},
        {"thin when both widths are 0", vertex(0, 0), vertex(4, 4), {{0, 0}, {4, 4}, {4, 4}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const VertexRecord v[] = {c.p, c.q};
        PolylineQuad quad;
        build_polyline_quads(v, 2, 0, false, &quad);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(quad.corners[k].x, c.corners[k].x, 1e-5) << c.label << " corner " << k;
            EXPECT_NEAR(quad.corners[k].y, c.corners[k].y, 1e-5) << c.label << " corner " << k;
        }
    }
}

// Each segment makes its own move, so inner vertices appear twice: 3 segments give 6 points and 3
// lines. With the closed argument 0 nothing leads back to (0, 0).
TEST(DrawPolyline, ThinChainIsItsCentreLines) {
    RenderFixture f;
    const VertexRecord v[] = {vertex(0, 0), vertex(10, 0), vertex(10, 5), vertex(0, 5)};
    draw_polyline_vertices(f.ctx, "0", 0, v, 4);
    expect_path(f.recorder.path(), {{0, 0}, {10, 0}, {10, 0}, {10, 5}, {10, 5}, {0, 5}}, "chain");
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 3u);
}

// A segment takes two vertices. The array holds one, so a count of 0 or below has to end the work
// before anything is read by it.
TEST(DrawPolyline, OneVertexOrNoneDrawsNothing) {
    for (int count : {0, 1, -5}) {
        RenderFixture f;
        const VertexRecord v[] = {vertex(3, 3, 2)};
        draw_polyline_vertices(f.ctx, "0", 1, v, count);
        EXPECT_TRUE(f.recorder.path().empty()) << count;
    }
}

// Parallel edges have no crossing, so the join falls back to the first segment's own end, (10, 1)
// and (10, -1). Each outline has five points because it returns to its corner 0.
TEST(DrawPolyline, CollinearWideSegmentsMeetWhereTheFirstEnds) {
    RenderFixture f;
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(10, 0, 2), vertex(20, 0, 2)};
    draw_polyline_vertices(f.ctx, "0", 0, v, 3);
    expect_path(f.recorder.path(),
                {{0, 1}, {10, 1}, {10, -1}, {0, -1}, {0, 1},
                 {10, 1}, {20, 1}, {20, -1}, {10, -1}, {10, 1}},
                "collinear");
    EXPECT_TRUE(f.recorder.only(Op::Fill).empty()) << "fill flag clear: outlines only";
}

// The left edges y = 1 and x = 9 cross at (9, 1), the right edges y = -1 and x = 11 at (11, -1).
// These replace corners 1 and 2 of the first quad and corners 0 and 3 of the second, so no gap or
// overlap is left at the turn.
TEST(DrawPolyline, RightAngleTurnGetsAMitre) {
    RenderFixture f;
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(10, 0, 2), vertex(10, 10, 2)};
    draw_polyline_vertices(f.ctx, "0", 0, v, 3);
    // Outer corner (11, -1), inner corner (9, 1) shared by both quads.
    expect_path(f.recorder.path(),
                {{0, 1}, {9, 1}, {11, -1}, {0, -1}, {0, 1},
                 {9, 1}, {9, 10}, {11, 10}, {11, -1}, {9, 1}},
                "mitre");
}

TEST(DrawPolyline, ClosedSquareJoinsItsLastSegmentToItsFirst) {
    RenderFixture f;
    // Four sides and the closing copy of the first vertex.
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(10, 0, 2), vertex(10, 10, 2),
                              vertex(0, 10, 2), vertex(0, 0, 2)};
    // The closed argument adds no side of its own: five vertices still give four quads. It makes
    // the last and first segments share a join.
    draw_polyline_vertices(f.ctx, "0", 1, v, 5);
    const auto moves = f.recorder.only(Op::Move);
    ASSERT_EQ(moves.size(), 4u);
    // The first quad starts at the mitre of the closing join, not beside the vertex.
    EXPECT_NEAR(moves[0].x, 1, 1e-5);
    EXPECT_NEAR(moves[0].y, 1, 1e-5);
    // A quad leaves five steps, corners 0, 1, 2, 3 and 0 again, so the fourth and third from the
    // end are corners 1 and 2.
    const auto path = f.recorder.path();
    // Last quad: corner 1 and 2 are the closing join's points (1, 1) and (-1, -1).
    const Step& last_c1 = path[path.size() - 4];
    const Step& last_c2 = path[path.size() - 3];
    EXPECT_NEAR(last_c1.x, 1, 1e-5);
    EXPECT_NEAR(last_c1.y, 1, 1e-5);
    EXPECT_NEAR(last_c2.x, -1, 1e-5);
    EXPECT_NEAR(last_c2.y, -1, 1e-5);
}

TEST(DrawPolyline, FillSeedsInsideEachWideSegment) {
    RenderFixture f;
    // Colour 4 differs from the white used without layer rows, so the fill's value below shows
    // that it came from the layer.
    f.add_layer("0", 4, "");
    f.flags.bits = DISPLAY_FILL;
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(10, 0, 2)};
    draw_polyline_vertices(f.ctx, "0", 0, v, 2);
    const auto fills = f.recorder.only(Op::Fill);
    // Quad (0,1) (10,1) (10,-1) (0,-1): midpoints (5,1) and (5,-1), a quarter of the way each.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NEAR(fills[0].x, 5, 1e-9);
    EXPECT_NEAR(fills[0].y, -0.5, 1e-9);
    EXPECT_NEAR(fills[1].x, 5, 1e-9);
    EXPECT_NEAR(fills[1].y, 0.5, 1e-9);
    EXPECT_EQ(fills[0].value, 4);
}

// Fast display overrides both the widths and the fill flag, so the steps are those of a thin
// chain.
TEST(DrawPolyline, FastFlagDrawsCentreLinesAndNoFill) {
    RenderFixture f;
    f.flags.bits = DISPLAY_FILL | DISPLAY_FAST;
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(10, 0, 2), vertex(10, 10, 4)};
    draw_polyline_vertices(f.ctx, "0", 0, v, 3);
    expect_path(f.recorder.path(), {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, "fast");
    EXPECT_TRUE(f.recorder.only(Op::Fill).empty());
}

// The count in the record exceeds its array, so it has to be cut to the 100 slots before the
// vertices are read: 100 thin vertices give 99 lines.
TEST(DrawPolyline, RecordUsesAtMostItsHundredSlots) {
    RenderFixture f;
    PolylineRecord rec;
    for (int i = 0; i < POLYLINE_SLOTS; ++i) rec.vertices[i] = vertex(float(i), 0);
    rec.vertex_count = 30000;
    draw_polyline(f.ctx, rec);
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 99u);
}

// 1e38 squared overflows a float, and comparisons with NaN are false, so lengths and slopes here
// can become infinite or NaN. The test asks that drawing ends and leaves some path, not where the
// points lie.
TEST(DrawPolyline, HugeAndNotANumberCoordinatesStillFinish) {
    RenderFixture f;
    const float inf = INFINITY, nan = NAN;
    const VertexRecord v[] = {vertex(0, 0, 2), vertex(1e38f, 1e38f, 1e38f), vertex(inf, -inf, 2),
                              vertex(nan, 0, nan), vertex(0, 0, 0)};
    draw_polyline_vertices(f.ctx, "0", 1, v, 5);
    EXPECT_FALSE(f.recorder.path().empty());
}

}  // namespace
}  // namespace zelk::test
