// Dimensions, leaders, attributes, faces and meshes, and the other entities of later drawings,
// as the records the converter makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "support/dxf_fixtures.h"
#include "support/dxf_generator.h"

namespace zelk {
namespace {

using namespace zelk::test;

// The header's arrow size 0.5 and overall scale 2 (arrowheads 1 long), text height 0.25 (0.5
// drawn), two decimals.
const std::string kDimHeader = dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$DIMASZ", "40", "0.5", "9", "$DIMSCALE",
                                          "40", "2", "9", "$DIMTXT", "40", "0.25", "9", "$DIMDEC", "70", "2", "0",
                                          "ENDSEC"});

std::vector<Record> records_of(const std::string& before, const std::string& entities, TempDir& dir,
                               DisplayFlags flags = {}) {
    const Converted c = convert_text(gen_drawing(before, entities), dir, flags);
    EXPECT_EQ(c.exit_code, -1);
    std::vector<Record> records = split_records(c.records);
    if (!records.empty() && records.back().kind == 10) records.pop_back();
    return records;
}

std::vector<Record> records_of(const std::string& entities, const std::string& before = kDimHeader) {
    TempDir dir;
    return records_of(before, entities, dir);
}

using Segment = std::tuple<float, float, float, float>;

// The LINE records as segments with their ends in a fixed order, so a set compares them.
std::set<Segment> segments(const std::vector<Record>& records) {
    std::set<Segment> s;
    for (const Record& r : records) {
        if (r.kind != 1) continue;
        const LineRecord l = decode_line(r.body.data());
        Segment a{l.x1, l.y1, l.x2, l.y2}, b{l.x2, l.y2, l.x1, l.y1};
        s.insert(std::min(a, b));
    }
    return s;
}

Segment seg(float x1, float y1, float x2, float y2) {
    return std::min(Segment{x1, y1, x2, y2}, Segment{x2, y2, x1, y1});
}

std::vector<TextRecord> texts(const std::vector<Record>& records) {
    std::vector<TextRecord> t;
    for (const Record& r : records)
        if (r.kind == 3) t.push_back(decode_text(r.body.data()));
    return t;
}

std::vector<SolidRecord> solids(const std::vector<Record>& records) {
    std::vector<SolidRecord> t;
    for (const Record& r : records)
        if (r.kind == 7) t.push_back(decode_solid(r.body.data()));
    return t;
}

// Each edge of a 3DFACE is a line unless its bit in group 70 hides it; a triangle (fourth
// corner on the third) has no fourth edge of any length.
TEST(Faces, ThreeDFaceEdgesByTheirVisibilityBits) {
    struct Case {
        const char* label;
        const char* flags;
        bool triangle;
        std::set<Segment> expected;
    };
    const Segment e1 = seg(0, 0, 4, 0), e2 = seg(4, 0, 4, 3), e3 = seg(4, 3, 0, 3), e4 = seg(0, 3, 0, 0);
    const Segment t3 = seg(4, 3, 0, 0);
    const Case cases[] = {
        {"all shown", "0", false, {e1, e2, e3, e4}},
        {"the second edge hidden", "2", false, {e1, e3, e4}},
        {"first and fourth hidden", "9", false, {e2, e3}},
        {"all hidden", "15", false, {}},
        {"a triangle", "0", true, {e1, e2, t3}},
    };
    for (const Case& c : cases) {
        const std::string x4 = c.triangle ? "4" : "0";
        const auto recs = records_of(dxf_lines({"0", "3DFACE", "8", "FACES", "10", "0", "20", "0", "30", "1", "11",
                                                "4", "21", "0", "31", "1", "12", "4", "22", "3", "32", "1", "13",
                                                x4, "23", "3", "33", "1", "70", c.flags}));
        EXPECT_EQ(segments(recs), c.expected) << c.label;
        for (const Record& r : recs) {
            ASSERT_EQ(r.kind, 1) << c.label;
            EXPECT_EQ(field_string(decode_line(r.body.data()).layer), "FACES") << c.label;
        }
    }
}

std::string vertex(double x, double y, int flags, std::initializer_list<int> indexes = {}) {
    std::string s = dxf_lines({"0", "VERTEX", "8", "M", "10", gen_number(x), "20", gen_number(y), "30", "0", "70",
                               std::to_string(flags)});
    int code = 71;
    for (int i : indexes) s += gen_group(code++, std::to_string(i));
    return s;
}

// A polyface mesh: two triangles sharing an edge, drawn once per face that shows it; a
// negative index hides the edge that starts at its corner; an index beyond the points draws
// nothing.
TEST(Faces, PolyfaceMeshAsItsFacesEdges) {
    const std::string mesh = dxf_lines({"0", "POLYLINE", "8", "MESH", "66", "1", "70", "64", "71", "4", "72", "3"}) +
                             vertex(0, 0, 192) + vertex(2, 0, 192) + vertex(2, 2, 192) + vertex(0, 2, 192) +
                             vertex(0, 0, 128, {1, 2, 3}) + vertex(0, 0, 128, {-1, 3, 4}) +
                             vertex(0, 0, 128, {1, 9, 2}) + dxf_lines({"0", "SEQEND", "0", "LINE", "8", "AFTER"});
    const auto recs = records_of(mesh);
    ASSERT_FALSE(recs.empty());
    const std::set<Segment> mesh_edges = segments({recs.begin(), recs.end() - 1});
    // Face 1: 1-2, 2-3, 3-1; face 2: (1-3 hidden), 3-4, 4-1; face 3: only 1-9 and 9-2 are out of
    // range, 2-1 is drawn.
    EXPECT_EQ(mesh_edges, (std::set<Segment>{seg(0, 0, 2, 0), seg(2, 0, 2, 2), seg(2, 2, 0, 0), seg(2, 2, 0, 2),
                                             seg(0, 2, 0, 0)}));
    EXPECT_EQ(recs.front().kind, 1);
    EXPECT_EQ(field_string(decode_line(recs.front().body.data()).layer), "MESH");
    // The entity after the SEQEND is read as usual (a LINE of no length here).
    EXPECT_EQ(recs.back().kind, 1);
    EXPECT_EQ(field_string(decode_line(recs.back().body.data()).layer), "AFTER");
}

// A polygon mesh of m rows of n vertices: each row and each column a polyline, closed where
// the mesh is closed in that direction; counts larger than the vertices given are cut.
TEST(Faces, PolygonMeshAsRowsAndColumns) {
    struct Case {
        const char* label;
        int flags, m, n;
        std::size_t polylines;
        int closed_rows, closed_columns;
    };
    const Case cases[] = {
        {"open 2 by 3", 16, 2, 3, 5, 0, 0},
        {"closed in n", 16 | 32, 2, 3, 5, 2, 0},
        {"closed in m", 16 | 1, 2, 3, 5, 0, 3},
        {"counts beyond the vertices", 16, 1000000000, 3, 5, 0, 0},
    };
    for (const Case& c : cases) {
        std::string mesh = dxf_lines({"0", "POLYLINE", "8", "MESH", "66", "1", "70", std::to_string(c.flags), "71",
                                      std::to_string(c.m), "72", std::to_string(c.n)});
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j) mesh += vertex(j * 1.0, i * 5.0, 64);
        const auto recs = records_of(mesh + dxf_lines({"0", "SEQEND"}));
        ASSERT_EQ(recs.size(), c.polylines) << c.label;
        int rows_closed = 0, columns_closed = 0;
        for (std::size_t k = 0; k < recs.size(); ++k) {
            ASSERT_EQ(recs[k].kind, 2) << c.label;
            const PolylineRecord p = decode_polyline(recs[k].body.data());
            const bool row = k < 2;
            const bool closed = p.flags & 1;
            // A closed polyline carries its closing copy of the first vertex.
            EXPECT_EQ(p.vertex_count, (row ? 3 : 2) + (closed ? 1 : 0)) << c.label << " polyline " << k;
            (row ? rows_closed : columns_closed) += closed;
            for (const VertexRecord& v : recs[k].vertices) {
                if (row) EXPECT_EQ(v.y, float(k) * 5.0f) << c.label;
                else EXPECT_EQ(v.x, float(k - 2)) << c.label;
            }
        }
        EXPECT_EQ(rows_closed, c.closed_rows) << c.label;
        EXPECT_EQ(columns_closed, c.closed_columns) << c.label;
    }
}

// The attributes after an INSERT are texts where they stand, the invisible one left out; an
// ATTDEF shows its tag at the top level and nothing inside a block.
TEST(Attributes, InsertWithAVisibleAndAnInvisibleAttribute) {
    TempDir dir;
    const std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "TAGGED", "70",
                                          "2", "10", "0", "20", "0", "0", "LINE", "8", "0", "10", "0", "20", "0",
                                          "11", "1", "21", "0", "0", "ATTDEF", "8", "0", "10", "0", "20", "1", "40",
                                          "1", "1", "", "2", "ROOM", "3", "Room number", "70", "0", "0", "ENDBLK",
                                          "0", "ENDSEC"});
    const std::string entities =
        dxf_lines({"0", "INSERT", "8", "0", "66", "1", "2", "TAGGED", "10", "5", "20", "5",
                   "0", "ATTRIB", "8", "LABELS", "10", "5", "20", "6", "40", "1.5", "1", "Room 12", "2", "ROOM",
                   "70", "0",
                   "0", "ATTRIB", "8", "LABELS", "10", "5", "20", "8", "40", "1", "1", "secret", "2", "CODE", "70",
                   "1",
                   "0", "SEQEND", "8", "0",
                   "0", "ATTDEF", "8", "0", "10", "20", "20", "20", "40", "2", "1", "default", "2", "TITLE", "3",
                   "Title", "70", "0"});
    const auto recs = records_of(blocks, entities, dir);
    ASSERT_EQ(kinds(recs), (std::vector<int>{9, 3, 3}));
    const TextRecord value = decode_text(recs[1].body.data());
    EXPECT_EQ(field_string(value.text), "Room 12");
    EXPECT_EQ(field_string(value.layer), "LABELS");
    EXPECT_EQ(value.x, 5.0f);
    EXPECT_EQ(value.y, 6.0f);
    EXPECT_EQ(value.height, 1.5f);
    EXPECT_EQ(field_string(decode_text(recs[2].body.data()).text), "TITLE");
    // The block file holds its line and no text of the ATTDEF.
    std::FILE* file = std::fopen((dir.path / block_file_name("TAGGED")).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const auto block = split_records(read_all(file));
    std::fclose(file);
    EXPECT_EQ(kinds(block), (std::vector<int>{1, 12}));
}

// An attribute with a justification stands by its alignment point (11/21), at one height a
// character along its line as the fonts draw it; without one by its start point.
// TEXT and ATTRIB alike (their vertical alignment is group 73 and 74).
TEST(Attributes, AlignmentPointsPlaceTheText) {
    struct Case {
        const char* label;
        const char* horizontal;  // group 72, nullptr for none
        const char* vertical;    // group 73 of a TEXT, 74 of an ATTRIB
        bool alignment_point;    // 11/21 given
        float x, y;
    };
    // "ABCD" of height 2 is 8 long; the alignment point is (20, 10), the start point (1, 1).
    const Case cases[] = {
        {"left, base line: the start point", "0", "0", true, 1, 1},
        {"centre", "1", nullptr, true, 16, 10},
        {"right", "2", nullptr, true, 12, 10},
        {"middle", "4", nullptr, true, 16, 9},
        {"top right", "2", "3", true, 12, 8},
        {"left, middle", "0", "2", true, 20, 9},
        {"aligned: from the start point", "3", nullptr, true, 1, 1},
        {"fitted: from the start point", "5", nullptr, true, 1, 1},
        {"centre without an alignment point: the start point", "1", nullptr, false, 1, 1},
    };
    for (const char* entity : {"TEXT", "ATTRIB"}) {
        const bool text = std::string_view(entity) == "TEXT";
        for (const Case& c : cases) {
            std::vector<std::string> lines = {"0", entity, "8", "0", "10", "1", "20", "1", "40", "2", "1", "ABCD"};
            if (!text) lines.insert(lines.end(), {"2", "T", "70", "0"});
            if (c.horizontal) lines.insert(lines.end(), {"72", c.horizontal});
            if (c.vertical) lines.insert(lines.end(), {text ? "73" : "74", c.vertical});
            if (c.alignment_point) lines.insert(lines.end(), {"11", "20", "21", "10"});
            std::string dxf;
            for (const std::string& l : lines) dxf += l + "\n";
            const auto recs = records_of(dxf);
            ASSERT_EQ(recs.size(), 1u) << entity << ": " << c.label;
            const TextRecord t = decode_text(recs[0].body.data());
            EXPECT_NEAR(t.x, c.x, 1e-4) << entity << ": " << c.label;
            EXPECT_NEAR(t.y, c.y, 1e-4) << entity << ": " << c.label;
        }
    }
}

// XLINE and RAY keep their point and direction in a record of their own.
TEST(InfiniteLines, XLineAndRayRecords) {
    const auto recs = records_of(dxf_lines({"0", "XLINE", "8", "GUIDES", "10", "1", "20", "2", "30", "0", "11",
                                            "0.6", "21", "0.8", "31", "0", "0", "RAY", "8", "GUIDES", "10", "-3",
                                            "20", "4", "11", "0", "21", "-1"}));
    ASSERT_EQ(kinds(recs), (std::vector<int>{40, 40}));
    const InfiniteLineRecord x = decode_infinite_line(recs[0].body.data());
    EXPECT_EQ(x.x, 1.0f);
    EXPECT_EQ(x.y, 2.0f);
    EXPECT_EQ(x.dx, 0.6f);
    EXPECT_EQ(x.dy, 0.8f);
    EXPECT_EQ(x.ray, 0);
    EXPECT_EQ(field_string(x.layer), "GUIDES");
    const InfiniteLineRecord r = decode_infinite_line(recs[1].body.data());
    EXPECT_EQ(r.ray, 1);
    EXPECT_EQ(r.dy, -1.0f);
}

// The tip of an arrowhead SOLID and the direction it points in (from its base towards the tip).
struct Arrow {
    float tip_x, tip_y, dir_x, dir_y, length;
};
Arrow arrow_of(const SolidRecord& s) {
    const float bx = (s.corners[1].x + s.corners[2].x) / 2, by = (s.corners[1].y + s.corners[2].y) / 2;
    const float dx = s.corners[0].x - bx, dy = s.corners[0].y - by, l = std::hypot(dx, dy);
    return {s.corners[0].x, s.corners[0].y, dx / l, dy / l, l};
}

// A leader is its vertices as a polyline; its arrowhead at the first vertex points away from
// the second, as long as the header's arrow size times its overall scale, unless 71 is 0.
TEST(Leaders, VerticesAndArrowhead) {
    for (const char* flag : {"1", "0"}) {
        const auto recs = records_of(dxf_lines({"0", "LEADER", "8", "NOTES", "71", flag, "76", "3", "10", "0", "20",
                                                "0", "10", "3", "20", "4", "10", "8", "20", "4"}));
        ASSERT_FALSE(recs.empty());
        ASSERT_EQ(recs[0].kind, 2);
        ASSERT_EQ(recs[0].vertices.size(), 3u);
        EXPECT_EQ(recs[0].vertices[1].x, 3.0f);
        EXPECT_EQ(recs[0].vertices[2].y, 4.0f);
        const auto arrows = solids(recs);
        if (std::string(flag) == "0") {
            EXPECT_TRUE(arrows.empty());
            continue;
        }
        ASSERT_EQ(arrows.size(), 1u);
        const Arrow a = arrow_of(arrows[0]);
        EXPECT_EQ(a.tip_x, 0.0f);
        EXPECT_EQ(a.tip_y, 0.0f);
        EXPECT_NEAR(a.dir_x, -0.6, 1e-5);
        EXPECT_NEAR(a.dir_y, -0.8, 1e-5);
        EXPECT_NEAR(a.length, 1.0, 1e-5);
        EXPECT_EQ(field_string(arrows[0].layer), "NOTES");
    }
    // Without a header, the default arrow size 0.18.
    const auto plain = records_of(dxf_lines({"0", "LEADER", "8", "0", "71", "1", "10", "0", "20", "0", "10", "1",
                                             "20", "0"}),
                                  "");
    ASSERT_EQ(solids(plain).size(), 1u);
    EXPECT_NEAR(arrow_of(solids(plain)[0]).length, 0.18, 1e-5);
}

// A spline leader (72 = 1) runs smoothly through its vertices, more chords than vertices,
// and starts and ends at its first and last; its arrowhead lies along the first chord.
TEST(Leaders, SplineLeaderThroughItsVertices) {
    const auto recs = records_of(dxf_lines({"0", "LEADER", "8", "0", "71", "1", "72", "1", "10", "0", "20", "0", "10",
                                            "5", "20", "5", "10", "10", "20", "0"}));
    ASSERT_GE(recs.size(), 2u);
    ASSERT_EQ(recs[0].kind, 2);
    const auto& v = recs[0].vertices;
    ASSERT_GT(v.size(), 3u);
    EXPECT_TRUE(v.front().x == 0 && v.front().y == 0);
    EXPECT_TRUE(v.back().x == 10 && v.back().y == 0);
    bool through_middle = false;
    for (const VertexRecord& p : v) through_middle = through_middle || (std::fabs(p.x - 5) < 1e-4 && std::fabs(p.y - 5) < 1e-4);
    EXPECT_TRUE(through_middle);
    const auto arrows = solids(recs);
    ASSERT_EQ(arrows.size(), 1u);
    const Arrow a = arrow_of(arrows[0]);
    const float cx = v[0].x - v[1].x, cy = v[0].y - v[1].y, l = std::hypot(cx, cy);
    EXPECT_NEAR(a.dir_x, cx / l, 1e-4);
    EXPECT_NEAR(a.dir_y, cy / l, 1e-4);
}

// A multileader: each leader line from its arrowhead to its leader's last point, the dogleg
// on from there, and the text at its location by its attachment (171).
TEST(Leaders, MultileaderLinesDoglegAndText) {
    struct Case {
        const char* attachment;  // "" for none given
        float x, y;
    };
    // "AB" of height 1 at (10, 10): top left by default, top right puts its end there.
    const Case cases[] = {{"", 10, 9}, {"1", 10, 9}, {"3", 8, 9}, {"5", 9, 9.5f}};
    for (const Case& c : cases) {
        std::string context = dxf_lines({"300", "CONTEXT_DATA{", "40", "1", "10", "9", "20", "10", "41", "1", "140",
                                         "0.5", "290", "1", "304", "AB", "12", "10", "22", "10", "13", "1", "23", "0"});
        if (c.attachment[0]) context += dxf_lines({"171", c.attachment});
        context += dxf_lines({"302", "LEADER{", "290", "1", "291", "1", "10", "8", "20", "10", "11", "1", "21", "0",
                              "40", "1", "304", "LEADER_LINE{", "10", "2", "20", "2", "91", "0", "305", "}", "303",
                              "}", "301", "}"});
        const auto recs = records_of(dxf_lines({"0", "MULTILEADER", "8", "NOTES", "100", "AcDbMLeader"}) + context +
                                     dxf_lines({"340", "1A", "42", "3"}));
        ASSERT_EQ(kinds(recs), (std::vector<int>{2, 7, 1, 3})) << c.attachment;
        ASSERT_EQ(recs[0].vertices.size(), 2u);
        EXPECT_TRUE(recs[0].vertices[0].x == 2 && recs[0].vertices[1].x == 8 && recs[0].vertices[1].y == 10);
        const Arrow a = arrow_of(solids(recs)[0]);
        EXPECT_EQ(std::tie(a.tip_x, a.tip_y), std::make_tuple(2.0f, 2.0f));
        EXPECT_NEAR(a.length, 0.5, 1e-5) << "the context's arrow size wins";
        EXPECT_EQ(segments(recs), (std::set<Segment>{seg(8, 10, 9, 10)})) << "the dogleg";
        const TextRecord t = texts(recs)[0];
        EXPECT_EQ(field_string(t.text), "AB");
        EXPECT_NEAR(t.x, c.x, 1e-5) << c.attachment;
        EXPECT_NEAR(t.y, c.y, 1e-5) << c.attachment;
        EXPECT_EQ(field_string(t.layer), "NOTES");
    }
}

// A leader of more points than are kept draws the first 65536 of them, none of the later
// values moved onto them.
TEST(Leaders, PointsPastTheLimitAreReadPast) {
    std::string leader = dxf_lines({"0", "LEADER", "8", "0", "71", "0"});
    for (int i = 0; i < 70000; ++i) leader += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i < 65536 ? 1 : 9) + "\n";
    const auto recs = records_of(leader);
    std::size_t vertices = 0;
    float last_x = -1;
    for (const Record& r : recs) {
        ASSERT_EQ(r.kind, 2);
        // Chained records share their ends: count each record's vertices but its first.
        vertices += r.vertices.size() - (vertices == 0 ? 0 : 1);
        for (const VertexRecord& v : r.vertices) EXPECT_EQ(v.y, 1.0f);
        last_x = r.vertices.back().x;
    }
    EXPECT_EQ(vertices, 65536u);
    EXPECT_EQ(last_x, 65535.0f);
}

std::string linear_dimension(const std::string& block, const std::string& text) {
    return dxf_lines({"0", "DIMENSION", "8", "DIMS", "2", block, "10", "20", "20", "30", "11", "15", "21", "30.5",
                      "70", "32", "1", text, "13", "10", "23", "20", "14", "20", "24", "20", "50", "0"});
}

// Without its block a linear dimension is drawn from its points: the dimension line between
// the projections of the two measured points, an arrowhead at each end pointing outwards,
// the extension lines from a little off the points to a little beyond the line, and the
// value where the text point is; group 1 decides what the value shows.
TEST(Dimensions, LinearFromItsDefinitionPoints) {
    const auto recs = records_of(linear_dimension("*D1", ""));
    // Offset 0.0625 and overshoot 0.18, times the overall scale 2.
    EXPECT_EQ(segments(recs), (std::set<Segment>{seg(10, 30, 20, 30), seg(10, 20.125f, 10, 30.36f),
                                                 seg(20, 20.125f, 20, 30.36f)}));
    const auto arrows = solids(recs);
    ASSERT_EQ(arrows.size(), 2u);
    const Arrow a = arrow_of(arrows[0]), b = arrow_of(arrows[1]);
    EXPECT_EQ(std::tie(a.tip_x, a.tip_y), std::make_tuple(10.0f, 30.0f));
    EXPECT_NEAR(a.dir_x, -1, 1e-6);
    EXPECT_EQ(std::tie(b.tip_x, b.tip_y), std::make_tuple(20.0f, 30.0f));
    EXPECT_NEAR(b.dir_x, 1, 1e-6);
    EXPECT_NEAR(a.length, 1.0, 1e-5);
    const auto t = texts(recs);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(field_string(t[0].text), "10.00");
    EXPECT_EQ(field_string(t[0].layer), "DIMS");
    // Centred on the text point: 5 characters of height 0.5.
    EXPECT_NEAR(t[0].x, 15 - 1.25, 1e-4);
    EXPECT_NEAR(t[0].y, 30.5 - 0.25, 1e-4);
    EXPECT_EQ(t[0].height, 0.5f);

    struct Case {
        const char* group1;
        const char* shown;  // "" for no text
    };
    const Case cases[] = {{"<>", "10.00"}, {"L=<> mm", "L=10.00 mm"}, {"fixed", "fixed"}, {" ", ""},
                          {"%%c<>", "\xED" "10.00"}};
    for (const Case& c : cases) {
        const auto tr = texts(records_of(linear_dimension("*D1", c.group1)));
        if (c.shown[0] == '\0') {
            EXPECT_TRUE(tr.empty()) << c.group1;
            continue;
        }
        ASSERT_EQ(tr.size(), 1u) << c.group1;
        EXPECT_EQ(field_string(tr[0].text), c.shown) << c.group1;
    }
}

// A text point left at the origin stands for "where the dimension puts it" unless the flags
// say the user placed it there (128): then it is taken as it stands.
TEST(Dimensions, TextPointAtTheOrigin) {
    struct Case {
        const char* flags;
        float x, y;
    };
    // Above the middle of the dimension line by half the height and the gap: (15, 30.43).
    const Case cases[] = {{"32", 13.75f, 30.18f}, {"160", -1.25f, -0.25f}};
    for (const Case& c : cases) {
        const auto t = texts(records_of(dxf_lines({"0", "DIMENSION", "8", "0", "10", "20", "20", "30", "11", "0", "21",
                                                   "0", "70", c.flags, "13", "10", "23", "20", "14", "20", "24", "20"})));
        ASSERT_EQ(t.size(), 1u) << c.flags;
        EXPECT_NEAR(t[0].x, c.x, 1e-4) << c.flags;
        EXPECT_NEAR(t[0].y, c.y, 1e-4) << c.flags;
    }
}

// A dimension drawn from its points takes the sizes of the dimension style its group 3
// names, the header's where the style gives none or is not there.
TEST(Dimensions, SizesOfTheirDimensionStyle) {
    const std::string tables = dxf_lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "DIMSTYLE", "70", "1",
                                          "0", "DIMSTYLE", "105", "27", "100", "AcDbDimStyleTableRecord", "2", "BIG",
                                          "70", "0", "40", "3", "41", "1", "140", "0.5", "271", "1", "0", "ENDTAB", "0",
                                          "ENDSEC"});
    struct Case {
        const char* style;
        double arrow, height;
        const char* text;
    };
    // BIG: arrows 1 x 3, text 0.5 x 3, one decimal; otherwise the header's 0.5 x 2, 0.25 x 2, two.
    const Case cases[] = {{"BIG", 3, 1.5, "10.0"}, {"Standard", 1, 0.5, "10.00"}};
    for (const Case& c : cases) {
        TempDir dir;
        const auto recs = records_of(kDimHeader + tables,
                                     dxf_lines({"0", "DIMENSION", "8", "0", "2", "*D1", "3", c.style, "10", "20", "20",
                                                "30", "11", "15", "21", "30.5", "70", "32", "13", "10", "23", "20",
                                                "14", "20", "24", "20"}),
                                     dir);
        const auto arrows = solids(recs);
        ASSERT_EQ(arrows.size(), 2u) << c.style;
        EXPECT_NEAR(arrow_of(arrows[0]).length, c.arrow, 1e-5) << c.style;
        const auto t = texts(recs);
        ASSERT_EQ(t.size(), 1u) << c.style;
        EXPECT_NEAR(t[0].height, c.height, 1e-6) << c.style;
        EXPECT_EQ(field_string(t[0].text), c.text) << c.style;
    }
}

// A dimension whose block was written is drawn through it, inserted as it stands; one whose
// block is empty or missing, and every one under -E, from its points.
TEST(Dimensions, ThroughTheirBlockWhenItHasSomething) {
    const std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "DIMA", "70",
                                          "0", "10", "0", "20", "0", "0", "LINE", "8", "0", "10", "10", "20", "30",
                                          "11", "20", "21", "30", "0", "ENDBLK", "0", "BLOCK", "8", "0", "2", "DIMB",
                                          "70", "0", "10", "0", "20", "0", "0", "ENDBLK", "0", "BLOCK", "8", "0",
                                          "2", "*D2", "70", "1", "10", "0", "20", "0", "0", "SOLID", "8", "0", "10",
                                          "1", "20", "1", "0", "ENDBLK", "0", "ENDSEC"});
    struct Case {
        const char* block;
        DisplayFlags flags;
        bool inserted;
    };
    DisplayFlags entities_only;
    entities_only.entities_only = 1;
    const Case cases[] = {{"DIMA", {}, true},   {"*D2", {}, true},    {"DIMB", {}, false},
                          {"NOSUCH", {}, false}, {"*D3", {}, false}, {"DIMA", entities_only, false}};
    for (const Case& c : cases) {
        TempDir dir;
        const auto recs = records_of(kDimHeader + blocks, linear_dimension(c.block, ""), dir, c.flags);
        if (c.inserted) {
            // The block's entities on layer "0" lie on the dimension's layer, so a style
            // record naming DIMS comes first.
            ASSERT_EQ(kinds(recs), (std::vector<int>{30, 9})) << c.block;
            EXPECT_EQ(field_string(decode_style(recs[0].body.data()).layer), "DIMS") << c.block;
            const InsertRecord i = decode_insert(recs[1].body.data());
            EXPECT_EQ(field_string(i.block_name), c.block);
            EXPECT_TRUE(i.x == 0 && i.y == 0 && i.x_scale == 1 && i.y_scale == 1 && i.rotation == 0);
        } else {
            EXPECT_EQ(segments(recs).size(), 3u) << c.block;
            EXPECT_EQ(solids(recs).size(), 2u) << c.block;
        }
    }
}

// The other kinds from their points: aligned, radius, diameter, and both angular forms, by
// what each measures and where its arrowheads point.
TEST(Dimensions, OtherKindsMeasureWhatTheyShow) {
    struct Case {
        const char* label;
        std::string groups;
        const char* text;
        std::size_t arrows;
    };
    const Case cases[] = {
        {"aligned", dxf_lines({"70", "33", "10", "3", "20", "4", "13", "0", "23", "0", "14", "6", "24", "8"}),
         "10.00", 2},
        {"radius", dxf_lines({"70", "4", "10", "0", "20", "0", "15", "3", "25", "4"}), "R5.00", 1},
        {"diameter", dxf_lines({"70", "3", "10", "-3", "20", "-4", "15", "3", "25", "4"}), "\xED" "10.00", 2},
        {"angular, three points", dxf_lines({"70", "5", "15", "0", "25", "0", "13", "5", "23", "0", "14", "0", "24",
                                             "5", "10", "3", "20", "3"}),
         "90\xF8", 2},
        {"angular, the reflex side", dxf_lines({"70", "5", "15", "0", "25", "0", "13", "5", "23", "0", "14", "0",
                                                "24", "5", "10", "-3", "20", "-3"}),
         "270\xF8", 2},
        {"angular, two lines", dxf_lines({"70", "2", "13", "1", "23", "0", "14", "5", "24", "0", "10", "0", "20",
                                          "1", "15", "0", "25", "5", "16", "2", "26", "2"}),
         "90\xF8", 2},
    };
    for (const Case& c : cases) {
        const auto recs = records_of(dxf_lines({"0", "DIMENSION", "8", "0", "2", "*D9"}) + c.groups);
        const auto t = texts(recs);
        ASSERT_EQ(t.size(), 1u) << c.label;
        EXPECT_EQ(field_string(t[0].text), c.text) << c.label;
        EXPECT_EQ(solids(recs).size(), c.arrows) << c.label;
    }
}

// An arc length dimension is read as a dimension: through its block, or, without one, from its
// points by its type (the first group 70; its own subclass brings another).
TEST(Dimensions, ArcDimensionAsADimension) {
    const std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "*D4", "70",
                                          "1", "10", "0", "20", "0", "0", "ARC", "8", "0", "10", "0", "20", "0",
                                          "40", "5", "50", "0", "51", "90", "0", "ENDBLK", "0", "ENDSEC"});
    const std::string arc_dimension =
        dxf_lines({"0", "ARC_DIMENSION", "8", "0", "100", "AcDbDimension", "2", "*D4", "10", "3", "20", "3", "70",
                   "37", "42", "7.85", "100", "AcDbArcDimension", "13", "5", "23", "0", "14", "0", "24", "5", "15",
                   "0", "25", "0", "70", "0"});
    {
        TempDir dir;
        const auto recs = records_of(kDimHeader + blocks, arc_dimension, dir, {});
        ASSERT_EQ(kinds(recs), (std::vector<int>{9}));
        EXPECT_EQ(field_string(decode_insert(recs[0].body.data()).block_name), "*D4");
    }
    const auto recs = records_of(arc_dimension);
    EXPECT_EQ(texts(recs).size(), 1u);
    EXPECT_EQ(solids(recs).size(), 2u);
    const std::vector<int> k = kinds(recs);
    EXPECT_EQ(std::count(k.begin(), k.end(), 5), 1) << "the dimension arc, not a linear dimension's line";
}

// A table is its block inserted at its point and turned to its direction; without its block
// it draws nothing.
TEST(Tables, ThroughTheirBlock) {
    const std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "*T1", "70", "1",
                                          "10", "0", "20", "0", "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "5",
                                          "21", "0", "0", "ENDBLK", "0", "ENDSEC"});
    auto table = [](const char* block) {
        return dxf_lines({"0", "ACAD_TABLE", "8", "0", "100", "AcDbEntity", "100", "AcDbBlockReference", "2", block,
                          "10", "105", "20", "145", "100", "AcDbTable", "11", "0", "21", "1", "10", "999", "90", "22"});
    };
    TempDir dir;
    const auto recs = records_of(blocks, table("*T1") + table("*T9"), dir);
    ASSERT_EQ(kinds(recs), (std::vector<int>{9}));
    const InsertRecord i = decode_insert(recs[0].body.data());
    EXPECT_EQ(field_string(i.block_name), "*T1");
    EXPECT_EQ(i.x, 105.0f);
    EXPECT_EQ(i.y, 145.0f);
    EXPECT_NEAR(i.rotation, 90.0f, 1e-4);
}

// The new entities keep their own colour, as every entity does: a style record before their
// records, the layer's colour again after; one in paper space leaves nothing.
TEST(Annotations, OwnColourAndPaperSpace) {
    const auto recs = records_of(dxf_lines({"0", "LEADER", "8", "NOTES", "62", "1", "71", "1", "10", "0", "20", "0",
                                            "10", "3", "20", "4", "0", "3DFACE", "8", "0", "10", "0", "20", "0", "11",
                                            "1", "21", "0", "12", "1", "22", "1", "13", "0", "23", "1", "70", "15",
                                            "0", "XLINE", "8", "0", "67", "1", "10", "0", "20", "0", "11", "1", "21",
                                            "0", "0", "ATTDEF", "8", "0", "62", "3", "10", "0", "20", "0", "40", "1",
                                            "1", "", "2", "TAG", "70", "0"}));
    // LEADER: style red, its polyline and arrowhead; the 3DFACE with every edge hidden draws
    // nothing; the paper-space XLINE nothing; the ATTDEF green.
    ASSERT_EQ(kinds(recs), (std::vector<int>{30, 2, 7, 30, 3}));
    EXPECT_EQ(decode_style(recs[0].body.data()).colour, 1);
    EXPECT_EQ(decode_style(recs[3].body.data()).colour, 3);
}

// MLINE elements run at their offsets along each vertex's mitre; without element
// parameters, one line through the vertices.
TEST(MLines, ElementsAtTheirOffsets) {
    auto mline = [](bool with_elements) {
        std::string s = dxf_lines({"0", "MLINE", "8", "WALLS", "2", "STANDARD", "40", "1", "71", "1", "72", "2", "73",
                                   with_elements ? "2" : "0"});
        for (const char* x : {"0", "10"}) {
            s += dxf_lines({"11", x, "21", "0", "12", "1", "22", "0", "13", "0", "23", "1"});
            if (with_elements)
                s += dxf_lines({"74", "2", "41", "0.5", "41", "0", "75", "0", "74", "2", "41", "-0.5", "41", "0",
                                "75", "0"});
        }
        return s;
    };
    const auto recs = records_of(mline(true));
    ASSERT_EQ(kinds(recs), (std::vector<int>{2, 2}));
    EXPECT_EQ(recs[0].vertices[0].y, 0.5f);
    EXPECT_EQ(recs[0].vertices[1].x, 10.0f);
    EXPECT_EQ(recs[0].vertices[1].y, 0.5f);
    EXPECT_EQ(recs[1].vertices[1].y, -0.5f);
    const auto plain = records_of(mline(false));
    ASSERT_EQ(kinds(plain), (std::vector<int>{2}));
    EXPECT_EQ(plain[0].vertices[1].y, 0.0f);
}

// WIPEOUT and IMAGE are drawn as their frames: the clip boundary (pixels from the top left)
// or, without one, the whole image, carried by the pixel vectors. A wipeout's frame comes
// after a mask of the same ring, filled in the background.
TEST(Frames, WipeoutAndImageFrames) {
    const auto recs = records_of(
        dxf_lines({"0", "WIPEOUT", "8", "0", "10", "10", "20", "20", "11", "4", "21", "0", "12", "0", "22", "2", "13",
                   "1", "23", "1", "71", "1", "91", "2", "14", "-0.5", "24", "-0.5", "14", "0.5", "24", "0.5",
                   "0", "IMAGE", "8", "0", "10", "0", "20", "0", "11", "0.5", "21", "0", "12", "0", "22", "0.5", "13",
                   "100", "23", "50"}));
    ASSERT_EQ(kinds(recs), (std::vector<int>{33, 2, 2}));
    auto corners = [](const Record& r) {
        std::set<std::pair<float, float>> s;
        for (const VertexRecord& v : r.vertices) s.insert({v.x, v.y});
        return s;
    };
    const std::set<std::pair<float, float>> wipeout{{10, 20}, {14, 20}, {14, 22}, {10, 22}};
    const FillHeader mask = decode_fill_header(recs[0].body.data());
    EXPECT_EQ(mask.flags, FILL_MASK);
    EXPECT_EQ(mask.colour, 0);
    FillPayload ring;
    decode_fill_payload(mask, recs[0].body.data() + kFillHeaderSize, ring);
    ASSERT_EQ(ring.ring_sizes, (std::vector<std::int32_t>{4}));
    std::set<std::pair<float, float>> masked;
    for (std::size_t i = 0; i + 1 < ring.points.size(); i += 2) masked.insert({ring.points[i], ring.points[i + 1]});
    EXPECT_EQ(masked, wipeout);
    EXPECT_EQ(corners(recs[1]), wipeout);
    EXPECT_EQ(corners(recs[2]), (std::set<std::pair<float, float>>{{0, 0}, {50, 0}, {50, 25}, {0, 25}}));
    EXPECT_EQ(decode_polyline(recs[1].body.data()).flags & 1, 1);
}

// Hostile counts and indexes take no more than the vertices given, and the reading stays in
// step: the LINE after each entity is still read.
TEST(Faces, HostileMeshesAndLeadersStayBounded) {
    const std::string after = dxf_lines({"0", "LINE", "8", "AFTER", "10", "0", "20", "0", "11", "1", "21", "1"});
    const std::string cases[] = {
        dxf_lines({"0", "POLYLINE", "8", "0", "66", "1", "70", "16", "71", "2147483647", "72", "2147483647"}) +
            vertex(0, 0, 64) + vertex(1, 1, 64) + dxf_lines({"0", "SEQEND"}),
        dxf_lines({"0", "POLYLINE", "8", "0", "66", "1", "70", "64", "71", "-5", "72", "0"}) +
            vertex(0, 0, 128, {-2147483647, 2147483647, 0, 5}) + dxf_lines({"0", "SEQEND"}),
        dxf_lines({"0", "POLYLINE", "8", "0", "66", "1", "70", "80"}) + dxf_lines({"0", "SEQEND"}),
        dxf_lines({"0", "LEADER", "8", "0", "76", "1000000", "10", "0", "20", "0"}),
        dxf_lines({"0", "DIMENSION", "8", "0", "70", "2", "10", "nan", "20", "1e300", "42", "inf"}),
        dxf_lines({"0", "MULTILEADER", "8", "0", "300", "CONTEXT_DATA{", "302", "LEADER{", "304", "LEADER_LINE{",
                   "10", "1", "20", "1", "305", "}", "303", "}", "304", "x", "290", "1", "301", "}"}),
    };
    for (const std::string& c : cases) {
        const auto recs = records_of(c + after);
        ASSERT_FALSE(recs.empty()) << c;
        EXPECT_EQ(recs.back().kind, 1) << c;
        EXPECT_EQ(field_string(decode_line(recs.back().body.data()).layer), "AFTER") << c;
    }
}

}  // namespace
}  // namespace zelk
