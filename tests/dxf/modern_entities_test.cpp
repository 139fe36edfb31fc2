// LWPOLYLINE, ELLIPSE, SPLINE and MTEXT, the entities of later releases, as the converter
// turns them into POLYLINE and TEXT records.
#include <gtest/gtest.h>

#include <cmath>

#include "dxf/dxf_reader.h"
#include "support/dxf_fixtures.h"
#include "support/dxf_generator.h"

namespace zelk {
namespace {

using namespace zelk::test;

std::vector<Record> entity_records(const std::string& entities) {
    TempDir dir;
    const Converted c = convert_text(gen_drawing("", entities), dir);
    EXPECT_EQ(c.exit_code, -1);
    std::vector<Record> records = split_records(c.records);
    if (!records.empty() && records.back().kind == 10) records.pop_back();
    return records;
}

std::vector<GenVertex> zigzag(int n, double width = -1) {
    std::vector<GenVertex> v;
    for (int i = 0; i < n; ++i) v.push_back({i * 2.0, (i % 2) * 3.0 + i * 0.25, width});
    return v;
}

// Up to 100 vertices, an LWPOLYLINE gives the very record a POLYLINE of the same geometry
// gives: vertices, widths, closing copy, flags and layer.
TEST(LwPolyline, SameRecordsAsThePolylineOfTheSameGeometry) {
    struct Case {
        const char* label;
        std::vector<GenVertex> vertices;
        bool closed;
        double width;
    };
    std::vector<GenVertex> own_widths = zigzag(5);
    own_widths[1].width = 2.5;  // later vertices without a width of their own get 0
    own_widths[3].width = 1.0;
    const Case cases[] = {
        {"open", zigzag(4), false, 0},
        {"closed", zigzag(4), true, 0},
        {"constant width", zigzag(6), false, 1.5},
        {"closed and wide", zigzag(3), true, 0.75},
        {"widths of the vertices", own_widths, false, 2.0},
        {"closed with 99", zigzag(99), true, 0},
        {"100 open", zigzag(100), false, 0},
        {"100 closed: the closing copy is a 101st vertex record", zigzag(100), true, 0.5},
        {"one vertex", zigzag(1), false, 0},
    };
    for (const Case& c : cases) {
        const auto old_style = entity_records(gen_polyline("WALLS", c.vertices, c.closed, c.width));
        const auto new_style = entity_records(gen_lwpolyline("WALLS", c.vertices, c.closed, c.width));
        ASSERT_EQ(old_style.size(), 1u) << c.label;
        ASSERT_EQ(new_style.size(), 1u) << c.label;
        EXPECT_EQ(new_style[0].kind, 2) << c.label;
        EXPECT_EQ(new_style[0].body, old_style[0].body) << c.label;
        ASSERT_EQ(new_style[0].vertices.size(), old_style[0].vertices.size()) << c.label;
        for (std::size_t i = 0; i < old_style[0].vertices.size(); ++i) {
            const VertexRecord &a = old_style[0].vertices[i], &b = new_style[0].vertices[i];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.width == b.width && a.flags == b.flags)
                << c.label << " vertex " << i;
        }
    }
}

// Longer ones become a chain of open records of at most 100 vertices, each starting where the
// last one ended, with every vertex in order; a closed one returns to its first point.
TEST(LwPolyline, LongOnesAreChainedWithNothingLost) {
    struct Case {
        int vertices;
        bool closed;
        std::size_t records;
    };
    const Case cases[] = {{101, false, 2}, {150, false, 2}, {199, false, 2}, {200, false, 3},
                          {101, true, 2},  {199, true, 3},  {250, true, 3},  {1000, false, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + (c.closed ? " closed" : " open"));
        const auto geometry = zigzag(c.vertices, 0.5);
        const auto records = entity_records(gen_lwpolyline("L", geometry, c.closed));
        ASSERT_EQ(records.size(), c.records);
        std::vector<VertexRecord> joined;
        for (std::size_t r = 0; r < records.size(); ++r) {
            const PolylineRecord p = decode_polyline(records[r].body.data());
            EXPECT_EQ(p.flags & 1, 0) << "pieces are open";
            EXPECT_EQ(field_string(p.layer), "L");
            ASSERT_LE(records[r].vertices.size(), 100u);
            ASSERT_GE(records[r].vertices.size(), 2u);
            if (r > 0) {
                EXPECT_EQ(records[r].vertices.front().x, joined.back().x) << "piece " << r;
                EXPECT_EQ(records[r].vertices.front().y, joined.back().y) << "piece " << r;
            }
            joined.insert(joined.end(), records[r].vertices.begin() + (r > 0 ? 1 : 0), records[r].vertices.end());
        }
        std::vector<GenVertex> expected = geometry;
        if (c.closed) expected.push_back(geometry.front());
        ASSERT_EQ(joined.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_FLOAT_EQ(joined[i].x, float(expected[i].x)) << i;
            EXPECT_FLOAT_EQ(joined[i].y, float(expected[i].y)) << i;
            EXPECT_FLOAT_EQ(joined[i].width, 0.5f) << i;
        }
    }
}

TEST(LwPolyline, ElevationBulgesAndNamesWithBlanks) {
    const std::string dxf = dxf_lines({"0", "LWPOLYLINE", "8", "Walls and doors", "38", "7.5", "70", "0",
                                       "10", "1", "20", "2", "42", "0.5", "10", "3", "20", "4", "0", "ENDSEC"});
    const auto records = entity_records(dxf);
    ASSERT_EQ(records.size(), 1u);
    const PolylineRecord p = decode_polyline(records[0].body.data());
    EXPECT_EQ(field_string(p.layer), "Walls and doors") << "the whole name, as the TABLES reader keeps it";
    ASSERT_EQ(records[0].vertices.size(), 17u) << "a bulge is an arc of 16 chords";
    for (const VertexRecord& v : records[0].vertices) EXPECT_FLOAT_EQ(v.z, 7.5f);
    EXPECT_FLOAT_EQ(records[0].vertices[16].x, 3);
    EXPECT_FLOAT_EQ(records[0].vertices[16].y, 4);
}

// Entities cut off by the end of the input, or with empty value lines, still end cleanly.
TEST(LaterEntities, CutOffAndEmptyValuesEndCleanly) {
    const char* const kinds[] = {"LWPOLYLINE", "ELLIPSE", "SPLINE", "MTEXT"};
    for (const char* kind : kinds) {
        const std::string body = dxf_lines({"0", kind, "8", "", "10", "1", "20", "2", "40"});
        for (std::size_t cut = 0; cut <= body.size(); ++cut) {
            TempDir dir;
            const Converted c = convert_text(dxf_lines({"0", "SECTION", "2", "ENTITIES"}) + body.substr(0, cut), dir);
            bool complete = false;
            split_records(c.records, &complete);
            EXPECT_TRUE(complete) << kind << " cut at " << cut;
            EXPECT_TRUE(c.result.ended_early) << kind << " cut at " << cut;
        }
        // An empty value line followed by the rest of the entity and another entity.
        const auto records = entity_records(dxf_lines({"0", kind, "8", "", "10", "1", "20", "2", "11", "3", "21",
                                                       "0", "1", "Hi", "0", "LINE", "8", "0", "10", "0", "20",
                                                       "0", "11", "1", "21", "1"}));
        ASSERT_FALSE(records.empty()) << kind;
        EXPECT_EQ(records.back().kind, 1) << kind << ": the LINE after it is read";
    }
}

double distance(double x, double y) { return std::hypot(x, y); }

TEST(Ellipse, ChordsLieOnTheEllipseFromStartToEnd) {
    struct Case {
        const char* label;
        Point2 major;
        double ratio, start, end;
        bool mirrored;
        Point2 first, last;
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        {"full, major along x", {4, 0}, 0.5, 0, 2 * pi, false, {4, 0}, {4, 0}},
        {"upper half", {4, 0}, 0.5, 0, pi, false, {4, 0}, {-4, 0}},
        {"quarter from the minor axis", {0, 3}, 1.0 / 3, pi / 2, pi, false, {-1, 0}, {0, -3}},
        {"mirrored: the upper half runs below", {4, 0}, 0.5, 0, pi / 2, true, {4, 0}, {0, -2}},
        {"end before start wraps around", {4, 0}, 0.5, 3 * pi / 2, pi / 2, false, {0, -2}, {0, 2}},
    };
    for (const Case& c : cases) {
        const auto pts = ellipse_points({10, 20}, c.major, c.ratio, c.start, c.end, c.mirrored);
        ASSERT_EQ(pts.size(), std::size_t(ELLIPSE_CHORDS + 1)) << c.label;
        EXPECT_NEAR(pts.front().x - 10, c.first.x, 1e-5) << c.label;
        EXPECT_NEAR(pts.front().y - 20, c.first.y, 1e-5) << c.label;
        EXPECT_NEAR(pts.back().x - 10, c.last.x, 1e-5) << c.label;
        EXPECT_NEAR(pts.back().y - 20, c.last.y, 1e-5) << c.label;
        // Every point on the ellipse: in the axes' own frame (u along major), (u/a)^2 + (v/b)^2 = 1.
        const double a = distance(c.major.x, c.major.y), b = a * c.ratio;
        for (const Point2& p : pts) {
            const double dx = p.x - 10, dy = p.y - 20;
            const double u = (dx * c.major.x + dy * c.major.y) / a, v = (-dx * c.major.y + dy * c.major.x) / a;
            EXPECT_NEAR(u * u / (a * a) + v * v / (b * b), 1.0, 1e-5) << c.label;
        }
    }
}

TEST(Ellipse, RecordIsAPolylineOfItsChordsOnItsLayer) {
    const auto records = entity_records(dxf_lines({"0", "ELLIPSE", "5", "A1", "100", "AcDbEntity", "8", "CURVES",
                                                   "100", "AcDbEllipse", "10", "1", "20", "2", "30", "0", "11",
                                                   "0", "21", "5", "31", "0", "40", "0.4", "41", "0", "42",
                                                   "3.14159265"}));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].kind, 2);
    EXPECT_EQ(field_string(decode_polyline(records[0].body.data()).layer), "CURVES");
    const auto& v = records[0].vertices;
    ASSERT_EQ(v.size(), std::size_t(ELLIPSE_CHORDS + 1));
    EXPECT_NEAR(v.front().x, 1, 1e-5);
    EXPECT_NEAR(v.front().y, 7, 1e-5);
    EXPECT_NEAR(v[ELLIPSE_CHORDS / 2].x, -1, 1e-5) << "half way: the minor axis end, to the left of +y";
    EXPECT_NEAR(v.back().y, -3, 1e-4);
}

// A point of a Bezier curve, the spline of one span with clamped knots.
Point2 bezier(const std::vector<Point2>& p, double t) {
    std::vector<Point2> q = p;
    for (std::size_t r = 1; r < q.size(); ++r)
        for (std::size_t i = 0; i + r < p.size(); ++i)
            q[i] = {q[i].x + (q[i + 1].x - q[i].x) * t, q[i].y + (q[i + 1].y - q[i].y) * t};
    return q[0];
}

TEST(Spline, CurvesFromDegreeKnotsControlPointsAndWeights) {
    const std::vector<Point2> four{{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    // A cubic with clamped knots of one span is the Bezier curve of its control points.
    auto cubic = spline_points(3, {0, 0, 0, 0, 1, 1, 1, 1}, four, {});
    ASSERT_EQ(cubic.size(), std::size_t(SPLINE_CHORDS_PER_SPAN + 1));
    for (std::size_t k = 0; k < cubic.size(); ++k) {
        const Point2 b = bezier(four, double(k) / SPLINE_CHORDS_PER_SPAN);
        EXPECT_NEAR(cubic[k].x, b.x, 1e-12) << k;
        EXPECT_NEAR(cubic[k].y, b.y, 1e-12) << k;
    }
    // Knots that do not fit are replaced: the same curve.
    const auto replaced = spline_points(3, {0, 1, 2}, four, {});
    ASSERT_EQ(replaced.size(), cubic.size());
    for (std::size_t k = 0; k < cubic.size(); ++k) EXPECT_NEAR(replaced[k].x, cubic[k].x, 1e-12);
    // Degree 1 is the control polygon itself.
    const auto polygon = spline_points(1, {}, four, {});
    ASSERT_EQ(polygon.size(), four.size());
    for (std::size_t k = 0; k < four.size(); ++k) EXPECT_EQ(polygon[k].y, four[k].y);
    // Weights: the rational quadratic of a quarter circle stays on the circle.
    const double w = std::sqrt(0.5);
    const auto quarter = spline_points(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1});
    ASSERT_FALSE(quarter.empty());
    for (const Point2& p : quarter) EXPECT_NEAR(distance(p.x, p.y), 1.0, 1e-12);
    EXPECT_NEAR(quarter.back().x, 0, 1e-12);
    // Without the weights it would not: the check above can fail.
    const auto unweighted = spline_points(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {});
    EXPECT_GT(std::fabs(distance(unweighted[4].x, unweighted[4].y) - 1), 0.01);
    // Several spans: chords for each, and the curve ends at the last control point.
    const std::vector<Point2> six{{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, -1}, {5, 0}};
    const auto spans = spline_points(3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, six, {});
    ASSERT_EQ(spans.size(), std::size_t(3 * SPLINE_CHORDS_PER_SPAN + 1));
    EXPECT_NEAR(spans.front().x, 0, 1e-12);
    EXPECT_NEAR(spans.back().x, 5, 1e-12);
}

TEST(Spline, FitPointsAloneGiveACurveThroughThem) {
    const std::vector<Point2> fits{{0, 0}, {2, 3}, {5, 1}, {7, 4}};
    const auto curve = fit_points_curve(fits, false);
    ASSERT_EQ(curve.size(), 3 * SPLINE_CHORDS_PER_SPAN + 1u);
    for (std::size_t i = 0; i < fits.size(); ++i) {
        EXPECT_NEAR(curve[i * SPLINE_CHORDS_PER_SPAN].x, fits[i].x, 1e-12) << i;
        EXPECT_NEAR(curve[i * SPLINE_CHORDS_PER_SPAN].y, fits[i].y, 1e-12) << i;
    }
    const auto closed = fit_points_curve(fits, true);
    ASSERT_EQ(closed.size(), 4 * SPLINE_CHORDS_PER_SPAN + 1u);
    EXPECT_EQ(closed.back().x, 0);
    EXPECT_EQ(closed.back().y, 0);
    // Through the converter: fit points only (groups 11, 21).
    const auto records = entity_records(dxf_lines({"0", "SPLINE", "8", "S", "70", "8", "71", "3", "74", "3",
                                                   "11", "0", "21", "0", "11", "2", "21", "3", "11", "5", "21",
                                                   "1"}));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].vertices.size(), 2 * SPLINE_CHORDS_PER_SPAN + 1u);
    EXPECT_FLOAT_EQ(records[0].vertices[SPLINE_CHORDS_PER_SPAN].x, 2);
    EXPECT_FLOAT_EQ(records[0].vertices.back().y, 1);
}

TEST(Spline, ControlPointsKnotsAndWeightsThroughTheConverter) {
    // The quarter circle again, as a DXF writer puts it down.
    const auto records = entity_records(dxf_lines(
        {"0", "SPLINE", "8", "ARCS", "70", "12", "71", "2", "72", "6", "73", "3", "40", "0", "40", "0", "40", "0",
         "40", "1", "40", "1", "40", "1", "41", "1", "41", "0.7071067811865476", "41", "1", "10", "10", "20",
         "0", "30", "0", "10", "10", "20", "10", "30", "0", "10", "0", "20", "10", "30", "0"}));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(field_string(decode_polyline(records[0].body.data()).layer), "ARCS");
    ASSERT_EQ(records[0].vertices.size(), SPLINE_CHORDS_PER_SPAN + 1u);
    for (const VertexRecord& v : records[0].vertices) EXPECT_NEAR(distance(v.x, v.y), 10.0, 1e-4);
}

// A HELIX is its spline: the groups of its own subclass after it change nothing of the curve.
TEST(Spline, HelixIsDrawnAsItsSpline) {
    const std::vector<std::string> spline = {"100", "AcDbSpline", "70", "12", "71", "2", "72", "6", "73", "3",
                                             "40", "0", "40", "0", "40", "0", "40", "1", "40", "1", "40", "1",
                                             "41", "1", "41", "0.7071067811865476", "41", "1", "10", "10", "20",
                                             "0", "30", "0", "10", "10", "20", "10", "30", "0", "10", "0", "20",
                                             "10", "30", "0"};
    std::vector<std::string> as_spline = {"0", "SPLINE", "8", "ARCS"}, as_helix = {"0", "HELIX", "8", "ARCS"};
    as_spline.insert(as_spline.end(), spline.begin(), spline.end());
    as_helix.insert(as_helix.end(), spline.begin(), spline.end());
    for (const char* g : {"100", "AcDbHelix", "90", "29", "91", "63", "10", "0", "20", "0", "30", "0", "11", "10",
                          "21", "0", "31", "0", "12", "0", "22", "0", "32", "1", "40", "10", "41", "0.25", "42",
                          "1", "290", "1", "280", "1"})
        as_helix.push_back(g);
    auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    };
    const auto expected = entity_records(joined(as_spline));
    const auto records = entity_records(joined(as_helix));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].vertices.size(), expected[0].vertices.size());
    for (std::size_t i = 0; i < records[0].vertices.size(); ++i) {
        EXPECT_EQ(records[0].vertices[i].x, expected[0].vertices[i].x) << i;
        EXPECT_EQ(records[0].vertices[i].y, expected[0].vertices[i].y) << i;
    }
}

TEST(MText, LinesWithoutTheirFormatting) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Plain", {"Plain"}},
        {"One\\PTwo", {"One", "Two"}},
        {"{\\fArial|b1|i0|c0|p34;Bold} and {\\H2.5x;big}", {"Bold and big"}},
        {"\\C1;red\\C256; text", {"red text"}},
        {"a\\~b", {"a b"}},
        {"back\\\\slash \\{braces\\}", {"back\\slash {braces}"}},
        {"\\LUnder\\l \\OOver\\o \\KStrike\\k", {"Under Over Strike"}},
        {"\\A1;\\pxi-3,l3,t4;\\T1.2;\\Q15;\\W0.8;set", {"set"}},
        // A stack is set off from the text before it (this case read "11/2 in", eleven halves).
        {"1\\S1^2; in", {"1 1/2 in"}},
        {"75\\S0^ -0.05;", {"75 0/-0.05"}},
        {"5'-6\\H0.75x;\\S1/2;\\H1x;\"", {"5'-6 1/2\""}},
        {"x \\S1#4;", {"x 1/4"}},
        {"\\S3/4;", {"3/4"}},
        {"90\\U+00B0 \\U+00B1", {"90\xF8 \xF1"}},
        {"caf\xC3\xA9 \xC2\xB0", {"caf\x82 \xF8"}},
        {"keep \xB0 single bytes", {"keep \xB0 single bytes"}},
        {"tab^Iand^Jbreak", {"tab and", "break"}},
        {"Empty\\P\\PAfter", {"Empty", "", "After"}},
    };
    for (const Case& c : cases) EXPECT_EQ(mtext_lines(c.text), c.lines) << c.text;
}

TEST(MText, LinesWrapAtTheirWidth) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t columns;
        std::vector<std::string> wrapped;
    };
    const Case cases[] = {
        {{"short"}, 10, {"short"}},
        {{"exactly ten"}, 11, {"exactly ten"}},
        {{"one two three four"}, 9, {"one two", "three", "four"}},
        {{"one two  three"}, 7, {"one two", "three"}},
        {{"abcdefghijkl"}, 5, {"abcde", "fghij", "kl"}},
        {{"a", "", "b c"}, 1, {"a", "", "b", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_lines(c.lines, c.columns), c.wrapped) << c.lines[0];
    // Through the converter: width 10 at height 2 holds 5 characters a line; without a width
    // a line still keeps every word, at 80 characters a record.
    auto texts = [](const std::vector<Record>& records) {
        std::vector<std::string> t;
        for (const Record& r : records) t.emplace_back(field_string(decode_text(r.body.data()).text));
        return t;
    };
    EXPECT_EQ(texts(entity_records(dxf_lines({"0", "MTEXT", "8", "0", "40", "2", "41", "10", "1", "ab cd efgh"}))),
              (std::vector<std::string>{"ab cd", "efgh"}));
    const std::string words = "word " + std::string(90, 'x');
    EXPECT_EQ(texts(entity_records(dxf_lines({"0", "MTEXT", "8", "0", "40", "2", "1", words}))),
              (std::vector<std::string>{"word", std::string(80, 'x'), std::string(10, 'x')}));

    // A box narrower than a few characters wraps at 8: short words stay whole, as they do in
    // the dimension texts and column examples of real drawings, and a tiny width does not
    // make a record of every character.
    struct Narrow {
        const char* width;
        std::string text;
        std::vector<std::string> lines;
    };
    const Narrow narrow[] = {
        {"2.83", "11,45", {"11,45"}},
        {"0.09", "Line 1\\PLine 2", {"Line 1", "Line 2"}},
        {"0.5", "MIN. 22x30 ATTIC ACCESS", {"MIN.", "22x30", "ATTIC", "ACCESS"}},
        {"1e-9", "a b c d e f g h i", {"a b c d", "e f g h", "i"}},
        {"0.01", "abcdefghijklmnopq", {"abcdefgh", "ijklmnop", "q"}},
        {"12", "a b c d e f g h i", {"a b c d e f", "g h i"}},
    };
    for (const Narrow& n : narrow)
        EXPECT_EQ(texts(entity_records(dxf_lines({"0", "MTEXT", "8", "0", "40", "1", "41", n.width, "1", n.text}))),
                  n.lines)
            << n.text << " in " << n.width;
}

// Two lines, attached at each of the nine points: the bottom-left corners of the lines land
// where a block of lines of that height, each character one height wide, puts them.
TEST(MText, TwoLinesGiveTwoTextRecordsAtTheirPlaces) {
    struct Case {
        int attachment;
        double x0, y0, x1, y1;  // bottom left of the first and the second line
    };
    // Height 2, spacing 2 * 5/3, lines "Top line" (8 characters, 16 wide) and "2nd" (3, 6 wide);
    // the block is 2 + 10/3 high; insertion point (100, 50).
    const double block = 2 + 10.0 / 3;
    const Case cases[] = {
        {1, 100, 48, 100, 48 - 10.0 / 3},
        {2, 92, 48, 97, 48 - 10.0 / 3},
        {3, 84, 48, 94, 48 - 10.0 / 3},
        {4, 100, 48 + block / 2, 100, 48 + block / 2 - 10.0 / 3},
        {9, 84, 48 + block, 94, 48 + block - 10.0 / 3},
    };
    for (const Case& c : cases) {
        const auto records = entity_records(dxf_lines(
            {"0", "MTEXT", "5", "3A", "100", "AcDbEntity", "8", "NOTES", "100", "AcDbMText", "10", "100", "20", "50",
             "40", "2", "71", std::to_string(c.attachment), "1", "{\\fArial;Top} line\\P\\H3;2nd", "7", "Standard"}));
        ASSERT_EQ(records.size(), 2u) << c.attachment;
        const TextRecord a = decode_text(records[0].body.data()), b = decode_text(records[1].body.data());
        EXPECT_EQ(field_string(a.text), "Top line");
        EXPECT_EQ(field_string(b.text), "2nd");
        EXPECT_EQ(field_string(a.layer), "NOTES");
        EXPECT_EQ(field_string(a.style), "Standard");
        EXPECT_FLOAT_EQ(a.height, 2);
        EXPECT_NEAR(a.x, c.x0, 1e-4) << c.attachment;
        EXPECT_NEAR(a.y, c.y0, 1e-4) << c.attachment;
        EXPECT_NEAR(b.x, c.x1, 1e-4) << c.attachment;
        EXPECT_NEAR(b.y, c.y1, 1e-4) << c.attachment;
    }
}

TEST(MText, RotationFromTheAngleOrTheDirectionAndLongTextInPieces) {
    struct Case {
        const char* label;
        std::vector<std::string_view> groups;
        double rotation, x1, y1;  // rotation, and the second line's bottom left
    };
    const Case cases[] = {
        {"angle 90", {"50", "90"}, 90, 15 + 2 + 10.0 / 3, 5},
        {"direction straight up", {"11", "0", "21", "1"}, 90, 15 + 2 + 10.0 / 3, 5},
        {"direction wins over the angle", {"50", "45", "11", "-1", "21", "0"}, 180, 15, 5 + 2 + 10.0 / 3},
    };
    for (const Case& c : cases) {
        std::string dxf = dxf_lines({"0", "MTEXT", "8", "0", "10", "15", "20", "5", "40", "2"});
        for (std::string_view g : c.groups) dxf += std::string(g) + "\n";
        dxf += dxf_lines({"1", "A\\PB"});
        const auto records = entity_records(dxf);
        ASSERT_EQ(records.size(), 2u) << c.label;
        const TextRecord b = decode_text(records[1].body.data());
        EXPECT_NEAR(b.rotation, c.rotation, 1e-4) << c.label;
        EXPECT_NEAR(b.x, c.x1, 1e-4) << c.label;
        EXPECT_NEAR(b.y, c.y1, 1e-4) << c.label;
    }
    // Groups 3 come first and group 1 last, and join up; a line wraps at the 80 characters a
    // record holds; control codes are replaced. The blanks that start a value line are kept,
    // as for TEXT: a value is its whole line.
    const std::string chunk(250, 'x');
    const auto records = entity_records(dxf_lines({"0", "MTEXT", "8", "0", "40", "1", "3", chunk, "3", "yy\\P45%%d",
                                                   "1", " end"}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(field_string(decode_text(records[0].body.data()).text), std::string(80, 'x'));
    EXPECT_EQ(field_string(decode_text(records[3].body.data()).text), std::string(10, 'x') + "yy");
    EXPECT_EQ(field_string(decode_text(records[4].body.data()).text), "45\xF8" " end");
}

}  // namespace
}  // namespace zelk
