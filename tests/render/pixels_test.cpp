// A few checks on the real software display: what a person would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/drawers.h"
#include "render/layers.h"
#include "render/pass.h"
#include "support/record_files.h"
#include "recording_canvas.h"
#include "render/view_setup.h"

namespace zelk::test {
namespace {

// The fixture's context, drawing on the display; a batch set-up maps world (0,0)-(64,48)
// one unit to ten pixels, y upwards.
struct PixelFixture : RenderFixture {
    PixelFixture() {
        ctx.canvas = &ctx.display_canvas;
        setup_batch_view(ctx, {0, 0, 64, 48});
    }
    int at(double wx, double wy) {
        int px, py;
        world_to_pixel(display, wx, wy, px, py);
        return get_pixel(display, px, py);
    }
};

// A trace or solid record with these four corners, in DXF order.
template <class Record>
Record quad_record(const PointF (&corners)[4]) {
    Record r;
    for (int i = 0; i < 4; ++i) r.corners[i].x = corners[i].x, r.corners[i].y = corners[i].y;
    return r;
}

TEST(Pixels, LineInItsLayerColourAndDashesWhereTheLayerAsks) {
    PixelFixture f;
    f.add_layer("WALLS", 12, "");
    f.add_layer("HIDDEN", 9, "DASHED");
    LineRecord solid;
    solid.x1 = 1, solid.y1 = 10, solid.x2 = 60, solid.y2 = 10;
    set_field(solid.layer, "WALLS");
    draw_line(f.ctx, solid);
    LineRecord dashed = solid;
    dashed.y1 = dashed.y2 = 20;
    set_field(dashed.layer, "HIDDEN");
    draw_line(f.ctx, dashed);

    int px, py;
    world_to_pixel(f.display, 1, 10, px, py);
    for (int x = px; x < px + 300; ++x) ASSERT_EQ(get_pixel(f.display, x, py), 12) << x;
    world_to_pixel(f.display, 1, 20, px, py);
    int on = 0, off = 0;
    for (int x = px; x < px + 320; ++x) (get_pixel(f.display, x, py) == 9 ? on : off)++;
    EXPECT_EQ(on, 160) << "0xF00F: half of every 16 pixels drawn";
    EXPECT_EQ(off, 160);
}

// Fills stop only at pixels of the entity's colour, so a shape about to be filled is
// outlined unbroken even on a dashed layer: its fill stays inside instead of running out
// through the gaps over the screen. Without a fill, or in fast display, the outline keeps
// the layer's dashes.
TEST(Pixels, FilledShapesOnADashedLayerStayInsideTheirOutline) {
    enum class Shape { Solid, Trace, WidePolyline };
    struct Case {
        const char* label;
        Shape shape;
        std::uint8_t bits;
        bool filled, dashed_edge;
    };
    const Case cases[] = {
        {"solid, fill on", Shape::Solid, DISPLAY_FILL, true, false},
        {"trace, fill on", Shape::Trace, DISPLAY_FILL, true, false},
        {"wide polyline, fill on", Shape::WidePolyline, DISPLAY_FILL, true, false},
        {"solid, fill off", Shape::Solid, 0, false, true},
        {"trace, fill off", Shape::Trace, 0, false, true},
        {"wide polyline, fill off", Shape::WidePolyline, 0, false, true},
        {"solid, fast", Shape::Solid, DISPLAY_FILL | DISPLAY_FAST, false, true},
        {"trace, fast", Shape::Trace, DISPLAY_FILL | DISPLAY_FAST, false, true},
    };
    for (const Case& c : cases) {
        PixelFixture f;
        f.add_layer("0", 5, "DASHED");
        f.flags.bits = c.bits;
        // The square (10,10)-(30,30) every time; its west edge runs along x = 10.
        const PointF corners[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
        if (c.shape == Shape::Trace) {
            draw_trace(f.ctx, quad_record<TraceRecord>(corners));
        } else if (c.shape == Shape::Solid) {
            draw_solid(f.ctx, quad_record<SolidRecord>(corners));
        } else {
            // 20 wide from (20,10) to (20,30): the same square.
            const VertexRecord v[] = {{20, 20, 10, 0, 0}, {20, 20, 30, 0, 0}};
            draw_polyline_vertices(f.ctx, "0", 0, v, 2);
        }
        EXPECT_EQ(f.at(20, 20), c.filled ? 5 : 0) << c.label;
        EXPECT_EQ(f.at(40, 20), 0) << c.label << ": the fill ran out through the dashes";
        EXPECT_EQ(f.at(5, 40), 0) << c.label;
        int px, py, lit = 0;
        world_to_pixel(f.display, 10, 20, px, py);
        for (int y = py - 80; y < py + 80; ++y) lit += get_pixel(f.display, px, y) == 5;
        if (c.dashed_edge)
            EXPECT_LT(lit, 160) << c.label << ": the outline lost its dashes";
        else
            EXPECT_EQ(lit, 160) << c.label;
        // What comes after the shape is drawn in the layer's dashes again.
        EXPECT_EQ(f.display.line_style, MASK_DASHED) << c.label;
    }
}

// A solid thinner than a pixel, seen at the limits of a large plan, has its fill seed beside
// its outline rather than inside it: the fill stays within the shape's box instead of
// painting the screen around it. A solid of some size fills as always.
TEST(Pixels, FillOfAShapeThinnerThanAPixelStaysOffTheScreenAroundIt) {
    struct Case {
        const char* label;
        float thickness;  // in drawing units; 10 pixels to the unit
        bool inside_filled;
    };
    const Case cases[] = {{"sliver", 0.01f, false}, {"bar", 3.0f, true}};
    for (const Case& c : cases) {
        PixelFixture f;
        f.add_layer("0", 5, "");
        f.flags.bits = DISPLAY_FILL;
        // A slope whose rounding puts the sliver's seed just beside its two edges.
        const PointF corners[] = {{10.37f, 10}, {40.37f, 33}, {10.37f, 10 + c.thickness}, {40.37f, 33 + c.thickness}};
        draw_solid(f.ctx, quad_record<SolidRecord>(corners));
        EXPECT_EQ(f.at(50, 40), 0) << c.label << ": the fill ran out over the screen";
        EXPECT_EQ(f.at(5, 5), 0) << c.label;
        if (c.inside_filled) {
            EXPECT_EQ(f.at(25.37, 21.5 + c.thickness / 2), 5) << c.label;
        }
    }
}

// Zoomed in, a shape's fill seeds can lie beyond the view while the shape crosses it: the
// part that shows is filled all the same. A shape wholly beyond the view draws nothing.
TEST(Pixels, ShapesWhoseSeedsLieBeyondTheViewAreFilledWhereTheyShow) {
    enum class Shape { Solid, Trace, WidePolyline };
    struct Case {
        const char* label;
        Shape shape;
        float x1, x2;  // the bar from y 10 to 30, from x1 to x2; the view is x 0 to 64
        bool shows;
    };
    const Case cases[] = {
        {"solid running in from the left", Shape::Solid, -200, 30, true},
        {"trace running in from the left", Shape::Trace, -200, 30, true},
        {"wide polyline segment running in from the left", Shape::WidePolyline, -200, 30, true},
        {"solid across the whole view", Shape::Solid, -500, 100, true},
        {"wide polyline segment running out to the right", Shape::WidePolyline, 30, 400, true},
        {"solid wholly beyond the view", Shape::Solid, -200, -20, false},
        {"wide polyline segment wholly beyond the view", Shape::WidePolyline, 80, 400, false},
    };
    for (const Case& c : cases) {
        PixelFixture f;
        f.add_layer("0", 5, "");
        f.flags.bits = DISPLAY_FILL;
        const PointF corners[] = {{c.x1, 10}, {c.x2, 10}, {c.x1, 30}, {c.x2, 30}};
        if (c.shape == Shape::Trace) {
            draw_trace(f.ctx, quad_record<TraceRecord>(corners));
        } else if (c.shape == Shape::Solid) {
            draw_solid(f.ctx, quad_record<SolidRecord>(corners));
        } else {
            const VertexRecord v[] = {{20, c.x1, 20, 0, 0}, {20, c.x2, 20, 0, 0}};
            draw_polyline_vertices(f.ctx, "0", 0, v, 2);
        }
        int lit = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) lit += screen_pixel(f.display, x, y) == 5;
        if (!c.shows) {
            EXPECT_EQ(lit, 0) << c.label;
            continue;
        }
        const float in_x = (std::max(c.x1, 0.0f) + std::min(c.x2, 64.0f)) / 2;
        for (float y : {12.0f, 20.0f, 28.0f}) EXPECT_EQ(f.at(in_x, y), 5) << c.label << " at " << in_x << "," << y;
        EXPECT_EQ(f.at(in_x, 35), 0) << c.label;
        EXPECT_EQ(f.at(in_x, 5), 0) << c.label;
    }
}

TEST(Pixels, WidePolylineOnADashedLayerFillsInsideAndKeepsDashesOnItsThinSegments) {
    PixelFixture f;
    f.add_layer("0", 3, "DASHED");
    f.flags.bits = DISPLAY_FILL;
    // Wide from (5,5) to (40,5), then thin up to (40,40).
    const VertexRecord v[] = {{2, 5, 5, 0, 0}, {0, 40, 5, 0, 0}, {0, 40, 40, 0, 0}};
    draw_polyline_vertices(f.ctx, "0", 0, v, 3);
    EXPECT_EQ(f.at(20, 5), 3);
    EXPECT_EQ(f.at(20, 20), 0) << "the fill ran out through the dashes";
    int px, py, lit = 0;
    world_to_pixel(f.display, 40, 20, px, py);
    for (int y = py - 40; y < py + 40; ++y) lit += get_pixel(f.display, px, y) == 3;
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, 80) << "the thin segment lost its dashes";
}

TEST(Pixels, SolidIsFilledOnlyWithFillOn) {
    for (bool fill : {false, true}) {
        PixelFixture f;
        f.add_layer("0", 5, "");
        f.flags.bits = fill ? DISPLAY_FILL : 0;
        const PointF c[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
        draw_solid(f.ctx, quad_record<SolidRecord>(c));
        EXPECT_EQ(f.at(10, 20), 5) << "outline";
        EXPECT_EQ(f.at(20, 20), fill ? 5 : 0);
        EXPECT_EQ(f.at(12, 28), fill ? 5 : 0);
        EXPECT_EQ(f.at(40, 20), 0) << "outside stays background";
    }
}

TEST(Pixels, WidePolylineFilledAlongItsLength) {
    PixelFixture f;
    f.add_layer("0", 3, "");
    f.flags.bits = DISPLAY_FILL;
    const VertexRecord v[] = {{2, 5, 5, 0, 0}, {2, 40, 5, 0, 0}, {2, 40, 40, 0, 0}};
    draw_polyline_vertices(f.ctx, "0", 0, v, 3);
    for (auto [x, y] : {std::pair{10.0, 5.0}, {30.0, 5.6}, {40.5, 4.5}, {40.0, 20.0}, {39.3, 35.0}})
        EXPECT_EQ(f.at(x, y), 3) << x << "," << y;
    EXPECT_EQ(f.at(20, 20), 0);
}

TEST(Pixels, HugeInfiniteAndNotANumberCoordinatesFinish) {
    ScratchDirectory dir;
    PixelFixture f;
    f.add_layer("0", 14, "");
    f.flags.bits = DISPLAY_FILL;
    const float inf = INFINITY, nan = NAN;
    RecordBytes r;
    r.line(-1e15f, 24, 1e15f, 24).line(-1e38f, 30, 1e38f, 30).line(0, 0, inf, inf).line(nan, 1, 2, nan).point(inf, 0);
    CircleRecord c;
    c.x = 32, c.y = 24, c.radius = 3e38f;
    r.add(RecordKind::Circle, c, kCircleRecordSize);
    SolidRecord s;
    s.corners[1].x = 1e38f, s.corners[2].y = -inf, s.corners[3].x = nan;
    r.add(RecordKind::Solid, s, kSolidRecordSize);
    r.polyline({{5, 0, 0, 0, 0}, {5, 1e38f, 1e38f, 0, 0}, {nan, 3, 3, 0, 0}}, 1);
    r.insert("BIG", 1e38f, 0, 1e38f, 1e38f, 45).end_of_file();
    RecordBytes big;
    big.line(0, 0, 1e38f, 1).end_block();
    write_file("BIG.blx", big.bytes);
    OpenRecordFile file(r.bytes);
    draw_record_file(f.ctx, file.file, {0, 0, 64, 48}, BATCH_VIEW);
    // The line across the whole world still shows its visible part, on the screen's middle row
    // give or take the rounding of a half pixel.
    int px, py, lit = 0;
    world_to_pixel(f.display, 32, 24, px, py);
    for (int y = py - 1; y <= py + 1; ++y) lit += get_pixel(f.display, px, y) == 14;
    EXPECT_GE(lit, 1);
}


TEST(Pixels, JunkRecordFilesFinish) {
    // Deterministic noise as "out.rdx" and as a block file that the noise may name.
    ScratchDirectory dir;
    link_fonts(dir);
    std::uint32_t state = 20261220;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint8_t> noise(4096 + round * 997);
        for (auto& b : noise) b = next();
        // Now and then an INSERT of block "J" with plain numbers, so block files get opened.
        RecordBytes r;
        r.bytes = noise;
        r.insert("J", 1, 1, 2, 2, 30);
        r.bytes.insert(r.bytes.end(), noise.begin(), noise.begin() + 500);
        write_file("J.blx", r.bytes);  // the block inserts itself too
        PixelFixture f;
        f.add_layer("0", 3, "DASHED");
        f.flags.bits = DISPLAY_FILL;
        OpenRecordFile file(r.bytes);
        draw_record_file(f.ctx, file.file, {0, 0, 64, 48}, BATCH_VIEW);
        EXPECT_TRUE(f.ctx.open_blocks.empty());
    }
}

}  // namespace
}  // namespace zelk::test
