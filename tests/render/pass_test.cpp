#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <string>

#include "core/interrupt.h"
#include "render/insert_transform.h"
#include "render/pass.h"
#include "text/text.h"
#include "support/record_files.h"
#include "recording_canvas.h"

namespace zelk::test {
namespace {

constexpr ViewWindow kWindow{0, 0, 100, 100};

void run_pass(RenderFixture& f, const RecordBytes& records, PassKind batch = BATCH_VIEW) {
    OpenRecordFile file(records.bytes);
    draw_record_file(f.ctx, file.file, kWindow, batch);
}

VertexRecord vertex(float x, float y, float width = 0) {
    VertexRecord v;
    v.x = x, v.y = y, v.width = width;
    return v;
}

TEST(DrawRecordFile, DrawsUpToTheEndRecordSkippingStrayBytes) {
    RenderFixture f;
    RecordBytes r;
    r.line(0, 0, 1, 1).byte(11).byte(12).byte(0).byte(200).point(5, 6).end_of_file().line(9, 9, 9, 9);
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 1u);
    ASSERT_EQ(f.recorder.only(Op::Pixel).size(), 1u);
    EXPECT_EQ(f.recorder.only(Op::Pixel)[0].x, 5);
}

TEST(DrawRecordFile, EndsAtTheEndOfAFileCutShort) {
    struct Case {
        const char* label;
        std::size_t cut;  // bytes dropped from the end
        std::size_t lines;
    };
    // Two lines then the end record: 57 + 57 + 1 bytes.
    const Case cases[] = {{"no end record", 1, 2}, {"second line cut in half", 30, 1},
                          {"only its kind byte left", 57, 1}};
    for (const Case& c : cases) {
        RenderFixture f;
        RecordBytes r;
        r.line(0, 0, 1, 1).line(2, 2, 3, 3).end_of_file();
        r.bytes.resize(r.bytes.size() - c.cut);
        run_pass(f, r);
        EXPECT_EQ(f.recorder.only(Op::Line).size(), c.lines) << c.label;
    }
}

TEST(DrawRecordFile, ASignalEndsThePassAtTheNextRecord) {
    for (const PassKind batch : {BATCH_VIEW, INTERACTIVE_VIEW}) {
        RenderFixture f;
        RecordBytes r;
        r.line(0, 0, 1, 1).line(2, 2, 3, 3).end_of_file();
        pending_signal = SIGINT;
        int code = -1;
        try {
            run_pass(f, r, batch);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        pending_signal = 0;
        const char* kind = batch == BATCH_VIEW ? "batch" : "interactive";
        EXPECT_EQ(code, 128 + SIGINT) << kind;
        EXPECT_TRUE(f.recorder.only(Op::Line).empty()) << kind;
    }
}

TEST(DrawRecordFile, EmptyDrawingStillSetsUpTheView) {
    RenderFixture f;
    RecordBytes r;
    r.end_of_file();
    run_pass(f, r);
    EXPECT_TRUE(f.recorder.steps.empty());
    EXPECT_EQ(f.view.drawing_area.x2, 639);
    EXPECT_FLOAT_EQ(f.view.fitted_window.x_min, -100.0f / 6);
}

// The viewer's redraw puts the arrow back afterwards (tests/viewer).
TEST(DrawRecordFile, PointerHiddenInBatchAndShownInAnInteractivePass) {
    {
        RenderFixture f;
        mouse_show(f.mouse);
        RecordBytes r;
        r.line(0, 0, 1, 1).end_of_file();
        run_pass(f, r, BATCH_VIEW);
        EXPECT_FALSE(mouse_visible(f.mouse));
    }
    {
        RenderFixture f;
        mouse_show(f.mouse);
        RecordBytes r;
        r.line(0, 0, 1, 1).end_of_file();
        run_pass(f, r, INTERACTIVE_VIEW);
        EXPECT_TRUE(mouse_visible(f.mouse));
    }
}

TEST(DrawRecordFile, ClosedPolylineOfAHundredVerticesKeepsItsClosingVertex) {
    RenderFixture f;
    f.add_layer("RING", 9, "DOT");
    std::vector<VertexRecord> ring;
    for (int i = 0; i < 100; ++i) {
        const double a = i * 2 * 3.14159265 / 100;
        ring.push_back(vertex(float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))));
    }
    ring.push_back(ring.front());
    RecordBytes r;
    r.polyline(ring, 1, "RING").line(1, 2, 3, 4).end_of_file();
    run_pass(f, r);
    const auto lines = f.recorder.only(Op::Line);
    ASSERT_EQ(lines.size(), 101u) << "100 sides, then the line after the polyline";
    EXPECT_NEAR(lines[99].x, 90, 1e-4) << "the last side runs back to the first vertex";
    EXPECT_NEAR(lines[99].y, 50, 1e-4);
    EXPECT_EQ(lines[100].x, 3);
    // The layer after the slots was not overwritten: the polyline took its layer's style.
    EXPECT_EQ(f.recorder.only(Op::Colour).at(0).value, 9);
    EXPECT_EQ(f.recorder.only(Op::Style).at(0).value, 0x1111);
}

// The pass reads the polyline's flags from its own place in the record bytes: the closed bit
// is what makes the last segment of a closed wide polyline meet the first in a mitre. The
// reserved field beside it is 0 here, so reading the flags from there would lose the join.
TEST(DrawRecordFile, ClosedWidePolylineThroughTheRecordBytesKeepsItsClosingJoin) {
    struct Case {
        const char* label;
        std::int16_t flags;
        PointF first_move;  // the first quad's corner 0: the inner mitre, or its own corner
        PointF outer;       // its corner 3
        PointF last_end;    // the last quad's corner 1: the same mitre when closed
    };
    const Case cases[] = {{"closed", 1, {11, 11}, {9, 9}, {11, 11}}, {"open", 0, {10, 11}, {10, 9}, {11, 10}}};
    for (const Case& c : cases) {
        RenderFixture f;
        const std::vector<VertexRecord> square = {vertex(10, 10, 2), vertex(30, 10, 2), vertex(30, 30, 2),
                                                  vertex(10, 30, 2), vertex(10, 10, 2)};
        RecordBytes r;
        r.polyline(square, c.flags).end_of_file();
        ASSERT_EQ(r.bytes[1 + POLYLINE_SLOTS * kVertexRecordSize + 32 + 2], 0) << "reserved field";
        run_pass(f, r);
        const auto path = f.recorder.path();
        ASSERT_EQ(path.size(), 4u * 5u) << c.label << ": four outlined quads";
        EXPECT_EQ(path[0].op, Op::Move);
        EXPECT_FLOAT_EQ(float(path[0].x), c.first_move.x) << c.label;
        EXPECT_FLOAT_EQ(float(path[0].y), c.first_move.y) << c.label;
        EXPECT_FLOAT_EQ(float(path[3].x), c.outer.x) << c.label;
        EXPECT_FLOAT_EQ(float(path[3].y), c.outer.y) << c.label;
        EXPECT_FLOAT_EQ(float(path[15 + 1].x), c.last_end.x) << c.label;
        EXPECT_FLOAT_EQ(float(path[15 + 1].y), c.last_end.y) << c.label;
    }
}

TEST(DrawRecordFile, VertexCountsBeyondTheSlotsAreReadPastAndNegativeOnesReadNothing) {
    RenderFixture f;
    std::vector<VertexRecord> many;
    for (int i = 0; i < 150; ++i) many.push_back(vertex(float(i), 0));
    RecordBytes r;
    r.polyline(many, 0).line(7, 7, 8, 8);
    r.polyline({}, 0, "0", -3).line(9, 9, 10, 10).end_of_file();
    run_pass(f, r);
    const auto lines = f.recorder.only(Op::Line);
    ASSERT_EQ(lines.size(), 100u + 2u) << "101 vertices kept, then both lines";
    EXPECT_EQ(lines[100].x, 8);
    EXPECT_EQ(lines[101].x, 10);
}

TEST(DrawRecordFile, PolylineCutInsideItsVerticesDrawsNothingOfIt) {
    RenderFixture f;
    RecordBytes r;
    r.line(0, 0, 1, 1).polyline({vertex(0, 0), vertex(5, 5), vertex(9, 0)}, 0);
    r.bytes.resize(r.bytes.size() - 5);
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 1u);
}

TEST(DrawRecordFile, HiddenLayersDrawNothingAnywhere) {
    ScratchDirectory dir;
    RecordBytes block;
    block.line(0, 0, 1, 1, "OFF").point(1, 1, "ON").end_block();
    write_file("B.blx", block.bytes);
    RenderFixture f;
    f.add_layer("ON", 2, "");
    f.add_layer("OFF", 3, "", false);
    RecordBytes r;
    r.line(0, 0, 5, 5, "OFF").insert("B", 10, 10).end_of_file();
    run_pass(f, r);
    EXPECT_TRUE(f.recorder.only(Op::Line).empty());
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 1u);
}

TEST(InsertTransform, ScaleThenRotateThenMove) {
    struct Case {
        const char* label;
        float x, y, ix, iy, xs, ys, rotation, ex, ey;
    };
    const Case cases[] = {
        {"identity", 3, 4, 0, 0, 1, 1, 0, 3, 4},
        {"move only", 3, 4, 10, 20, 1, 1, 0, 13, 24},
        {"unequal scales", 3, 4, 0, 0, 2, 3, 0, 6, 12},
        {"quarter turn of (1, 0)", 1, 0, 5, 5, 1, 1, 90, 5, 6},
        {"scaled before turned", 1, 1, 0, 0, 2, 1, 90, -1, 2},
        {"half turn", 1, 2, 0, 0, 1, 1, 180, -1, -2},
    };
    for (const Case& c : cases) {
        InsertRecord ins;
        ins.x = c.ix, ins.y = c.iy, ins.x_scale = c.xs, ins.y_scale = c.ys, ins.rotation = c.rotation;
        float x = c.x, y = c.y;
        InsertTransform(ins).apply(x, y);
        EXPECT_NEAR(x, c.ex, 1e-5) << c.label;
        EXPECT_NEAR(y, c.ey, 1e-5) << c.label;
    }
}

TEST(DrawInsert, EveryKindIsCarriedByTheBlockTransform) {
    ScratchDirectory dir;
    RecordBytes block;
    CircleRecord circle;
    circle.x = 1, circle.radius = 1;
    ArcRecord arc;
    arc.radius = 1, arc.start_angle = 0, arc.end_angle = 45;
    TextRecord text;
    set_field(text.text, "DOOR");
    text.x = 1, text.height = 2, text.rotation = 10;
    SolidRecord solid;
    solid.corners[1].x = 1;
    block.line(0, 0, 1, 0).point(1, 0);
    block.add(RecordKind::Circle, circle, kCircleRecordSize);
    block.add(RecordKind::Arc, arc, kArcRecordSize);
    block.add(RecordKind::Text, text, kTextRecordSize);
    block.add(RecordKind::Solid, solid, kSolidRecordSize);
    block.polyline({vertex(0, 0, 1), vertex(1, 0, 1)}, 0);
    block.end_block();
    write_file("PART.blx", block.bytes);

    RenderFixture f;
    RecordBytes r;
    r.insert("PART", 100, 50, 2, 3, 90).end_of_file();
    run_pass(f, r);

    auto path = f.recorder.path();
    ASSERT_GE(path.size(), 2u + 17 + 17 + 5 + 5);
    // Line (0,0)-(1,0): x scaled by 2, then turned a quarter: (100, 50)-(100, 52).
    EXPECT_NEAR(path[0].x, 100, 1e-4);
    EXPECT_NEAR(path[0].y, 50, 1e-4);
    EXPECT_NEAR(path[1].x, 100, 1e-4);
    EXPECT_NEAR(path[1].y, 52, 1e-4);
    const auto pixels = f.recorder.only(Op::Pixel);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_NEAR(pixels[0].x, 100, 1e-4);
    EXPECT_NEAR(pixels[0].y, 52, 1e-4);
    // Circle at (1, 0) of radius 1 under unequal scales: an ellipse, 4 units across along the
    // block's x axis (now up) and 6 along its y axis (now to the left). Its walk starts at
    // angle 0, the block's (2, 0): (100, 54); a quarter round (1, 1): (97, 52); half way round
    // the block's origin: (100, 50).
    EXPECT_NEAR(path[2].x, 100, 1e-4);
    EXPECT_NEAR(path[2].y, 54, 1e-4);
    EXPECT_NEAR(path[2 + 4].x, 97, 1e-4);
    EXPECT_NEAR(path[2 + 4].y, 52, 1e-4);
    EXPECT_NEAR(path[2 + 8].x, 100, 1e-4);
    EXPECT_NEAR(path[2 + 8].y, 50, 1e-4);
    // Arc 0-45 of radius 1 about the origin: from (1, 0) -> (100, 52) to the block's
    // (cos 45, sin 45), scaled to (2 cos 45, 3 sin 45) and turned a quarter.
    EXPECT_NEAR(path[19].x, 100, 1e-4);
    EXPECT_NEAR(path[19].y, 52, 1e-4);
    EXPECT_NEAR(path[35].x, 100 - 3 * std::sin(3.14159265 / 4), 1e-4);
    EXPECT_NEAR(path[35].y, 50 + 2 * std::cos(3.14159265 / 4), 1e-4);
    // Text: point carried, height by the y scale, its direction (cos 10, sin 10) scaled and
    // turned with the block.
    const auto texts = f.recorder.only(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts[0].text.x, 100, 1e-4);
    EXPECT_NEAR(texts[0].text.y, 52, 1e-4);
    EXPECT_FLOAT_EQ(texts[0].text.height, 6);
    const double ten = 10 * 3.14159265 / 180;
    EXPECT_NEAR(texts[0].text.rotation, 90 + std::atan2(3 * std::sin(ten), 2 * std::cos(ten)) * 180 / 3.14159265, 1e-3);
    EXPECT_EQ(field_string(texts[0].text.text), "DOOR");
    // Solid corners (0,0), (1,0) -> (100,50), (100,52).
    EXPECT_NEAR(path[36].x, 100, 1e-4);
    EXPECT_NEAR(path[37].y, 52, 1e-4);
    // Polyline width 1 doubled: a vertical segment of width 2 after the turn, (100,50)-(100,52),
    // so its corners lie 1 unit either side.
    EXPECT_NEAR(std::fabs(path[41].x - 100), 1, 1e-4);
    EXPECT_NEAR(path[41].y, 50, 1e-4);
}

TEST(DrawInsert, NestedInsertComposesScalesAndRotations) {
    ScratchDirectory dir;
    RecordBytes outer, inner;
    outer.insert("INNER", 1, 0, 1, 1, 30).end_block();
    inner.point(1, 0).end_block();
    write_file("OUTER.blx", outer.bytes);
    write_file("INNER.blx", inner.bytes);
    RenderFixture f;
    RecordBytes r;
    r.insert("OUTER", 10, 10, 2, 2, 90).end_of_file();
    run_pass(f, r);
    // Nested point (1, 0) of OUTER -> (10, 12). INNER's scale becomes 2, its rotation 30
    // turns with OUTER's 90: (1, 0) -> (2 cos 120, 2 sin 120) + (10, 12).
    const auto pixels = f.recorder.only(Op::Pixel);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_NEAR(pixels[0].x, 10 + 2 * std::cos(3.14159265 * 2 / 3), 1e-4);
    EXPECT_NEAR(pixels[0].y, 12 + 2 * std::sin(3.14159265 * 2 / 3), 1e-4);
}

TEST(DrawInsert, BlocksSharingTheirFirstEightCharactersAreTwoBlocks) {
    ScratchDirectory dir;
    RecordBytes left, right;
    left.point(0, 0).end_block();
    right.point(0, 0).point(1, 1).end_block();
    write_file(block_file_name("STAIRCASE_LEFT"), left.bytes);
    write_file(block_file_name("STAIRCASE_RIGHT"), right.bytes);
    write_file(block_file_name("*U 1"), right.bytes);
    RenderFixture f;
    RecordBytes r;
    r.insert("STAIRCASE_LEFT", 1, 1).insert("STAIRCASE_RIGHT", 2, 2).insert("*U 1", 5, 5).end_of_file();
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 5u) << "one point of the left, two of the right and of *U 1";
}

TEST(DrawInsert, MissingBlockFilesArePassedOver) {
    ScratchDirectory dir;
    RenderFixture f;
    RecordBytes r;
    r.insert("NOWHERE", 0, 0).line(1, 1, 2, 2).end_of_file();
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Line).size(), 1u);
}

TEST(DrawBlockFile, EndsAtItsEndRecordOrTheEndOfTheFileAndSkipsTen) {
    ScratchDirectory dir;
    RecordBytes ten, unended, cut;
    ten.point(1, 1).end_of_file().point(2, 2).end_block().point(3, 3);
    unended.point(4, 4);
    cut.point(5, 5).line(0, 0, 1, 1);
    cut.bytes.resize(cut.bytes.size() - 10);
    write_file("TEN.blx", ten.bytes);
    write_file("UNENDED.blx", unended.bytes);
    write_file("CUT.blx", cut.bytes);
    RenderFixture f;
    RecordBytes r;
    r.insert("TEN", 0, 0).insert("UNENDED", 0, 0).insert("CUT", 0, 0).point(6, 6).end_of_file();
    run_pass(f, r);
    std::vector<double> xs;
    for (const Step& s : f.recorder.only(Op::Pixel)) xs.push_back(s.x);
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 4, 5, 6}));
    EXPECT_TRUE(f.recorder.only(Op::Line).empty());
}

TEST(DrawInsert, BlocksThatInsertThemselvesAreCut) {
    ScratchDirectory dir;
    RecordBytes self, a, b;
    self.point(1, 0).insert("SELF", 0, 0).insert("SELF", 0, 0).point(2, 0).end_block();
    a.point(3, 0).insert("B", 0, 0).end_block();
    b.point(4, 0).insert("A", 0, 0).end_block();
    write_file("SELF.blx", self.bytes);
    write_file("A.blx", a.bytes);
    write_file("B.blx", b.bytes);
    RenderFixture f;
    RecordBytes r;
    r.insert("SELF", 0, 0).insert("A", 0, 0).point(5, 0).end_of_file();
    run_pass(f, r);
    std::vector<double> xs;
    for (const Step& s : f.recorder.only(Op::Pixel)) xs.push_back(s.x);
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(f.ctx.open_blocks.empty()) << "every block file closed again";
}

TEST(DrawInsert, ChainsDeeperThanTheLimitStopThere) {
    ScratchDirectory dir;
    const int chain = MAX_INSERT_DEPTH + 5;
    for (int i = 0; i < chain; ++i) {
        RecordBytes b;
        b.point(float(i), 0).insert(("L" + std::to_string(i + 1)).c_str(), 0, 0).end_block();
        write_file("L" + std::to_string(i) + ".blx", b.bytes);
    }
    RenderFixture f;
    RecordBytes r;
    r.insert("L0", 0, 0).point(-1, 0).end_of_file();
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), std::size_t(MAX_INSERT_DEPTH) + 1);
}

TEST(DrawInsert, MultiplyingBlocksStopAtThePassBudget) {
    ScratchDirectory dir;
    // Each level inserts the next one ten times: 10^7 copies of the bottom point.
    for (int i = 0; i < 7; ++i) {
        RecordBytes b;
        for (int k = 0; k < 10; ++k) b.insert(("M" + std::to_string(i + 1)).c_str(), 0, 0);
        b.end_block();
        write_file("M" + std::to_string(i) + ".blx", b.bytes);
    }
    RecordBytes bottom;
    bottom.point(0, 0).end_block();
    write_file("M7.blx", bottom.bytes);
    RenderFixture f;
    // The pass starts with MAX_BLOCK_RECORDS_PER_PASS; a smaller budget keeps the test quick,
    // so the insert is drawn by hand.
    f.ctx.block_records_left = 5000;
    InsertRecord ins;
    set_field(ins.block_name, "M0");
    draw_insert(f.ctx, ins, BATCH_VIEW);
    EXPECT_EQ(f.ctx.block_records_left, 0);
    EXPECT_LT(f.recorder.only(Op::Pixel).size(), 5000u);
    EXPECT_GT(f.recorder.only(Op::Pixel).size(), 100u);
}


// An array of 32767 x 32767 copies, of a block that draws a point and of one that is missing:
// each copy after the first costs the budget, so neither holds the pass.
TEST(DrawInsert, HugeArraysStopAtThePassBudget) {
    ScratchDirectory dir;
    RecordBytes block;
    block.point(0, 0).end_block();
    write_file("DOT.blx", block.bytes);
    for (const char* name : {"DOT", "MISSING"}) {
        SCOPED_TRACE(name);
        RenderFixture f;
        f.ctx.block_records_left = 5000;
        InsertRecord ins;
        set_field(ins.block_name, name);
        ins.columns = ins.rows = 32767;
        ins.column_spacing = ins.row_spacing = 1;
        draw_insert(f.ctx, ins, BATCH_VIEW);
        EXPECT_LT(f.recorder.only(Op::Pixel).size(), 5000u);
        if (std::string_view(name) == "DOT") {
            EXPECT_LE(f.ctx.block_records_left, 0);
            EXPECT_GT(f.recorder.only(Op::Pixel).size(), 100u);
        } else {
            // A block that is missing draws nothing in any copy: the array ends at its first.
            EXPECT_EQ(f.ctx.block_records_left, 5000);
            EXPECT_TRUE(f.recorder.only(Op::Pixel).empty());
        }
    }
    // A block holding a huge array of itself: no copy of that array can be drawn, so it costs
    // nothing (each copy's map and name used to be worked out, 30 s a pass for 3 KB of records).
    RecordBytes self;
    InsertRecord array;
    set_field(array.block_name, "SELF");
    array.columns = array.rows = 32767;
    array.column_spacing = array.row_spacing = 1;
    self.point(0, 0).add(RecordKind::Insert, array, kInsertRecordSize).end_block();
    write_file("SELF.blx", self.bytes);
    RenderFixture f;
    f.ctx.block_records_left = 5000;
    InsertRecord ins;
    set_field(ins.block_name, "SELF");
    draw_insert(f.ctx, ins, BATCH_VIEW);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 1u);
    EXPECT_GT(f.ctx.block_records_left, 4990);
}

TEST(DrawInsert, ABlockFileWithoutEndStopsAtTheBudget) {
    ScratchDirectory dir;
    std::filesystem::create_symlink("/dev/zero", "ZERO.blx");
    RenderFixture f;
    RecordBytes r;
    r.insert("ZERO", 0, 0).point(1, 1).end_of_file();
    run_pass(f, r);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 1u) << "the pass went on after it";
    EXPECT_EQ(f.ctx.block_records_left, 0);
}

// Blocks' records for the budget tests: a level line across the whole screen, a filled solid
// over most of it, a TEXT of `length` capital letters.
RecordBytes& across_line(RecordBytes& b) { return b.line(-1000, 50, 1000, 50); }
RecordBytes& big_solid(RecordBytes& b, const char* layer) {
    const float xy[4][2] = {{10, 10}, {90, 10}, {10, 90}, {90, 90}};
    return b.solid(xy, layer);
}
RecordBytes& long_text(RecordBytes& b, std::size_t length) { return b.text(std::string(length, 'W'), 0, 50, 8); }
// A hatch of `pieces` pattern lines beyond the screen over a boundary of `points` points.
RecordBytes& far_hatch(RecordBytes& b, int pieces, int points) {
    std::vector<float> ring, lines;
    for (int i = 0; i < points; ++i) ring.insert(ring.end(), {float(i % 2), float(-500 - i)});
    for (int i = 0; i < pieces; ++i) lines.insert(lines.end(), {-1000, float(-500 - i), 1000, float(-500 - i)});
    return b.fill({ring}, lines, 0);
}

TEST(DrawInsert, BlockDrawingIsChargedByItsPixelsAndCharacters) {
    struct Case {
        const char* label;
        std::function<void(RecordBytes&)> records;
        std::int64_t min_units, max_units;
    };
    // One unit for the record; a line one or two more for its set-up and 640 pixels' worth
    // across the screen; a TEXT one per character (under -F, so nothing of it is drawn).
    constexpr std::int64_t across = 640 / std::int64_t(BLOCK_WORK_PIXELS);
    const Case cases[] = {
        {"a point", [](RecordBytes& b) { b.point(50, 50); }, 1, 1},
        {"a line across the screen", [](RecordBytes& b) { across_line(b); }, across - 1, across + 3},
        {"a line beyond the screen", [](RecordBytes& b) { b.line(-1000, -500, 1000, -500); }, 2, 3},
        {"a TEXT of 40 characters", [](RecordBytes& b) { long_text(b, 40); }, 41, 41},
        // Nothing of it shows: its pieces and points are charged all the same.
        {"a hatch of 20 pieces and 10 points beyond the screen", [](RecordBytes& b) { far_hatch(b, 20, 10); },
         1 + 30 * BLOCK_WORK_FILL_UNITS, 1 + 30 * BLOCK_WORK_FILL_UNITS + 20 * 3},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        RecordBytes block;
        c.records(block);
        write_file("B.blx", block.end_block().bytes);
        RenderFixture f;
        f.ctx.canvas = &f.ctx.display_canvas;
        f.flags.bits = DISPLAY_FAST;
        f.display.work = 12345;  // whatever was drawn before the insert is not charged
        set_viewport(f.display, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        set_world_window(f.display, -16.67, 0, 116.67, 100);
        f.ctx.block_records_left = 1000;
        InsertRecord ins;
        set_field(ins.block_name, "B");
        draw_insert(f.ctx, ins, BATCH_VIEW);
        const std::int64_t spent = 1000 - f.ctx.block_records_left;
        EXPECT_GE(spent, c.min_units) << c.label;
        EXPECT_LE(spent, c.max_units) << c.label;
    }
}

// Seven levels of blocks, each inserting the next ten times, over a bottom block of a few
// costly records: a drawing of about 3 kilobytes. Counted by records alone, each of these
// held a pass for a minute or more; charged by their work they stop at the budget.
TEST(DrawInsert, MultipliedCostlyBlocksStopAtThePassBudget) {
    struct Case {
        const char* label;
        std::function<void(RecordBytes&)> bottom;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"long lines", [](RecordBytes& b) { for (int i = 0; i < 10; ++i) across_line(b); }, 0},
        {"filled solids of two colours", [](RecordBytes& b) { big_solid(b, "RED"), big_solid(b, "GREEN"); },
         DISPLAY_FILL},
        {"long texts", [](RecordBytes& b) { for (int i = 0; i < 10; ++i) long_text(b, 79); }, 0},
        {"hatches of many pieces", [](RecordBytes& b) { far_hatch(b, 2000, 100); }, 0},
        {"solid hatches filled over the screen",
         [](RecordBytes& b) { b.fill({{-10, -10, 110, -10, 110, 110, -10, 110}}, {}, FILL_SOLID, "RED"); }, DISPLAY_FILL},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        link_fonts(dir);
        for (int i = 0; i < 7; ++i) {
            RecordBytes b;
            for (int k = 0; k < 10; ++k) b.insert(("M" + std::to_string(i + 1)).c_str(), 0, 0);
            write_file("M" + std::to_string(i) + ".blx", b.end_block().bytes);
        }
        RecordBytes bottom;
        c.bottom(bottom);
        write_file("M7.blx", bottom.end_block().bytes);

        RenderFixture f;
        f.ctx.canvas = &f.ctx.display_canvas;
        f.ctx.block_budget = 4'000'000;  // the fixed part; the fixture's "out.rdx" adds a few units
        f.add_layer("RED", 4, "CONTINUOUS");
        f.add_layer("GREEN", 2, "CONTINUOUS");
        f.flags.bits = c.flags;
        RecordBytes r;
        r.insert("M0", 0, 0).point(1, 1).end_of_file();
        run_pass(f, r);
        EXPECT_LE(f.ctx.block_records_left, 0) << c.label;
        // Unbounded, these come to billions of pixels.
        EXPECT_LT(f.display.work, std::uint64_t(f.ctx.block_budget) * BLOCK_WORK_PIXELS + 1'000'000)
            << c.label;
        // The drawing goes on after the insert: the point, in the first layer's colour.
        int px = 0, py = 0;
        world_to_pixel(f.display, 1, 1, px, py);
        EXPECT_EQ(get_pixel(f.display, px, py), 4) << c.label;
    }
}

// The budget grows with the DXF file the user has, never with "out.rdx": a record file
// blown up by what a small drawing makes of it (thousands of MTEXT lines, say) buys no time.
TEST(DrawInsert, ThePassBudgetGrowsWithTheDrawingNotWithOutRdx) {
    struct Case {
        const char* label;
        int stray_kilobytes;  // bytes that are no record, which the pass skips one at a time
        std::uint64_t drawing_size;
        std::int64_t budget;
    };
    const Case cases[] = {
        {"a small record file", 0, 0, 1000},
        {"a record file of 4 MB from a small drawing", 4096, 1000, 1000 + 500},
        {"a drawing of 10 MB", 0, 10'000'000, 1000 + 5'000'000},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        f.ctx.block_budget = 1000;
        f.info.drawing_size = c.drawing_size;
        RecordBytes r;
        r.point(1, 1);
        r.bytes.insert(r.bytes.end(), std::size_t(c.stray_kilobytes) * 1024, std::uint8_t(0));
        r.end_of_file();
        run_pass(f, r);
        // No insert was drawn: what is left is the whole budget the pass had.
        EXPECT_EQ(f.ctx.block_records_left, c.budget) << c.label;
    }
}

TEST(DrawInsert, ABlocksTextUsesTheFontThePassHasLoaded) {
    ScratchDirectory dir;
    link_fonts(dir);
    RenderFixture f;
    f.ctx.canvas = &f.ctx.display_canvas;
    load_font(f.text.font, "13x8.fon");
    f.text.loaded_text_font = 13;
    // Gone from disk: a TEXT that read its font again would end the program here.
    for (const char* font : {"5x3.fon", "8x5.fon", "13x8.fon", "20x12.fon"}) std::filesystem::remove(font);
    set_world_window(f.display, 0, 0, 100, 75);
    f.view.drawing_area = {1, 1, 639, 479};
    f.view.fitted_window = {0, 0, 100, 75};
    TextRecord t;
    set_field(t.text, "HI");
    t.x = 10, t.y = 30, t.height = 1.6f;  // 10 pixels: the 13-row font
    RecordBytes block;
    write_file("T.blx", block.add(RecordKind::Text, t, kTextRecordSize).end_block().bytes);
    InsertRecord ins;
    set_field(ins.block_name, "T");
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(draw_insert(f.ctx, ins, BATCH_VIEW)) << "insert " << i;
    EXPECT_EQ(f.text.loaded_text_font, 13);
    EXPECT_GT(f.display.work, 0u) << "the text was drawn";
}

}  // namespace
}  // namespace zelk::test
