// The section and entity readers on small hand-written DXF fragments.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "dxf/dxf_reader.h"
#include "support/dxf_fixtures.h"
#include "support/modern_fixtures.h"

namespace zelk {
namespace {

using namespace zelk::test;

// The records of an ENTITIES section holding body, without the end byte.
std::vector<Record> entity_records(const std::string& body, Converted* full = nullptr) {
    // The text is converted in a directory of its own, so files from one conversion do not reach
    // the next. The checks below that use EXPECT record a failure and go on, because an ASSERT
    // macro can stand only in a function returning void.
    TempDir dir;
    Converted c = convert_text(entities_section(body), dir);
    EXPECT_EQ(c.exit_code, -1) << c.console;
    bool complete = false;
    // split_records also reports whether the bytes divided into whole records. A record cut short
    // thus fails here and not later in some field comparison.
    std::vector<Record> r = split_records(c.records, &complete);
    EXPECT_TRUE(complete);
    // The last record is the end record, kind 10 in the tests that split the bytes themselves. The
    // guard matters because pop_back on an empty vector is undefined, and the EXPECTs above let a
    // failed conversion get this far.
    if (!r.empty()) r.pop_back();
    // The move comes last because it empties c, whose records and console text are still needed
    // above. A caller that passes full gets the unsplit bytes, end byte included.
    if (full) *full = std::move(c);
    return r;
}

TEST(EntityReaders, LineByGroupCodes) {
    // Layer after the coordinates, a group code 00; the colour and line type groups give the
    // style record before the first LINE, and the second, without them, goes back to BYLAYER.
    const auto recs = entity_records(dxf_lines({"0", "LINE", "10", "1.5", "20", "-2", "30", "0.0", "62", "3", "6",
                                                "DASHED", "11", "4", "21", "5", "31", "6", "8", "WALLS", "0", "LINE",
                                                "8", std::string(40, 'L'), "00", "7", "11", "9"}));
    // Kind 30 is a style record and kind 1 a line. The styles therefore sit at indices 0 and 2,
    // each just before the line it applies to, and the lines at 1 and 3.
    ASSERT_EQ(kinds(recs), (std::vector<int>{30, 1, 30, 1}));
    EXPECT_EQ(decode_style(recs[0].body.data()).colour, 3);
    EXPECT_EQ(decode_style(recs[2].body.data()).colour, COLOUR_BYLAYER);
    const LineRecord a = decode_line(recs[1].body.data());
    // Codes 10 and 20 give the start point, 11, 21 and 31 the end point. The layer arrives after
    // them in the input, so these values also show that a late group 8 does not reset what was
    // read before it.
    EXPECT_EQ(a.x1, 1.5f);
    EXPECT_EQ(a.y1, -2.0f);
    EXPECT_EQ(a.x2, 4.0f);
    EXPECT_EQ(a.y2, 5.0f);
    EXPECT_EQ(a.z2, 6.0f);
    EXPECT_EQ(field_string(a.layer), "WALLS");
    const LineRecord b = decode_line(recs[3].body.data());
    EXPECT_EQ(field_string(b.layer), std::string(32, 'L'));  // 40 characters: 32 kept, no terminator
    EXPECT_EQ(b.x2, 9.0f) << "a group code written 00 does not end the entity";
    EXPECT_EQ(b.x1, 0.0f) << "groups that do not occur are zero";
}

// The 3DLINE of older drawings has the groups of a LINE and is drawn as one, on the plan.
TEST(EntityReaders, ThreeDLineIsALine) {
    // The groups are kept apart from the entity's name so that the same text can follow LINE and
    // 3DLINE. Any difference between the two records can then come only from the name.
    const auto groups = dxf_lines({"8", "FRAME", "10", "5", "20", "9", "30", "0", "11", "6", "21", "10", "31", "1"});
    const auto line = entity_records(dxf_lines({"0", "LINE"}) + groups);
    // The second 3DLINE shows that the name also ends an entity. If it were not known as a
    // keyword, the first one would not stop there and one record would come out instead of two.
    const auto three_d = entity_records(dxf_lines({"0", "3DLINE"}) + groups + dxf_lines({"0", "3DLINE", "8", "0"}));
    ASSERT_EQ(kinds(line), (std::vector<int>{1}));
    ASSERT_EQ(kinds(three_d), (std::vector<int>{1, 1}));
    // The encoded bytes are compared whole, so fields that are not decoded below must agree as
    // well.
    EXPECT_EQ(three_d[0].body, line[0].body);
    const LineRecord a = decode_line(three_d[0].body.data());
    EXPECT_EQ(field_string(a.layer), "FRAME");
    EXPECT_TRUE(a.x1 == 5.0f && a.y1 == 9.0f && a.x2 == 6.0f && a.y2 == 10.0f && a.z2 == 1.0f);
}

TEST(EntityReaders, FirstGroupIsTheLayer) {
    const auto recs = entity_records(dxf_lines({
        "0", "ARC", "8", "A", "10", "1", "40", "2", "50", "30", "51", "60", "8", "B",  // second 8 ignored
        "0", "POINT", "8", "P", "10", "7", "20", "8", "30", "9",
    }));
    // Records come out in the order of the input, so index 0 is the arc and index 1 the point. The
    // second group 8 of the arc, with the value B, must leave the layer at A.
    ASSERT_EQ(kinds(recs), (std::vector<int>{5, 8}));
    const ArcRecord a = decode_arc(recs[0].body.data());
    EXPECT_EQ(field_string(a.layer), "A");
    EXPECT_EQ(a.start_angle, 30.0f);
    EXPECT_EQ(a.end_angle, 60.0f);
    EXPECT_EQ(a.radius, 2.0f);
    const PointRecord p = decode_point(recs[1].body.data());
    EXPECT_EQ(field_string(p.layer), "P");
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.z, 9.0f);
}

// CIRCLE, ARC, POINT, TRACE and SOLID whose first group is not the layer: a later group 8
// names it, the first group then counts as any other; without a group 8 the first value
// stays the layer.
TEST(EntityReaders, LayerAfterAHandle) {
    // One CIRCLE per case. A field whose group is absent is expected to be 0, as x is when there
    // is no group 10.
    struct Case {
        const char* label;
        std::vector<std::string> groups;  // after "0", "CIRCLE"
        const char* layer;
        float x, radius;
    };
    // The first value after the entity's name is taken as the layer until a group 8 replaces it.
    // With 10, 4, 40, 3 the layer is therefore "4" and x stays 0, but with 10, 4, 8, REAL, 40, 3
    // the layer becomes REAL and the 4 goes back to being x.
    const Case cases[] = {
        {"release 11 with handles", {"5", "2F", "8", "REAL", "10", "1", "40", "3"}, "REAL", 1, 3},
        {"handle, owner and subclasses",
         {"5", "2F", "330", "1F", "100", "AcDbEntity", "8", "REAL", "100", "AcDbCircle", "10", "1", "40", "3"},
         "REAL", 1, 3},
        {"the first 8 after the handle wins", {"5", "2F", "8", "REAL", "40", "3", "8", "OTHER"}, "REAL", 0, 3},
        {"no group 8: the handle stays the layer", {"5", "2F", "10", "1", "40", "3"}, "2F", 1, 3},
        {"a coordinate first and a layer after it", {"10", "4", "8", "REAL", "40", "3"}, "REAL", 4, 3},
        {"a coordinate first and no layer", {"10", "4", "40", "3"}, "4", 0, 3},
        {"layer first, a second 8 passed over", {"8", "REAL", "10", "1", "8", "OTHER", "40", "3"}, "REAL", 1, 3},
        {"nothing after the layer", {"5", "2F", "8", "REAL"}, "REAL", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string body = dxf_lines({"0", "CIRCLE"});
        // The groups hold codes and values in turn, and both take a line of their own, so the
        // vector must have an even number of strings to keep the pairs in step.
        for (const std::string& g : c.groups) body += g + "\n";
        const auto recs = entity_records(body);
        ASSERT_EQ(kinds(recs), std::vector<int>{4});
        const CircleRecord r = decode_circle(recs[0].body.data());
        EXPECT_EQ(field_string(r.layer), c.layer);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.radius, c.radius);
    }
    // Cut off inside the entity after the layer: written with what it had, on its layer.
    TempDir dir;
    // This input stops without ENDSEC or EOF. It is converted directly because entity_records
    // expects exit code -1 and a complete set of records, neither of which is asked for here.
    const Converted cut = convert_text(dxf_lines({"0", "SECTION", "2", "ENTITIES", "0", "CIRCLE", "5", "2F", "8",
                                                  "REAL", "40", "3"}), dir);
    const auto cut_recs = split_records(cut.records);
    // These two are ASSERTs because the lines below index the first record and decode it as a
    // circle, which would be meaningless for an empty list or another kind.
    ASSERT_FALSE(cut_recs.empty());
    ASSERT_EQ(cut_recs[0].kind, 4);
    EXPECT_EQ(field_string(decode_circle(cut_recs[0].body.data()).layer), "REAL");
    EXPECT_EQ(decode_circle(cut_recs[0].body.data()).radius, 3.0f);
    // The other four take their layer the same way.
    const auto recs = entity_records(dxf_lines({
        "0", "ARC", "5", "1", "330", "1F", "8", "A", "40", "2", "50", "30",
        "0", "POINT", "5", "2", "8", "P", "10", "7",
        "0", "TRACE", "5", "3", "100", "AcDbEntity", "8", "T", "13", "4",
        "0", "SOLID", "5", "4", "8", "S", "12", "7",
    }));
    // The kinds follow the input: arc 5, point 8, trace 6, solid 7. The kind decides which decode
    // function may be used on the body, so this check has to pass before the decoding below.
    ASSERT_EQ(kinds(recs), (std::vector<int>{5, 8, 6, 7}));
    EXPECT_EQ(field_string(decode_arc(recs[0].body.data()).layer), "A");
    EXPECT_EQ(decode_arc(recs[0].body.data()).start_angle, 30.0f);
    EXPECT_EQ(field_string(decode_point(recs[1].body.data()).layer), "P");
    EXPECT_EQ(decode_point(recs[1].body.data()).x, 7.0f);
    EXPECT_EQ(field_string(decode_trace(recs[2].body.data()).layer), "T");
    // Corner n takes its x from group 10 + n, so code 13 fills corners[3] here and code 12 fills
    // corners[2] of the solid.
    EXPECT_EQ(decode_trace(recs[2].body.data()).corners[3].x, 4.0f);
    EXPECT_EQ(field_string(decode_solid(recs[3].body.data()).layer), "S");
    EXPECT_EQ(decode_solid(recs[3].body.data()).corners[2].x, 7.0f);
}

TEST(EntityReaders, TraceAndSolidCornersInAnyOrder) {
    const auto recs = entity_records(dxf_lines({"0", "TRACE", "8", "T", "13", "4", "23", "40", "12", "3", "22", "30",
                                                "11", "2", "21", "20", "10", "1", "20", "10", "33", "5", "0", "SOLID",
                                                "8", "S", "12", "7"}));
    ASSERT_EQ(kinds(recs), (std::vector<int>{6, 7}));
    const TraceRecord t = decode_trace(recs[0].body.data());
    // The input gives the corners from the last to the first. Corner i must still hold x = i + 1
    // and y = 10 * (i + 1); corner 2, for example, gets 3 from code 12 and 30 from code 22.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.corners[i].x, float(i + 1));
        EXPECT_EQ(t.corners[i].y, float(10 * (i + 1)));
    }
    // Code 33 is the z of the last corner and comes after the whole first corner, so a reader that
    // relied on the order of the groups would put the 5 elsewhere.
    EXPECT_EQ(t.corners[3].z, 5.0f);
    EXPECT_EQ(decode_solid(recs[1].body.data()).corners[2].x, 7.0f);
}

TEST(EntityReaders, InsertDefaultsAndGroups) {
    const auto recs = entity_records(dxf_lines({"0", "INSERT", "8", "IGNORED", "2", "DOOR", "10", "1", "20", "2",
                                                "0", "INSERT", "2", std::string(40, 'N'), "41", "2", "42", "3", "43",
                                                "4", "50", "90", "70", "3", "71", "2", "44", "5", "45", "6"}));
    // The length is asserted first because both records are indexed below. The first INSERT names
    // just a block and a position, which leaves its scales and rotation to the defaults.
    ASSERT_EQ(recs.size(), 2u);
    const InsertRecord a = decode_insert(recs[0].body.data());
    EXPECT_EQ(field_string(a.block_name), "DOOR");
    // A missing scale must be 1 and not 0, unlike the other groups left out, since a factor of 0
    // would shrink the block to a point.
    EXPECT_EQ(a.x_scale, 1.0f);
    EXPECT_EQ(a.y_scale, 1.0f);
    EXPECT_EQ(a.z_scale, 1.0f);
    EXPECT_EQ(a.rotation, 0.0f);
    EXPECT_EQ(a.y, 2.0f);
    const InsertRecord b = decode_insert(recs[1].body.data());
    // Was the name cut to its first 32 characters; a longer name now keeps 23 of them and a
    // hash of the whole, so that it cannot meet another long name's block.
    EXPECT_EQ(field_string(b.block_name), block_record_name(std::string(40, 'N')));
    // The line before compares the whole field with block_record_name. This one pins the form of
    // that result, 23 characters of the name and then a tilde, so a change made to both sides
    // alike would still be noticed.
    EXPECT_EQ(field_string(b.block_name).substr(0, 24), std::string(23, 'N') + "~");
    EXPECT_EQ(b.x_scale, 2.0f);
    EXPECT_EQ(b.z_scale, 4.0f);
    EXPECT_EQ(b.rotation, 90.0f);
    // Codes 70 and 71 are the counts of columns and rows, 44 and 45 the distances between them.
    // The input uses a different number for each, so swapped fields would fail.
    EXPECT_EQ(b.columns, 3);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.column_spacing, 5.0f);
    EXPECT_EQ(b.row_spacing, 6.0f);
}

TEST(EntityReaders, ShapesAndUnknownEntitiesLeaveNoTrace) {
    // A SHAPE needs a compiled shape file the drawing does not carry: it is passed over whole.
    const auto recs = entity_records(dxf_lines({"0", "LINE", "8", "0", "0", "SHAPE", "8", "0", "10", "1", "2",
                                                "BOX", "0", "BODY", "8", "0", "1", "12", "0", "LINE", "8", "0"}));
    // The LINE on either side shows that passing over the two entities stops exactly at the next
    // group 0. Reading too far would lose the second line.
    EXPECT_EQ(kinds(recs), (std::vector<int>{1, 1}));
}

// A name or a text is its whole line: blanks in a layer, a block and a style name leave every
// group after them in its place, and the block is found by its whole name.
TEST(EntityReaders, NamesWithBlanksStayWhole) {
    // The block is defined before the INSERT that uses it, and both are read in one conversion, so
    // the name is tested in the table of files as well as in the record.
    TempDir dir;
    const std::string text =
        dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "Tavolo 3", "2", "Door 2", "70", "0", "10", "0",
                   "20", "0", "0", "LINE", "8", "Tavolo 3", "11", "1", "0", "ENDBLK", "0", "ENDSEC"}) +
        entities_section(dxf_lines({"0", "TEXT", "8", "Tavolo 3", "7", "Arial Black", "10", "4", "20", "5", "40", "2",
                                    "1", "Room 12", "0", "INSERT", "8", "Tavolo 3", "2", "Door 2", "10", "6", "20",
                                    "7"}));
    const Converted c = convert_text(text, dir);
    EXPECT_EQ(c.exit_code, -1);
    const auto recs = split_records(c.records);
    // The bytes are split here without entity_records, so the end record, kind 10, is still in the
    // list after the text and the insert.
    ASSERT_EQ(kinds(recs), (std::vector<int>{3, 9, 10}));
    const TextRecord t = decode_text(recs[0].body.data());
    EXPECT_EQ(field_string(t.layer), "Tavolo 3");
    EXPECT_EQ(field_string(t.style), "Arial Black");
    EXPECT_EQ(t.x, 4.0f);
    EXPECT_EQ(t.height, 2.0f);
    const InsertRecord i = decode_insert(recs[1].body.data());
    EXPECT_EQ(field_string(i.block_name), "Door 2");
    EXPECT_EQ(i.y, 7.0f);
    // The file is looked up through block_file_name because the name on disk need not equal the
    // block's name. A block file closes with kind 12, where the drawing's own records close with
    // 10.
    EXPECT_EQ(kinds(split_records(dir.bytes(block_file_name("Door 2")))), (std::vector<int>{1, 12}));
}

TEST(EntityReaders, KeywordValueOfAnotherGroupStartsNothing) {
    // A keyword counts only as the value of a group 0: a layer named POINT inside an entity
    // that is not converted, or a hatch whose pattern is named SOLID, starts no entity.
    struct Case {
        const char* what;
        std::string entities;
        // The record kinds expected in order, without the end record, which entity_records has
        // taken off. The member hides the function kinds only inside the struct.
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"a layer named POINT", dxf_lines({"0", "VIEWPORT", "8", "POINT", "10", "1", "0", "LINE", "8", "0"}), {1}},
        {"a hatch pattern named SOLID",
         dxf_lines({"0", "HATCH", "8", "0", "2", "SOLID", "70", "1", "10", "5", "20", "5", "0", "LINE", "8", "0"}), {1}},
        {"a text holding LINE", dxf_lines({"0", "TEXT", "8", "0", "1", "LINE", "0", "CIRCLE", "8", "0"}), {3, 4}},
        {"ENDSEC as a value", dxf_lines({"0", "TEXT", "8", "0", "1", "ENDSEC", "0", "POINT", "8", "0"}), {3, 8}},
        {"a 999 comment", dxf_lines({"999", "LINE", "0", "POINT", "999", "0", "8", "0"}), {8}},
    };
    // A value wrongly taken for a keyword would show as an extra record or as a missing one. With
    // the text holding ENDSEC, for instance, the section would end early and the POINT, kind 8,
    // would be gone.
    for (const Case& c : cases) EXPECT_EQ(kinds(entity_records(c.entities)), c.kinds) << c.what;
}

TEST(EntityReaders, LineWithGroupThreeEndsWithCodeSix) {
    TempDir dir;
    // The console text is compared whole below, so the conversion runs with the quiet flag.
    // entity_records is of no use here, as it expects exit code -1.
    DisplayFlags quiet;
    quiet.bits = DISPLAY_QUIET;
    const Converted c = convert_text(entities_section(dxf_lines({"0", "LINE", "8", "0", "3", "X"})), dir, quiet);
    // A group 3 inside a LINE stops the conversion with code 6, and no further entity is needed in
    // the input to bring that about.
    EXPECT_EQ(c.exit_code, 6);
    EXPECT_EQ(c.console, "\nERROR reading file!");
}

// The expected result of one POLYLINE. widths and xs may list fewer entries than vertex_count, and
// just those listed are compared; an empty list leaves that field unchecked. They must not be
// longer than vertex_count, because they index the vertices.
struct PolylineCase {
    const char* what;
    std::string body;
    int vertex_count;
    std::vector<float> widths;  // of the stored vertices, when given
    std::vector<float> xs;
};

// The vertex starts with a group 8 of its own, so a test that passes another "8" gives it two. The
// views in groups are copied into the returned string and need to live only until the call
// returns.
std::string vertex(std::initializer_list<std::string_view> groups) {
    return dxf_lines({"0", "VERTEX", "8", "0"}) + dxf_lines(groups);
}

// The groups are placed before the first VERTEX, where they belong to the polyline itself; after a
// VERTEX the same codes would be read as that vertex's. The SEQEND closes it, so cases about a
// missing SEQEND build their text by hand.
std::string polyline(std::initializer_list<std::string_view> groups, const std::string& vertices) {
    return dxf_lines({"0", "POLYLINE", "8", "PL", "66", "1"}) + dxf_lines(groups) + vertices +
           dxf_lines({"0", "SEQEND", "8", "0"});
}

// Vertex i lies at x = i and y = 0, so an x read back tells which vertex it was. With flags empty
// no group 70 is written at all, which is a different input from flags of "0".
std::string many_vertices(int n, std::string_view flags = {}) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // The number needs a named string, since the group list holds only views and would
        // otherwise depend on a temporary.
        const std::string x = std::to_string(i);
        s += flags.empty() ? vertex({"10", x, "20", "0"}) : vertex({"10", x, "20", "0", "70", flags});
    }
    return s;
}

TEST(PolylineReader, Rules) {
    const std::string four = many_vertices(4);
    // The flags of the polyline choose which flagged vertices stay: 4 keeps those with bit 8, so
    // of x = 1 to 4 with flags 16, 8, 16, 8 the ones at 2 and 4 remain. A width set on the
    // polyline holds until a vertex gives its own: 2 for the first, 5 for the second, then 0 for
    // the third. A second width value, the 41 of a vertex, is not stored here.
    const PolylineCase cases[] = {
        {"plain open", polyline({"70", "0"}, four), 4, {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"closed repeats the first", polyline({"70", "1"}, four), 5, {0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}},
        {"no flags group", polyline({}, four), 4, {}, {0, 1, 2, 3}},
        {"spline keeps fitted vertices",
         polyline({"70", "4"}, vertex({"10", "1", "70", "16"}) + vertex({"10", "2", "70", "8"}) +
                                   vertex({"10", "3", "70", "16"}) + vertex({"10", "4", "70", "8"})),
         2, {}, {2, 4}},
        {"3D polyline", polyline({"70", "8"}, many_vertices(3, "32")), 3, {}, {0, 1, 2}},
        {"curve fit keeps flags 1", polyline({"70", "2"}, vertex({"10", "1", "70", "1"}) + vertex({"10", "2", "70", "16"})),
         1, {}, {1}},
        {"closed with 100 vertices: the closing copy is a 101st vertex record",
         polyline({"70", "1"}, many_vertices(100)), 101, {}, {0, 1, 2}},
        {"width rule",
         polyline({"40", "2.0"}, vertex({"10", "1"}) + vertex({"10", "2", "40", "5.0", "41", "9"}) + vertex({"10", "3"})),
         3, {2, 5, 0}, {1, 2, 3}},
        {"41 of the polyline counts when later", polyline({"40", "1", "41", "3"}, many_vertices(2)), 2, {3, 3}, {}},
        {"plain polyline drops flagged vertex", polyline({}, vertex({"10", "1", "70", "16"}) + vertex({"10", "2"})), 1,
         {}, {2}},
        {"flags 0 is an ordinary vertex", polyline({"70", "0"}, many_vertices(3, "0")), 3, {}, {0, 1, 2}},
        {"a bulge group, even of 0: later flagged vertices need bit 1 or 2",
         polyline({}, vertex({"10", "1", "42", "0.0"}) + vertex({"10", "2", "70", "16"}) + vertex({"10", "3", "70", "2"})),
         2, {}, {1, 3}},
        {"an elevation of 40.0 is no width group", polyline({"30", "40.0"}, many_vertices(1)), 1, {0.0f}, {}},
        {"no vertices", dxf_lines({"0", "POLYLINE", "8", "0", "70", "0", "0", "SEQEND"}), 0, {}, {}},
        {"no SEQEND: ends at the next entity", dxf_lines({"0", "POLYLINE", "8", "0"}) + many_vertices(2), 2, {}, {0, 1}},
        {"a vertex's handle and layer with blanks",
         polyline({}, vertex({"5", "4E", "8", "Layer 8", "10", "1", "20", "2"}) + vertex({"5", "40", "10", "3"})), 2, {},
         {1, 3}},
    };
    for (const PolylineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The LINE behind the polyline is the check on where it ends. In the case without SEQEND
        // it is also the entity that does the ending.
        const auto recs = entity_records(c.body + dxf_lines({"0", "LINE", "8", "AFTER"}));
        ASSERT_EQ(kinds(recs), (std::vector<int>{2, 1})) << "the polyline ends at its SEQEND";
        const PolylineRecord p = decode_polyline(recs[0].body.data());
        EXPECT_EQ(p.vertex_count, c.vertex_count);
        // This has to be an ASSERT: the loops below index the vertices by the sizes of the
        // expected lists, and a short result would be read past its end.
        ASSERT_EQ(recs[0].vertices.size(), static_cast<std::size_t>(c.vertex_count));
        for (std::size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(recs[0].vertices[i].width, c.widths[i]) << i;
        for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(recs[0].vertices[i].x, c.xs[i]) << i;
        // The slots inside the polyline record are limited in number while the vertex records that
        // follow are not. With 101 vertices the last has no slot, so the comparison stops at the
        // smaller count.
        for (int i = 0; i < std::min(c.vertex_count, POLYLINE_SLOTS); ++i) {
            EXPECT_EQ(recs[0].vertices[i].x, p.vertices[i].x) << "the vertex records repeat the slots";
        }
        // The 100 vertices have x from 0 to 99. Index 99 must still be the last one given, and the
        // copy of the first, x = 0, must come after it at index 100.
        if (c.vertex_count == 101) {
            EXPECT_EQ(recs[0].vertices[100].x, 0.0f);
            EXPECT_EQ(recs[0].vertices[99].x, 99.0f) << "no vertex gives way to the closing copy";
        }
    }
}

// A POLYLINE longer than a record is chained into records as an LWPOLYLINE of the same
// vertices is: the very same records, byte for byte, whatever the layer name's group.
TEST(PolylineReader, LongPolylinesAreChainedAsLwPolylinesAre) {
    struct Case {
        int vertices;
        bool closed;
    };
    // The counts sit around the limits: 101 open is one vertex too many for a record, 250 needs a
    // third record, and 100 closed has 101 vertices with its closing copy but stays in one record.
    const Case cases[] = {{101, false}, {150, true}, {250, false}, {250, true}, {100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + (c.closed ? " closed" : " open"));
        // Both texts are built from the same points in one loop. The LWPOLYLINE carries its points
        // as groups of its own, with no VERTEX entities and no SEQEND.
        std::string vertices, lw = dxf_lines({"0", "LWPOLYLINE", "8", "PL", "70", c.closed ? "1" : "0"});
        for (int i = 0; i < c.vertices; ++i) {
            // x runs from 0 to 36 and starts again, so two neighbouring vertices never coincide.
            // The divisions are whole: i = 40 gives x = 3 and y = 1 * 3 + 0 = 3.
            const std::string x = std::to_string(i % 37), y = std::to_string(i / 37 * 3 + i % 5);
            vertices += vertex({"10", x, "20", y});
            lw += dxf_lines({"10", x, "20", y});
        }
        const auto from_polyline = entity_records(polyline({"70", c.closed ? "1" : "0"}, vertices));
        const auto from_lw = entity_records(lw);
        // The first record holds 100 vertices, each one after it 99 more.
        const int in_all = c.vertices + (c.closed ? 1 : 0);
        // Adding 98 before dividing by 99 rounds up. For 250 closed there are 251 vertices: 151
        // are left after the first record, (151 + 98) / 99 is 2, and with the first that makes 3
        // records. The test is on the vertices given, not on in_all, because 100 closed is not
        // split.
        const std::size_t pieces = c.vertices <= POLYLINE_SLOTS ? 1 : 1 + (in_all - POLYLINE_SLOTS + 98) / 99;
        ASSERT_EQ(from_polyline.size(), pieces);
        ASSERT_EQ(from_lw.size(), pieces);
        std::size_t total = 0;
        for (std::size_t i = 0; i < pieces; ++i) {
            // The whole body is compared, layer and flags included, so a reader that marks
            // continued pieces differently fails even when the points agree.
            EXPECT_EQ(from_polyline[i].body, from_lw[i].body) << "record " << i;
            ASSERT_EQ(from_polyline[i].vertices.size(), from_lw[i].vertices.size()) << "record " << i;
            for (std::size_t k = 0; k < from_lw[i].vertices.size(); ++k) {
                EXPECT_EQ(from_polyline[i].vertices[k].x, from_lw[i].vertices[k].x);
                EXPECT_EQ(from_polyline[i].vertices[k].y, from_lw[i].vertices[k].y);
            }
            // For 250 closed the records hold 100, 100 and 53 vertices, 253 in all: the 250 given,
            // one closing copy and two repeated where a new record begins.
            total += from_polyline[i].vertices.size();
        }
        // Every vertex, each piece after the first repeating the last one of the piece before,
        // and a closed one's way back to the first vertex.
        EXPECT_EQ(total, std::size_t(c.vertices) + (pieces - 1) + (c.closed ? 1 : 0));
    }
}

// Bulges are arcs: 16 chords from one vertex to the next, the widths running evenly along.
TEST(PolylineReader, BulgesAreArcs) {
    // The expected circle is written out by hand for each case. A bulge of 1 is a half circle, so
    // a chord of 10 from (0, 0) to (10, 0) has its centre at (5, 0) and a radius of 5.
    struct Case {
        const char* what;
        std::string body;
        // An arc adds 16 vertices to its starting one: one arc gives 17, and the two of the donut
        // give 1 + 2 * 16 = 33, the last being the way back to the start.
        std::size_t vertices;
        double cx, cy, radius;
        double below;  // the side of the chord the arc's middle lies on, -1 or 1 (0: closed)
    };
    const Case cases[] = {
        {"a bulge of 1 from (0, 0) to (10, 0): the half circle below",
         polyline({"70", "0"}, vertex({"10", "0", "20", "0", "40", "2", "42", "1"}) + vertex({"10", "10", "20", "0"})), 17,
         5, 0, 5, -1},
        {"a bulge of -1: the half circle above",
         polyline({"70", "0"}, vertex({"10", "0", "20", "0", "40", "2", "42", "-1"}) + vertex({"10", "10", "20", "0"})),
         17, 5, 0, 5, 1},
        {"an LWPOLYLINE's bulge of 1",
         dxf_lines({"0", "LWPOLYLINE", "8", "PL", "70", "0", "10", "0", "20", "0", "40", "2", "42", "1", "10", "10", "20",
                    "0"}),
         17, 5, 0, 5, -1},
        {"a donut: two half circles, closed",
         polyline({"70", "1"}, vertex({"10", "0", "20", "0", "42", "1"}) + vertex({"10", "10", "20", "0", "42", "1"})), 33,
         5, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto recs = entity_records(c.body);
        ASSERT_EQ(recs.size(), 1u);
        const auto& v = recs[0].vertices;
        ASSERT_EQ(v.size(), c.vertices);
        // The two ends are compared exactly, whereas points along the arc get a tolerance. An end
        // that was computed from the arc and not copied could miss the neighbouring segment by a
        // rounding error.
        EXPECT_EQ(v.front().x, 0.0f);
        EXPECT_EQ(v.back().x, c.below == 0 ? 0.0f : 10.0f) << "the ends stay on the vertices";
        // The distance from the centre is the same on both halves of the circle, so this alone
        // would accept an arc bent the wrong way. The checks on the middle vertex below settle the
        // side.
        for (const VertexRecord& p : v) EXPECT_NEAR(std::hypot(p.x - c.cx, p.y - c.cy), c.radius, 1e-5);
        if (c.below != 0) {
            // Vertex 8 is half way through the 16 chords. On a half circle it lies straight below
            // or above the centre, at (5, -5) for a bulge of 1 and (5, 5) for -1.
            EXPECT_NEAR(v[8].x, 5, 1e-5);
            EXPECT_NEAR(v[8].y, 5 * c.below, 1e-5);
            // Width 2 at the start, 0 at the end vertex (it gives none of its own).
            for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k].width, 2 * (1 - k / 16.0), 1e-6) << k;
        } else {
            // In the donut vertices 0 to 16 are the first half circle and 16 to 32 the second, so
            // 8 and 24 are their middles. Both bulges are 1, and the second arc runs from right to
            // left, which turns it upwards.
            EXPECT_NEAR(v[8].y, -5, 1e-5);
            EXPECT_NEAR(v[24].y, 5, 1e-5) << "the way back runs above";
        }
    }
}

TEST(PolylineReader, RecordBytesAndClosingVertex) {
    // entity_records takes the end record off its list, so the size of the file is measured on the
    // full conversion handed back through this variable.
    Converted c;
    const auto recs = entity_records(
        polyline({"70", "1"}, vertex({"10", "1", "20", "2", "30", "3", "40", "4", "70", "0"}) +
                                  vertex({"10", "5", "20", "6"}) + vertex({"10", "7", "20", "8"})),
        &c);
    // 1 + 1838 + 4 x 18 bytes, then the end byte.
    EXPECT_EQ(c.records.size(), 1u + 1838 + 4 * 18 + 1);
    const PolylineRecord p = decode_polyline(recs[0].body.data());
    EXPECT_EQ(field_string(p.layer), "PL");
    EXPECT_EQ(p.flags, 1);
    // Three vertices were given, so index 3 is the copy made for the closed flag. Position and
    // width come from the first vertex, not from the one before it.
    const VertexRecord& closing = recs[0].vertices[3];
    EXPECT_EQ(closing.x, 1.0f);
    EXPECT_EQ(closing.y, 2.0f);
    EXPECT_EQ(closing.z, 3.0f);
    EXPECT_EQ(closing.width, 4.0f);
    EXPECT_EQ(closing.flags, 0) << "the flags are not copied";
    // The first vertex has the width 4 from its own group 40, and the second has none. The width
    // does not carry over from one vertex to the next.
    EXPECT_EQ(recs[0].vertices[1].width, 0.0f) << "after a vertex's own width the next ones get 0";
}

// The slot after the kept vertices keeps a vertex read and left out last (the file's bytes
// stay as they always were); the slots after it are zeros.
TEST(PolylineReader, ALeftOutLastVertexStaysInTheNextSlot) {
    const auto recs = entity_records(polyline({}, vertex({"10", "1", "20", "2"}) + vertex({"10", "5", "20", "6", "70", "16"})));
    ASSERT_FALSE(recs.empty());
    const PolylineRecord p = decode_polyline(recs[0].body.data());
    // Only vertex_count says where the polyline stops. Slot 1 holds plausible coordinates here and
    // must not be drawn, so code that goes through the slots has to stay below the count.
    EXPECT_EQ(p.vertex_count, 1);
    EXPECT_EQ(p.vertices[1].x, 5.0f);
    EXPECT_EQ(p.vertices[1].y, 6.0f);
    EXPECT_EQ(p.vertices[1].flags, 16);
    // Slot 2 was not touched by the reading, which shows that the slots start out as zeros and
    // that a left-out vertex uses just the one slot after the kept ones.
    EXPECT_EQ(p.vertices[2].x, 0.0f);
    EXPECT_EQ(p.vertices[2].flags, 0);
}

TEST(TextReader, RawValueDefaultsAndCodes) {
    const auto recs = entity_records(
        dxf_lines({"0", "TEXT", "8", "NOTES", "10", "1", "20", "2", "40", "2.5", "1", "   Room 12  (North)", "0",
                   "TEXT", "1", "45%%d and %%c25", "7", "ROMANS", "50", "30", "72", "2", "0", "TEXT", "1",
                   std::string(80, 'W') + "REST OF LINE", "8", "L", "0", "TEXT", "1", "", "8", "EMPTY", "0", "TEXT",
                   "1", "0", "8", "ZERO"}));
    // Five TEXT entities must give five records. A value line mistaken for a group, such as the
    // empty one or the "0", would put the codes out of step and change this list.
    ASSERT_EQ(kinds(recs), (std::vector<int>{3, 3, 3, 3, 3}));
    const TextRecord a = decode_text(recs[0].body.data());
    EXPECT_EQ(field_string(a.text), "   Room 12  (North)") << "the whole line, blanks and all";
    // The first text has no groups 7, 50 or 72, so the style, the rotation and the justification
    // are the defaults.
    EXPECT_EQ(field_string(a.style), "STANDARD");
    EXPECT_EQ(a.rotation, 0.0f);
    EXPECT_EQ(a.justification, 0);
    EXPECT_EQ(a.height, 2.5f);
    EXPECT_EQ(field_string(a.layer), "NOTES");
    const TextRecord b = decode_text(recs[1].body.data());
    // The literal is split after \xED because a hex escape takes in every hex digit that follows;
    // written as one piece, the 2 and the 5 would become part of the escape.
    EXPECT_EQ(field_string(b.text), "45\xF8 and \xED" "25");
    EXPECT_EQ(field_string(b.style), "ROMANS");
    EXPECT_EQ(b.rotation, 30.0f);
    EXPECT_EQ(b.justification, 2);
    const TextRecord c = decode_text(recs[2].body.data());
    EXPECT_EQ(field_string(c.text), std::string(80, 'W'));  // whole 80, no terminator
    EXPECT_EQ(field_string(c.layer), "L") << "the rest of a long value line is not read as groups";
    const TextRecord d = decode_text(recs[3].body.data());
    EXPECT_EQ(field_string(d.text), "");
    EXPECT_EQ(field_string(d.layer), "EMPTY");
    const TextRecord e = decode_text(recs[4].body.data());
    // The value line after code 1 holds a lone "0", exactly what a group code 0 looks like. The
    // reader must take it as the text by its position, and then go on to the layer.
    EXPECT_EQ(field_string(e.text), "0") << "a raw value is never taken for the end of the entity";
    EXPECT_EQ(field_string(e.layer), "ZERO");
}

// The empty ENTITIES section after the header lets the conversion finish normally and gives the
// tests a second section to count.
std::string header(const std::string& variables) {
    return dxf_lines({"0", "SECTION", "2", "HEADER"}) + variables + dxf_lines({"0", "ENDSEC"}) +
           entities_section("");
}

TEST(HeaderReader, TheNineVariables) {
    TempDir dir;
    const Converted c = convert_text(
        header(dxf_lines({"9", "$ACADVER", "1", "AC1009", "9", "$INSBASE", "10", "99", "20", "99", "30", "0", "9",
                          "$LIMMIN", "10", "-10", "20", "-20", "9", "$LIMMAX", "10", "420", "20", "297", "9",
                          "$FILLMODE", "70", "1", "9", "$GRIDMODE", "70", "1", "9", "$GRIDUNIT", "10", "0.5", "20",
                          "0.25", "9", "$TDCREATE", "40", "2448000.5", "9", "$TDUPDATE", "40", "2451545.75", "9",
                          "$TDINDWG", "40", "1.5", "9", "$HANDSEED", "5", "20"})),
        dir);
    EXPECT_EQ(c.exit_code, -1);
    // $INSBASE comes before the limits with 99 in the same codes 10 and 20. A reader that kept
    // values of variables it does not use would show the 99 here.
    EXPECT_EQ(c.info.limits.x_min, -10.0f);
    EXPECT_EQ(c.info.limits.y_min, -20.0f);
    EXPECT_EQ(c.info.limits.x_max, 420.0f);
    EXPECT_EQ(c.info.limits.y_max, 297.0f);
    EXPECT_TRUE(c.flags.has(DISPLAY_FILL));
    EXPECT_TRUE(c.flags.has(DISPLAY_GRID));
    // The spacing can be checked here because $GRIDMODE comes before $GRIDUNIT in the input and
    // switches the grid on.
    EXPECT_EQ(c.info.grid_spacing_x, 0.5f);
    EXPECT_EQ(c.info.grid_spacing_y, 0.25f);
    EXPECT_EQ(field_string(c.info.version), "R11+");
    // The whole part of the number is the day and the fraction the time, so .5 is noon and .75 is
    // 18:00. The editing time is a plain length: 1.5 days are 36 hours, with no turn to a date.
    EXPECT_EQ(field_string(c.info.created), "12:00:00  04-18-1990");
    EXPECT_EQ(field_string(c.info.updated), "18:00:00  01-01-2000");
    EXPECT_EQ(field_string(c.info.edit_time), "36:00:00");
}

TEST(HeaderReader, VersionsModesAndOrder) {
    struct Case {
        const char* what;
        std::string variables;
        std::string_view version;
        bool grid, fill;
        // The expected x spacing of the grid. It is 1 where the unit is not taken, so the 0.5 in
        // the inputs can be told from the default.
        float grid_x;
    };
    // The grid unit is taken only when the grid has been switched on earlier in the header. The
    // same two variables therefore give 1 when the unit comes first, although the grid ends up on.
    // An unknown version code gives "Unknown", but no $ACADVER at all leaves the field empty.
    const Case cases[] = {
        {"R10", dxf_lines({"9", "$ACADVER", "1", "AC1006"}), "R10", false, false, 1},
        {"later version", dxf_lines({"9", "$ACADVER", "1", "AC1012"}), "Unknown", false, false, 1},
        {"no version", dxf_lines({"9", "$CLAYER", "8", "0"}), "", false, false, 1},
        {"grid off: unit not taken",
         dxf_lines({"9", "$GRIDMODE", "70", "0", "9", "$GRIDUNIT", "10", "0.5", "20", "0.5"}), "", false, false, 1},
        {"unit before mode: not taken",
         dxf_lines({"9", "$GRIDUNIT", "10", "0.5", "20", "0.5", "9", "$GRIDMODE", "70", "1"}), "", true, false, 1},
        {"mode last in the header", dxf_lines({"9", "$FILLMODE", "70", "1"}), "", false, true, 1},
        {"grid unit last in the header",
         dxf_lines({"9", "$GRIDMODE", "70", "1", "9", "$GRIDUNIT", "10", "2", "20", "3"}), "", true, false, 2},
        // A variable counts only as the value of a group 9, a section's end only as a group 0's.
        {"a 999 comment holding ENDSEC",
         dxf_lines({"999", "ENDSEC", "9", "$ACADVER", "1", "AC1006", "9", "$GRIDMODE", "70", "1"}), "R10", true, false,
         1},
        {"a variable's name as another group's value",
         dxf_lines({"9", "$MENU", "1", "$FILLMODE", "70", "1", "9", "$ACADVER", "1", "AC1009"}), "R11+", false, false,
         1},
        {"an empty value line", dxf_lines({"9", "$DIMPOST", "1", "", "9", "$FILLMODE", "70", "1"}), "", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Converted r = convert_text(header(c.variables), dir);
        EXPECT_EQ(r.exit_code, -1);
        // HEADER and ENTITIES make two. If the reading of a last variable swallowed the ENDSEC, or
        // a comment were taken for it, the second section would be missed or the count would
        // differ.
        EXPECT_EQ(r.result.sections, 2) << "the ENTITIES section after the header is still found";
        EXPECT_FALSE(r.result.ended_early);
        EXPECT_EQ(field_string(r.info.version), c.version);
        EXPECT_EQ(r.flags.has(DISPLAY_GRID), c.grid);
        EXPECT_EQ(r.flags.has(DISPLAY_FILL), c.fill);
        EXPECT_EQ(r.info.grid_spacing_x, c.grid_x);
    }
}

TEST(HeaderReader, LimitsAsTheLastVariableStopAtEndsec) {
    TempDir dir;
    const Converted c = convert_text(
        header(dxf_lines({"9", "$LIMMAX", "10", "50", "20", "60"})) , dir);
    // Reading the pair of coordinates must hand the ENDSEC back to the section loop; otherwise the
    // section after it would not be counted. The minimum was not in the input and stays 0.
    EXPECT_EQ(c.result.sections, 2);
    EXPECT_EQ(c.info.limits.x_max, 50.0f);
    EXPECT_EQ(c.info.limits.y_max, 60.0f);
    EXPECT_EQ(c.info.limits.x_min, 0.0f);
}

// This drawing has tables and no ENTITIES section, so the tests that use it look at the tables and
// not at the records.
std::string tables(const std::string& body) {
    return dxf_lines({"0", "SECTION", "2", "TABLES"}) + body + dxf_lines({"0", "ENDSEC", "0", "EOF"});
}

// Layer i is named L followed by i and has the colour first_colour + i. With the default start,
// the layer at index 6 has colour 7, which the checks on the palette rely on.
std::string layer_table(int n, int first_colour = 1) {
    std::string s = dxf_lines({"0", "TABLE", "2", "LAYER", "70", std::to_string(n)});
    for (int i = 0; i < n; ++i)
        s += dxf_lines({"0", "LAYER", "2", "L" + std::to_string(i), "70", "0", "62", std::to_string(first_colour + i),
                        "6", "CONTINUOUS"});
    return s + dxf_lines({"0", "ENDTAB"});
}

TEST(TablesReader, LayersAndLinetypes) {
    std::string ltypes = dxf_lines({"0", "TABLE", "2", "LTYPE", "70", "8"});
    for (int i = 0; i < 8; ++i)
        ltypes += dxf_lines({"0", "LTYPE", "2", "LT" + std::to_string(i), "70", "0", "3", "Dashed __ __", "72", "65",
                             "73", "2", "40", "0.75", "49", "0.5", "49", "-0.25"});
    ltypes += dxf_lines({"0", "ENDTAB"});
    TempDir dir;
    const Converted c = convert_text(tables(ltypes + layer_table(12)), dir);
    // Line types and layers are limited differently. Of the eight line types the first five are
    // kept, and the rest are read and dropped without disturbing the LAYER table that follows.
    EXPECT_EQ(c.tables.linetypes.linetype_count, 5);
    EXPECT_EQ(field_string(c.tables.linetypes.names[4].data(), 32), "LT4");
    // Every layer is kept, in the order of the file: the table grows past its first 10 rows.
    EXPECT_EQ(c.tables.layers.layer_count, 12);
    EXPECT_EQ(field_string(c.tables.layers.entries[0].name), "L0");
    EXPECT_EQ(field_string(c.tables.layers.entries[9].name), "L9");
    EXPECT_EQ(field_string(c.tables.layers.entries[11].name), "L11");
    EXPECT_EQ(c.tables.layers.entries[11].colour, 7) << "colour 12 of the file";
    // The stored colour is the palette number, not the number in the file. Layer 0 has colour 1,
    // which becomes 12; layer 6 has 7, which becomes 15; layer 7 has 8, which falls back to 7.
    EXPECT_EQ(c.tables.layers.entries[0].colour, 12);
    EXPECT_EQ(c.tables.layers.entries[6].colour, 15);
    EXPECT_EQ(c.tables.layers.entries[7].colour, 7);
    EXPECT_EQ(field_string(c.tables.layers.entries[3].linetype), "CONTINUOUS");
    EXPECT_EQ(c.tables.layers.entries[3].visible, 1);
}

TEST(TablesReader, OffLayersLongNamesAndShiftedEntries) {
    TempDir dir;
    const std::string body =
        dxf_lines({"0", "TABLE", "2", "LAYER", "70", "3", "0", "LAYER", "2", "OFF", "70", "0", "62", "-3", "6",
                   "DASHED", "0", "LAYER", "2", std::string(40, 'N'), "70", "0", "62", "0", "6", std::string(35, 'T'),
                   // a handle between the name and the flags: each value is still found by its code
                   "0", "LAYER", "2", "SHIFTED", "5", "1F", "70", "0", "62", "2", "6", "CONTINUOUS", "0", "ENDTAB"});
    const Converted c = convert_text(tables(body), dir);
    ASSERT_EQ(c.tables.layers.layer_count, 3);
    const auto& e = c.tables.layers.entries;
    // A negative colour means the layer is off. The sign goes into visible and the amount is still
    // converted, so -3 gives a hidden layer in palette colour 10 and the colour is not lost.
    EXPECT_EQ(e[0].visible, 0);
    EXPECT_EQ(e[0].colour, 10);
    // A long layer name is cut to 32 characters without a terminator, the same cut that a LINE's
    // layer gets, so the two can still be matched. Block names go another way, with a hash.
    EXPECT_EQ(field_string(e[1].name), std::string(32, 'N'));
    EXPECT_EQ(field_string(e[1].linetype), std::string(32, 'T'));
    EXPECT_EQ(e[1].colour, 7);
    EXPECT_EQ(field_string(e[2].name), "SHIFTED");
    EXPECT_EQ(e[2].colour, 14);
    EXPECT_EQ(field_string(e[2].linetype), "CONTINUOUS");
}

// Entries whose groups come in another order or among groups of later releases keep their
// values by group code; a table header of either kind adds no row.
TEST(TablesReader, ValuesByTheirGroupCodes) {
    // The same expectations run over two texts with the same layers, one in the form of AC1015 and
    // one in that of release 11. The label goes into the trace to tell which of them failed.
    for (const auto& [label, text] : {std::pair{"AC1015", ac1015_tables()}, std::pair{"release 11", r11_tables()}}) {
        SCOPED_TRACE(label);
        TempDir dir;
        const Converted c = convert_text(with_entities(text, ""), dir);
        // The count is an ASSERT because the loop indexes the entries by the fixture's size. One
        // row too many would mean that the table's own header had been read as a layer.
        ASSERT_EQ(c.tables.layers.layer_count, int(std::size(kModernLayers)));
        for (std::size_t i = 0; i < std::size(kModernLayers); ++i) {
            const FixtureLayer& want = kModernLayers[i];
            const LayerEntry& e = c.tables.layers.entries[i];
            EXPECT_EQ(field_string(e.name), want.name);
            EXPECT_EQ(field_string(e.linetype), want.linetype) << want.name;
            // In the fixture a palette number of 0 marks a layer that must not be shown. The entry
            // itself still has a real colour, compared below from the amount of the DXF colour
            // without its sign.
            EXPECT_EQ(e.visible, want.palette != 0) << want.name;
            EXPECT_EQ(e.colour, dxf_colour_to_palette(std::abs(want.dxf_colour))) << want.name;
        }
        EXPECT_EQ(field_string(c.tables.layers.entries[2].linetype), "DASHED");
    }
    TempDir dir;
    const Converted modern = convert_text(with_entities(ac1015_tables(), ""), dir);
    EXPECT_EQ(modern.tables.linetypes.linetype_count, 2) << "the LTYPE header with its handle is no entry";
    EXPECT_EQ(field_string(modern.tables.linetypes.names[1].data(), 32), "DASHED");

    struct Case {
        const char* label;
        std::vector<std::string> entry;  // after "0", "LAYER"
        const char* name;
        int colour, visible;
        const char* linetype;
    };
    // Two separate things hide a layer, a negative colour and bit 1 of the flags. Flags of 65 are
    // 64 + 1 and so include the bit, while 4 does not. Of two colours the first counts: -5 and
    // then 3 gives palette colour 9 for 5, and the layer stays off.
    const Case cases[] = {
        {"line type before colour", {"2", "OLD", "70", "0", "6", "DASHED", "62", "1"}, "OLD", 12, 1, "DASHED"},
        {"no colour: drawn as colour 7", {"2", "PALE", "70", "0", "6", "DOT"}, "PALE", 15, 1, "DOT"},
        {"off, the first colour kept", {"2", "DIM", "62", "-5", "62", "3", "6", "DOT"}, "DIM", 9, 0, "DOT"},
        {"name with blanks: the whole line", {"2", "Red walls", "62", "1"}, "Red walls", 12, 1, ""},
        {"blanks around the names kept", {"2", " Walls ", "62", "4", "6", "DASHDOT "}, " Walls ", 11, 1, "DASHDOT "},
        {"frozen (flags 1): hidden", {"2", "ICE", "70", "1", "62", "5"}, "ICE", 9, 0, ""},
        {"frozen and off", {"2", "ICE", "70", "65", "62", "-5"}, "ICE", 9, 0, ""},
        {"locked (flags 4) only: shown", {"2", "LOCK", "70", "4", "62", "5"}, "LOCK", 9, 1, ""},
        {"empty value lines", {"5", "", "2", "E", "1000", "", "62", "6"}, "E", 13, 1, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        std::string body = dxf_lines({"0", "TABLE", "2", "LAYER", "70", "1", "0", "LAYER"});
        for (const std::string& g : k.entry) body += g + "\n";
        body += dxf_lines({"0", "ENDTAB"});
        // The directory is made anew for each case, so no case sees files left by the one before.
        // It is called d because dir already names the one of the outer scope.
        TempDir d;
        const Converted c = convert_text(tables(body), d);
        ASSERT_EQ(c.tables.layers.layer_count, 1);
        const LayerEntry& e = c.tables.layers.entries[0];
        EXPECT_EQ(field_string(e.name), k.name);
        EXPECT_EQ(e.colour, k.colour);
        EXPECT_EQ(e.visible, k.visible);
        EXPECT_EQ(field_string(e.linetype), k.linetype);
    }
}

// A broken entry cannot carry the reading past its section, and a cut-off one is not counted.
TEST(TablesReader, BrokenAndCutOffEntries) {
    TempDir dir;
    // The group code 0 before the ENDSEC is missing, so the ENDSEC is the value of a comment;
    // the next section's SECTION still ends the entry and the section, and the ENTITIES after
    // it are converted.
    const std::string broken = dxf_lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1", "0",
                                          "LAYER", "2", "A", "62", "1", "999", "ENDSEC"}) +
                               entities_section(dxf_lines({"0", "POINT", "8", "A", "10", "1"}));
    const Converted c = convert_text(broken, dir);
    EXPECT_EQ(c.exit_code, -1);
    // The entry of layer A was ended by the next SECTION and not by its table's end, and it still
    // counts as a whole row with its colour 1 turned into 12.
    EXPECT_EQ(c.tables.layers.layer_count, 1);
    EXPECT_EQ(c.tables.layers.entries[0].colour, 12);
    // The point and the end record show that the SECTION which ended the table was itself still
    // read as the start of a section, not used up.
    EXPECT_EQ(kinds(split_records(c.records)), (std::vector<int>{8, 10}));
    const Converted cut = convert_text(dxf_lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70",
                                                  "1", "0", "LAYER", "2", "A", "62", "1"}),
                                       dir);
    // This text is the same entry with nothing after it. A layer needs something that ends it
    // before it is counted, unlike a CIRCLE cut off by the end of the input, which is written with
    // what it had.
    EXPECT_EQ(cut.tables.layers.layer_count, 0);
}

TEST(BlocksReader, BlockFilesAndTable) {
    TempDir dir;
    const std::string blocks =
        dxf_lines({"0", "SECTION", "2", "BLOCKS",
                   "0", "BLOCK", "8", "0", "2", "DOOR", "70", "0", "10", "1", "20", "2", "30", "0", "3", "DOOR",
                   "0", "LINE", "8", "0", "10", "0", "11", "1", "0", "INSERT", "2", "HINGE", "0", "ENDBLK", "8", "0",
                   "0", "BLOCK", "8", "0", "2", "EMPTY", "70", "0", "10", "0", "20", "0", "0", "ENDBLK",
                   "0", "BLOCK", "8", "0", "2", "*X1", "70", "1", "10", "0", "20", "0", "0", "LINE", "8", "0", "2",
                   "FAKE", "0", "ENDBLK",
                   "0", "BLOCK", "8", "0", "2", "../../UP", "70", "0", "10", "0", "20", "0", "0", "POINT", "8", "0",
                   "0", "ENDBLK", "0", "ENDSEC"}) +
        entities_section("");
    const Converted c = convert_text(blocks, dir);
    EXPECT_EQ(c.exit_code, -1);
    // All four blocks have an entry, in the order of the file, including the one without entities.
    // The indices used below depend on this order.
    ASSERT_EQ(c.tables.blocks.entries.size(), 4u);
    const BlockEntry& door = c.tables.blocks.entries[0];
    EXPECT_EQ(field_string(door.name), "DOOR");
    EXPECT_EQ(door.base_x, 1.0f);
    EXPECT_EQ(door.base_y, 2.0f);
    EXPECT_TRUE(door.file_written);
    const auto door_records = split_records(dir.bytes("DOOR.blx"));
    // The block's records are its LINE, its INSERT and the end record of a block file. The INSERT
    // refers to HINGE, which is not defined here, and is written all the same.
    EXPECT_EQ(kinds(door_records), (std::vector<int>{1, 9, 12}));
    // An empty block still gets a file, whose single byte, 0x0C, is the end record of kind 12.
    EXPECT_EQ(dir.bytes("EMPTY.blx"), Bytes{0x0C});
    const BlockEntry& anon = c.tables.blocks.entries[2];
    EXPECT_EQ(field_string(anon.name), "*X1");
    EXPECT_EQ(anon.block_flags, 1);
    EXPECT_TRUE(anon.file_written) << "an anonymous block is written like any other";
    // The star becomes an underscore in the file's name, and the name with its signs written as
    // codes follows after two tildes. The LINE's group 2, FAKE, does not rename the block.
    EXPECT_EQ(kinds(split_records(dir.bytes("_X1~~%2AX1.blx"))), (std::vector<int>{1, 12}));
    // The table keeps the name as the drawing gives it, while the file's name has neither dots nor
    // slashes from it, so "../../UP" is written inside the directory. Lookups by name must use the
    // table's form.
    EXPECT_EQ(field_string(c.tables.blocks.entries[3].name), "../../UP");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"DOOR.blx", "EMPTY.blx", "_X1~~%2AX1.blx",
                                                     "______UP~~%2E%2E%2F%2E%2E%2FUP.blx"}));
}

TEST(BlocksReader, MoreThanTwentyBlocksAndSharedNames) {
    TempDir dir;
    std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS"});
    for (int i = 0; i < 30; ++i)
        blocks += dxf_lines({"0", "BLOCK", "8", "0", "2", "B" + std::to_string(i), "70", "0", "10", "0", "20", "0",
                             "0", "POINT", "8", "0", "0", "ENDBLK"});
    blocks += dxf_lines({"0", "BLOCK", "2", "STAIRCASE_LEFT", "70", "0", "10", "0", "20", "0", "0", "POINT", "8", "0",
                         "0", "ENDBLK", "0", "BLOCK", "2", "STAIRCASE_RIGHT", "70", "0", "10", "0", "20", "0", "0",
                         "LINE", "8", "0", "0", "ENDBLK", "0", "ENDSEC"});
    const Converted c = convert_text(blocks + entities_section(""), dir);
    // Thirty numbered blocks and two staircases make 32. These last two have no group 8 before
    // their name, which must not matter.
    EXPECT_EQ(c.tables.blocks.entries.size(), 32u);
    EXPECT_EQ(dir.files().size(), 32u) << "names that share their first 8 characters share no file";
    EXPECT_TRUE(dir.exists("B29.blx"));
    // A tilde goes in after the first 8 characters of a long name. One block holds a POINT and the
    // other a LINE, so kinds 8 and 1 prove that neither file was written over by the other.
    EXPECT_EQ(kinds(split_records(dir.bytes("STAIRCAS~E_LEFT.blx"))), (std::vector<int>{8, 12}));
    EXPECT_EQ(kinds(split_records(dir.bytes("STAIRCAS~E_RIGHT.blx"))), (std::vector<int>{1, 12}));
}

TEST(BlocksReader, AnonymousBlocksAreWrittenAndKeepTheirEntries) {
    TempDir dir;
    std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS"});
    // The helper adds one whole block with a single POINT to the text, so the blocks differ just
    // in their names and flags and every file has the same two records.
    auto block = [&](const std::string& name, const char* flags) {
        blocks += dxf_lines({"0", "BLOCK", "8", "0", "2", name, "70", flags, "10", "0", "20", "0", "0", "POINT", "8",
                             "0", "0", "ENDBLK"});
    };
    for (int i = 0; i < 5; ++i) block("N" + std::to_string(i), "0");
    for (int i = 0; i < 1000; ++i) block("*X" + std::to_string(i), "1");
    block("LAST", "0");
    blocks += dxf_lines({"0", "ENDSEC"});
    const Converted c = convert_text(blocks + entities_section(""), dir);
    // There are 5 ordinary blocks, 1000 anonymous ones and a last ordinary one. The count and the
    // number of entries are checked separately because they are two fields that have to agree.
    EXPECT_EQ(c.tables.blocks.block_count, 1006u);
    // Every block has a file, so every one keeps its entry for the exit routine.
    ASSERT_EQ(c.tables.blocks.entries.size(), 1006u);
    // The anonymous blocks start at index 5, so entry 19 is *X14 and entry 1004 is *X999, the last
    // of them.
    EXPECT_EQ(field_string(c.tables.blocks.entries[19].name), "*X14");
    EXPECT_TRUE(c.tables.blocks.entries[1004].file_written);
    EXPECT_EQ(field_string(c.tables.blocks.entries.back().name), "LAST");
    EXPECT_EQ(dir.files().size(), 1006u);
    EXPECT_EQ(kinds(split_records(dir.bytes("_X999~~%2AX999.blx"))), (std::vector<int>{8, 12}));
}

TEST(BlocksReader, BlockFileThatCannotBeCreatedKeepsTheReadingInStep) {
    TempDir dir;
    // A directory with the block file's name makes opening it for writing fail without relying on
    // access rights, which a test run with full rights would pass through.
    std::filesystem::create_directory(dir.file("DOOR.blx"));  // in the way of the block file
    const std::string text = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "DOOR", "70", "0", "10",
                                        "0", "20", "0", "0", "LINE", "8", "0", "0", "ENDBLK", "0", "ENDSEC"}) +
                             entities_section(dxf_lines({"0", "CIRCLE", "8", "0", "40", "1"}));
    const Converted c = convert_text(text, dir);
    EXPECT_EQ(c.exit_code, -1);
    // The block keeps its entry even though it has no file; file_written is what tells the two
    // situations apart, so code that opens or removes block files has to look at it.
    EXPECT_FALSE(c.tables.blocks.entries[0].file_written);
    // The reason is said: a directory stands where the file would be made.
    EXPECT_NE(c.console.find(std::string("Can't open DOOR.blx for writing! ") + std::strerror(EEXIST) +
                             ". The block is not shown."),
              std::string::npos)
        << c.console;
    // The LINE inside the failed block is read and dropped. It must not slip into the drawing's
    // own records, where just the CIRCLE, kind 4, and the end record belong.
    EXPECT_EQ(kinds(split_records(c.records)), (std::vector<int>{4, 10}));
}

}  // namespace
}  // namespace zelk
