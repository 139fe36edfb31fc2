// HATCH as the converter turns it into a Fill record: boundary paths into rings, the pattern
// into pieces cut to the rings, and the bounds that hold a hostile hatch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "dxf/dxf_reader.h"
#include "support/dxf_fixtures.h"
#include "support/dxf_generator.h"

namespace zelk {
namespace {

using namespace zelk::test;

struct Fill {
    FillHeader header;
    FillPayload payload;
    std::vector<std::vector<Point2>> rings() const {
        std::vector<std::vector<Point2>> out;
        std::size_t at = 0;
        for (std::int32_t n : payload.ring_sizes) {
            auto& ring = out.emplace_back();
            for (std::int32_t i = 0; i < n; ++i, ++at) ring.push_back({payload.points[2 * at], payload.points[2 * at + 1]});
        }
        return out;
    }
};

// The records of a drawing of these entities, the Fill records decoded.
std::vector<Record> records_of(const std::string& entities) {
    TempDir dir;
    const Converted c = convert_text(gen_drawing("", entities), dir);
    EXPECT_EQ(c.exit_code, -1);
    bool complete = false;
    std::vector<Record> records = split_records(c.records, &complete);
    EXPECT_TRUE(complete);
    if (!records.empty() && records.back().kind == 10) records.pop_back();
    return records;
}

std::vector<Fill> fills_of(const std::string& entities) {
    std::vector<Fill> fills;
    for (const Record& r : records_of(entities)) {
        if (r.kind != int(RecordKind::Fill)) continue;
        Fill& f = fills.emplace_back();
        f.header = decode_fill_header(r.body.data());
        EXPECT_EQ(r.body.size(), kFillHeaderSize + fill_payload_size(f.header));
        decode_fill_payload(f.header, r.body.data() + kFillHeaderSize, f.payload);
    }
    return fills;
}

const std::vector<GenBulgeVertex> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

bool inside_even_odd(const std::vector<std::vector<Point2>>& rings, Point2 p) {
    bool in = false;
    for (const auto& ring : rings)
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point2 a = ring[i], b = ring[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
        }
    return in;
}

double distance_to_rings(const std::vector<std::vector<Point2>>& rings, Point2 p) {
    double best = 1e300;
    for (const auto& ring : rings)
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point2 a = ring[j], b = ring[i];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
        }
    return best;
}

// Every path form becomes one ring whose points lie where the path runs.
TEST(Hatch, BoundaryPathsBecomeRingsAlongTheirEdges) {
    struct Case {
        const char* label;
        std::string path;
        std::size_t points;
        std::function<bool(Point2)> on_path;  // for every point of the ring
        Point2 must_reach;                    // a point the ring passes through, to 1e-3
    };
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-3; };
    const Case cases[] = {
        {"a polyline path", gen_polyline_path(kSquare), 4,
         [&](Point2 p) { return (near(p.x, 0) || near(p.x, 10)) && (near(p.y, 0) || near(p.y, 10)); }, {10, 10}},
        // A bulge of 1 is a half circle, here over the top side between (10, 10) and (0, 10).
        {"a polyline path with a bulge", gen_polyline_path({{0, 0}, {10, 0}, {10, 10, 1}, {0, 10}}), 4 + 15,
         [&](Point2 p) { return p.y <= 10 + 1e-3 ? true : near(std::hypot(p.x - 5, p.y - 10), 5); }, {5, 15}},
        {"lines and a counter-clockwise arc",
         gen_edge_path({gen_line_edge(0, 0, 10, 0), gen_arc_edge(5, 0, 5, 0, 180)}), 17,
         [&](Point2 p) { return near(p.y, 0) || near(std::hypot(p.x - 5, p.y), 5); }, {5, 5}},
        // A clockwise arc is stored with its angles mirrored: 0 and 180 stand for 0 to -180.
        {"lines and a clockwise arc",
         gen_edge_path({gen_line_edge(0, 0, 10, 0), gen_arc_edge(5, 0, 5, 0, 180, false)}), 17,
         [&](Point2 p) { return p.y <= 1e-3 && (near(p.y, 0) || near(std::hypot(p.x - 5, p.y), 5)); }, {5, -5}},
        {"a whole ellipse",
         gen_edge_path({dxf_lines({"72", "3", "10", "0", "20", "0", "11", "8", "21", "0", "40", "0.5", "50", "0", "51",
                                   "360", "73", "1"})}),
         16, [&](Point2 p) { return near(p.x * p.x / 64 + p.y * p.y / 16, 1); }, {0, 4}},
        // A quadratic spline with clamped knots is the parabola through its end control points
        // that the middle one pulls up to half its height.
        {"a spline edge and a line back",
         gen_edge_path({dxf_lines({"72", "4", "94", "2", "73", "0", "74", "0", "95", "6", "96", "3", "40", "0", "40",
                                   "0", "40", "0", "40", "1", "40", "1", "40", "1", "10", "0", "20", "0", "10", "5",
                                   "20", "10", "10", "10", "20", "0"}),
                        gen_line_edge(10, 0, 0, 0)}),
         std::size_t(SPLINE_CHORDS_PER_SPAN) + 1,
         [&](Point2 p) { return near(p.y, p.x * (10 - p.x) / 5); }, {5, 5}},
    };
    for (const Case& c : cases) {
        const auto fills = fills_of(gen_hatch("0", {c.path}, {}));
        ASSERT_EQ(fills.size(), 1u) << c.label;
        const auto rings = fills[0].rings();
        ASSERT_EQ(rings.size(), 1u) << c.label;
        EXPECT_EQ(rings[0].size(), c.points) << c.label;
        bool reached = false;
        for (const Point2& p : rings[0]) {
            EXPECT_TRUE(c.on_path(p)) << c.label << ": (" << p.x << ", " << p.y << ")";
            reached = reached || (near(p.x, c.must_reach.x) && near(p.y, c.must_reach.y));
        }
        EXPECT_TRUE(reached) << c.label;
    }
}

// The pattern's lines fill the area between the rings, island excepted: every piece starts and
// ends on a ring, runs inside, and together they cover the area at the pattern's spacing.
TEST(Hatch, PatternPiecesStopAtTheBoundaryAndLeaveIslandsClear) {
    struct Case {
        const char* label;
        std::vector<std::string> paths;
        std::vector<GenPatternLine> pattern;
        double area, spacing, drawn_share;  // the share of each line a dash pattern draws
    };
    const std::string island = gen_polyline_path({{3, 3}, {7, 3}, {7, 7}, {3, 7}}, 16);
    const Case cases[] = {
        {"ANSI31 over a square", {gen_polyline_path(kSquare)}, gen_ansi31(), 100, 3.175, 1},
        {"ANSI31 at a tenth of its size", {gen_polyline_path(kSquare)}, gen_ansi31(0.1), 100, 0.3175, 1},
        {"ANSI31 round an island", {gen_polyline_path(kSquare), island}, gen_ansi31(0.2), 100 - 16, 0.635, 1},
        {"dashes of 2 with gaps of 1, far from their base point", {gen_polyline_path(kSquare)},
         {{0, 1e7, 1e7 + 0.25, 0, 0.5, {2, -1}}}, 100, 0.5, 2.0 / 3},
        {"two families crossing", {gen_polyline_path(kSquare)}, {{0, 0, 0.1, 0, 1, {}}, {90, 0.1, 0, -1, 0, {}}}, 200,
         1, 1},
    };
    for (const Case& c : cases) {
        const auto fills = fills_of(gen_hatch("0", c.paths, c.pattern));
        ASSERT_EQ(fills.size(), 1u) << c.label;
        const Fill& f = fills[0];
        EXPECT_EQ(f.header.flags, 0) << c.label;
        const auto rings = f.rings();
        const auto& l = f.payload.lines;
        ASSERT_GT(l.size(), 0u) << c.label;
        double length = 0;
        for (std::size_t i = 0; i + 3 < l.size(); i += 4) {
            const Point2 a{l[i], l[i + 1]}, b{l[i + 2], l[i + 3]}, mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            EXPECT_TRUE(inside_even_odd(rings, mid)) << c.label << ": piece " << i / 4 << " runs outside";
            length += std::hypot(b.x - a.x, b.y - a.y);
            if (c.drawn_share == 1) {
                EXPECT_LT(distance_to_rings(rings, a), 1e-3) << c.label << ": piece " << i / 4 << " starts inside";
                EXPECT_LT(distance_to_rings(rings, b), 1e-3) << c.label << ": piece " << i / 4 << " ends inside";
            } else {
                EXPECT_LE(std::hypot(b.x - a.x, b.y - a.y), 2 + 1e-3) << c.label;
            }
        }
        // Lines `spacing` apart over the area: their length is the area over the spacing.
        const double expected = c.area / c.spacing * c.drawn_share;
        EXPECT_NEAR(length, expected, expected * 0.08 + 2 * c.spacing * 10) << c.label;
    }
}

// The layer, the entity's own colour (in a style record) or a gradient's first one (in the
// Fill record), the kind of fill, text boxes and a hatch seen from below.
TEST(Hatch, RecordKeepsLayerColourAndHowItIsFilled) {
    const std::string square = gen_polyline_path(kSquare);
    struct Case {
        const char* label;
        std::string hatch;
        std::int16_t colour, flags;
        std::size_t rings;
        double first_x;           // of the first ring's first point
        int style_colour = 0;     // of a style record before the hatch's; 0 for none
    };
    const std::string text_box = gen_polyline_path({{2, 2}, {4, 2}, {4, 3}, {2, 3}}, 8);
    const std::string hole = gen_polyline_path({{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 16);
    auto from_below = [](std::string hatch) {
        const std::size_t at = hatch.find("230\n1\n");
        return hatch.replace(at, 6, "230\n-1\n");
    };
    const Case cases[] = {
        {"solid in the layer's colour", gen_hatch("WALLS", {square}, {}), FILL_LAYER_COLOUR, FILL_SOLID, 1, 0},
        // The entity's own colour is the style record's before it, as for every entity.
        {"solid in red", gen_hatch("WALLS", {square}, {}, gen_group(62, "1")), FILL_LAYER_COLOUR, FILL_SOLID, 1, 0, 1},
        {"by layer", gen_hatch("WALLS", {square}, {}, gen_group(62, "256")), FILL_LAYER_COLOUR, FILL_SOLID, 1, 0},
        {"a pattern in green", gen_hatch("WALLS", {square}, gen_ansi31(), gen_group(62, "3")), FILL_LAYER_COLOUR, 0, 1,
         0, 3},
        {"a gradient in its first colour",
         gen_hatch("WALLS", {square}, gen_ansi31()) + dxf_lines({"450", "1", "451", "0", "452", "0", "453", "2", "460",
                                                                 "0", "461", "0", "463", "0", "63", "5", "421", "255",
                                                                 "463", "1", "63", "2", "470", "LINEAR"}),
         9, FILL_SOLID, 1, 0},
        {"a text box in the fill stays clear", gen_hatch("WALLS", {square, text_box}, {}), FILL_LAYER_COLOUR,
         FILL_SOLID, 2, 0},
        {"a text box in a hole is no island of the hole", gen_hatch("WALLS", {square, hole, text_box}, {}),
         FILL_LAYER_COLOUR, FILL_SOLID, 2, 0},
        {"seen from below, x runs the other way", from_below(gen_hatch("WALLS", {gen_polyline_path({{2, 0}, {10, 0}, {10, 10}})}, {})),
         FILL_LAYER_COLOUR, FILL_SOLID, 1, -2},
    };
    for (const Case& c : cases) {
        const auto records = records_of(c.hatch);
        ASSERT_FALSE(records.empty()) << c.label;
        const bool styled = records.front().kind == int(RecordKind::Style);
        EXPECT_EQ(styled, c.style_colour != 0) << c.label;
        if (styled) {
            EXPECT_EQ(decode_style(records.front().body.data()).colour, c.style_colour) << c.label;
        }
        const auto fills = fills_of(c.hatch);
        ASSERT_EQ(fills.size(), 1u) << c.label;
        EXPECT_EQ(field_string(fills[0].header.layer), "WALLS") << c.label;
        EXPECT_EQ(fills[0].header.colour, c.colour) << c.label;
        EXPECT_EQ(fills[0].header.flags, c.flags) << c.label;
        EXPECT_EQ(fills[0].payload.ring_sizes.size(), c.rings) << c.label;
        EXPECT_EQ(fills[0].payload.points[0], c.first_x) << c.label;
    }
}

// No hatch can make the conversion hang or take memory without end: a pattern too dense for
// the piece bound is kept as its boundary, boundaries are cut at the point and ring bounds,
// numbers beyond every range are passed over, and the entity after it is read as ever.
TEST(Hatch, HostileHatchesAreBoundedAndTheDrawingGoesOn) {
    const std::string square = gen_polyline_path(kSquare);
    std::string many_edges = gen_group(92, "1") + gen_group(93, "1000000");
    for (int i = 0; i < 120000; ++i) many_edges += gen_line_edge(i, 0, i + 1, (i % 2) * 3.0);
    std::string many_paths;
    for (int i = 0; i < 12000; ++i) many_paths += gen_polyline_path({{0, 0}, {1, 0}, {1, double(i + 1)}});
    // Written as 1e999, which no double holds.
    constexpr double kBeyond = 12345.678;
    auto beyond_range = [](std::string hatch) {
        for (std::size_t at; (at = hatch.find("12345.678")) != std::string::npos;) hatch.replace(at, 9, "1e999");
        return hatch;
    };
    struct Case {
        const char* label;
        std::string hatch;
        std::int16_t flags;
        std::size_t rings, points;  // 0: not looked at
    };
    const Case cases[] = {
        {"lines 0.01 apart: 1000 pieces", gen_hatch("0", {square}, {{0, 0, 0, 0, 0.01, {}}}), 0, 1, 4},
        {"lines 0.0004 apart: 25000 pieces", gen_hatch("0", {square}, {{0, 0, 0, 0, 0.0004, {}}}), FILL_OUTLINE, 1, 4},
        {"no spacing", gen_hatch("0", {square}, {{45, 0, 0, 0, 0, {}}}), FILL_OUTLINE, 1, 4},
        {"an offset of 1e-30", gen_hatch("0", {square}, {{0, 0, 0, 0, 1e-30, {}}}), FILL_OUTLINE, 1, 4},
        {"dashes of 1e-30", gen_hatch("0", {square}, {{0, 0, 0, 0, 1, {1e-30, -1e-30}}}), FILL_OUTLINE, 1, 4},
        {"dots and nothing else", gen_hatch("0", {square}, {{0, 0, 0, 0, 1, {0}}}), FILL_OUTLINE, 1, 4},
        {"an offset beyond every range", beyond_range(gen_hatch("0", {square}, {{0, 0, 0, kBeyond, kBeyond, {}}})),
         FILL_OUTLINE, 1, 4},
        {"a point beyond every range is passed over",
         beyond_range(gen_hatch("0", {gen_polyline_path({{0, 0}, {kBeyond, 0}, {10, 10}, {0, 10}})}, {})), FILL_SOLID, 1,
         3},
        {"a bulge beyond every range draws its chord",
         gen_hatch("0", {gen_polyline_path({{0, 0, 1e300}, {10, 0}, {10, 10}})}, {}), FILL_SOLID, 1, 3},
        // 100000 units long: far more pieces than the bound.
        {"a million edges announced, 120000 given", gen_hatch("0", {many_edges}, gen_ansi31()), FILL_OUTLINE, 1,
         std::size_t(FILL_MAX_POINTS)},
        {"12000 paths", gen_hatch("0", {many_paths}, {}), FILL_SOLID, std::size_t(FILL_MAX_RINGS), 0},
    };
    const std::string after = dxf_lines({"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "1", "21", "1"});
    for (const Case& c : cases) {
        const auto records = records_of(c.hatch + after);
        ASSERT_EQ(records.size(), 2u) << c.label;
        EXPECT_EQ(records[1].kind, 1) << c.label << ": the LINE after it";
        const auto fills = fills_of(c.hatch);
        ASSERT_EQ(fills.size(), 1u) << c.label;
        const Fill& f = fills[0];
        EXPECT_EQ(f.header.flags, c.flags) << c.label;
        if (c.flags == FILL_OUTLINE) {
            EXPECT_EQ(f.header.line_count, 0) << c.label;
        }
        EXPECT_LE(f.header.line_count, HATCH_MAX_PIECES) << c.label;
        if (c.rings) {
            EXPECT_EQ(f.payload.ring_sizes.size(), c.rings) << c.label;
        }
        if (c.points) {
            EXPECT_EQ(f.payload.points.size(), 2 * c.points) << c.label;
        }
        for (float v : f.payload.points) ASSERT_TRUE(std::isfinite(v)) << c.label;
        for (float v : f.payload.lines) ASSERT_TRUE(std::isfinite(v)) << c.label;
    }
}

// A hatch cut off anywhere ends the conversion cleanly, with whole records.
TEST(Hatch, CutOffAnywhereEndsCleanly) {
    const std::string body =
        gen_hatch("0", {gen_polyline_path({{0, 0}, {10, 0, 0.5}, {10, 10}}),
                        gen_edge_path({gen_line_edge(2, 2, 4, 2), gen_arc_edge(3, 2, 1, 0, 180)})},
                  {{0, 0, 0, 0, 1, {0.5, -0.5}}});
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        TempDir dir;
        const Converted c = convert_text(dxf_lines({"0", "SECTION", "2", "ENTITIES"}) + body.substr(0, cut), dir);
        bool complete = false;
        split_records(c.records, &complete);
        EXPECT_TRUE(complete) << "cut at " << cut;
        EXPECT_TRUE(c.result.ended_early) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// A polyline path whose y (or bulge) comes before its first x: the value belongs to no vertex,
// not to the last one of the path before, whose vertices are gone.
TEST(Hatch, PointGroupsBeforeAPathsFirstVertexArePassedOver) {
    const std::string stray = gen_group(92, "2") + gen_group(72, "1") + gen_group(73, "1") + gen_group(93, "3") +
                              gen_group(20, "3") + gen_group(42, "0.5") + gen_group(10, "5") + gen_group(20, "5") +
                              gen_group(10, "8") + gen_group(20, "5") + gen_group(10, "8") + gen_group(20, "9") +
                              gen_group(97, "0");
    const auto fills = fills_of(gen_hatch("0", {gen_polyline_path(kSquare), stray}, {}));
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].payload.ring_sizes.size(), 2u);
    for (float v : fills[0].payload.points) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace zelk
