// The section driver on whole small drawings: record bytes, messages, and inputs cut off anywhere.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/dxf_fixtures.h"

namespace zelk {
namespace {

using namespace zelk::test;

// Runs small whole drawings through convert_text and checks the record bytes, the console text and
// the exit status. The drawing built here feeds the full, entities-only, cut-off and CR LF tests.
// It has four sections, one layer, a block DOOR with an arc and a polyline, and three entities,
// and the expected record kinds follow that order, so an edit here changes what those tests must
// expect. A status of -1 means the conversion ran to its end, even on a drawing that was cut
// short; 4 means that no wanted section was found. Block files land in a TempDir, apart from the
// main records.
std::string four_sections() {
    return dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9", "$LIMMAX", "10", "420", "20",
                      "297", "9", "$TDINDWG", "40", "0.5", "0", "ENDSEC",
                      "0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "1", "0", "LAYER", "2", "WALLS",
                      "70", "0", "62", "1", "6", "CONTINUOUS", "0", "ENDTAB", "0", "ENDSEC",
                      "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "DOOR", "70", "0", "10", "0", "20",
                      "0", "0", "ARC", "8", "0", "10", "0", "20", "0", "40", "1", "50", "0", "51", "90", "0",
                      "POLYLINE", "8", "0", "66", "1", "0", "VERTEX", "8", "0", "10", "0", "20", "0", "0", "VERTEX",
                      "8", "0", "10", "1", "20", "1", "0", "SEQEND", "0", "ENDBLK", "0", "ENDSEC",
                      "0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "WALLS", "10", "1", "20", "2", "11", "3",
                      "21", "4", "0", "TEXT", "8", "WALLS", "10", "0", "20", "0", "40", "1", "1", "Hall 1", "0",
                      "INSERT", "8", "0", "2", "DOOR", "10", "5", "20", "5", "0", "ENDSEC", "0", "EOF"});
}

TEST(ConvertDxf, FourSectionsWithDots) {
    TempDir dir;
    const Converted c = convert_text(four_sections(), dir);
    EXPECT_EQ(c.exit_code, -1);
    EXPECT_EQ(c.result.sections, 4);
    EXPECT_FALSE(c.result.ended_early);
    EXPECT_EQ(c.console, std::string(18, '.'));  // 4 before each section, 2 at the end
    // LINE, TEXT and INSERT give kinds 1, 3 and 9 in drawing order, and 10 is the end record. The
    // block's own arc and polyline must not show up here.
    EXPECT_EQ(kinds(split_records(c.records)), (std::vector<int>{1, 3, 9, 10}));
    // ARC is 5 and POLYLINE is 2; the VERTEX and SEQEND entities add no records of their own. A
    // block file closes with 12, where the main file closes with 10.
    EXPECT_EQ(kinds(split_records(dir.bytes("DOOR.blx"))), (std::vector<int>{5, 2, 12}));
    EXPECT_EQ(c.tables.layers.layer_count, 1);
    EXPECT_EQ(c.info.limits.x_max, 420.0f);
    // $TDINDWG counts in days, so 0.5 is half of 24 hours.
    EXPECT_EQ(field_string(c.info.edit_time), "12:00:00");

    DisplayFlags quiet;
    quiet.bits = DISPLAY_QUIET;
    TempDir dir2;
    EXPECT_EQ(convert_text(four_sections(), dir2, quiet).console, "");
}

TEST(ConvertDxf, EntitiesOnlyReadsNothingElse) {
    DisplayFlags e;
    e.entities_only = 1;
    e.bits = DISPLAY_QUIET;
    TempDir dir;
    const Converted c = convert_text(four_sections(), dir, e);
    // Four sections are in the text but one is counted, so passed-over sections do not add to the
    // total.
    EXPECT_EQ(c.result.sections, 1);
    EXPECT_EQ(c.tables.layers.layer_count, 0);
    EXPECT_TRUE(c.tables.blocks.entries.empty());
    EXPECT_TRUE(dir.files().empty()) << "no block files";
    // The header's $LIMMAX of 420 is not read in this mode, so the limit keeps the value it has
    // without a header.
    EXPECT_EQ(c.info.limits.x_max, 100.0f);
    EXPECT_EQ(field_string(c.info.version), "");
    // The block's ARC and POLYLINE are passed over by the driver, which looks only for section
    // names: they appear nowhere.
    EXPECT_EQ(kinds(split_records(c.records)), (std::vector<int>{1, 3, 9, 10}));
}

TEST(ConvertDxf, ExactBytes) {
    TempDir dir;
    // A section without entities still yields the end byte, so an empty record file is one byte
    // long and not zero.
    EXPECT_EQ(convert_text(entities_section(""), dir).records, Bytes{0x0A});
    const Converted line = convert_text(
        entities_section(dxf_lines({"0", "LINE", "8", "A", "10", "1", "20", "2", "11", "-0.5", "21", "1"})), dir);
    // Pins the layout on disk: the kind byte, two points of three little-endian floats, then a
    // 32-byte layer name padded with zeros. The input gives no z values, so both are written as 0.
    const Bytes expected = {0x01,                                                // kind
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,      // 1, 2
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBF,      // 0, -0.5
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,      // 1, 0
                            'A',  0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,
                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0,
                            0x0A};
    EXPECT_EQ(line.records, expected);
    // 1 kind byte + 6 floats of 4 bytes + 32 bytes of layer name + 1 end byte = 58.
    EXPECT_EQ(line.records.size(), 58u);
    const Converted header_only = convert_text(
        dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1006", "0", "ENDSEC", "0", "EOF"}), dir);
    EXPECT_EQ(header_only.exit_code, -1);
    EXPECT_EQ(header_only.records, Bytes{0x0A});
    // 4 dots for the one section and 2 at the end.
    EXPECT_EQ(header_only.console, std::string(6, '.'));
}

TEST(ConvertDxf, NoSectionEndsWithCodeFour) {
    struct Case {
        const char* what;
        std::string text;
        bool entities_only;
    };
    // Section names match by exact case, and with entities_only set a HEADER alone does not count
    // as a section. The binary case passes its length because the bytes hold zeros, at which a
    // plain C string would stop; 19 takes in the literal's own terminator. Its first literal is
    // split so that the E is not read as part of the hex escape.
    const Case cases[] = {
        {"empty file", "", false},
        {"lower-case section name", dxf_lines({"0", "SECTION", "2", "entities", "0", "LINE", "0", "ENDSEC", "0", "EOF"}),
         false},
        {"-E without ENTITIES", dxf_lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}), true},
        {"binary bytes", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE\x1A tail", 19), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayFlags f;
        f.bits = DISPLAY_QUIET;
        f.entities_only = c.entities_only ? 1 : 0;
        TempDir dir;
        const Converted r = convert_text(c.text, dir, f);
        EXPECT_EQ(r.exit_code, 4);
        EXPECT_EQ(r.records, Bytes{0x0A}) << "out.rdx still gets its end byte";
        // The message must come through although DISPLAY_QUIET is set: quiet drops the progress
        // dots, not the errors.
        EXPECT_NE(r.console.find("\nNot a FULL DXF!\a\nSee the ZELK Reference Manual for help."), std::string::npos)
            << r.console;
    }
}

TEST(ConvertDxf, CutOffAnywhereEndsCleanly) {
    // Every prefix of a drawing with all sections, a block, a polyline and a text: the reading
    // ends, "out.rdx" is complete up to its end byte, and a cut before EOF is reported.
    const std::string full = four_sections();
    DisplayFlags quiet;
    quiet.bits = DISPLAY_QUIET;
    // Starts at 0, the empty input, and stops one character short of the full text, so each pass
    // really is a cut.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A new directory for each cut, so that a block file left by an earlier pass cannot be
        // taken for one of this pass.
        TempDir dir;
        const Converted c = convert_text(std::string_view(full).substr(0, n), dir, quiet);
        bool complete = false;
        const auto recs = split_records(c.records, &complete);
        ASSERT_TRUE(complete) << "cut at " << n;
        ASSERT_EQ(recs.back().kind, 10) << "cut at " << n;
        if (c.exit_code == -1) {
            // The longest prefix lacks just the last character and may still hold a readable EOF,
            // so it alone may finish without being reported as early.
            ASSERT_TRUE(c.result.ended_early || n >= full.size() - 1) << "cut at " << n;
            if (c.result.ended_early) {
                ASSERT_NE(c.console.find("ends early"), std::string::npos) << "cut at " << n << ": " << c.console;
            }
        } else {
            ASSERT_EQ(c.exit_code, 4) << "cut at " << n;  // cut before the first section name
        }
        // A cut inside the block may leave no file at all, but a file that exists must close with
        // its end record, 12.
        for (const std::string& f : dir.files()) {
            bool block_complete = false;
            const auto block = split_records(dir.bytes(f), &block_complete);
            ASSERT_TRUE(block_complete && block.back().kind == 12) << f << " cut at " << n;
        }
    }
}

TEST(ConvertDxf, CutOffCasesOfNote) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> kinds;
    };
    // An entity that has begun is still written with what was read of it: the LINE stops after
    // group code 10 with no value and gives a record all the same. The block's POINT belongs to
    // the block, so the main file holds just its end record.
    const Case cases[] = {
        {"polyline without SEQEND at the end",
         dxf_lines({"0", "SECTION", "2", "ENTITIES", "0", "POLYLINE", "8", "0", "0", "VERTEX", "10", "1"}), {2, 10}},
        {"inside a line", dxf_lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10"}), {1, 10}},
        {"text whose value is cut", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\nHal", {3, 10}},
        {"header point variable last and no ENDSEC",
         dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$LIMMIN", "10", "0", "20"}), {10}},
        {"between sections", dxf_lines({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC"}), {10}},
        {"block without ENDBLK",
         dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "B", "70", "0", "10", "0", "20", "0", "0",
                    "POINT", "8", "0"}),
         {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        DisplayFlags quiet;
        quiet.bits = DISPLAY_QUIET;
        const Converted r = convert_text(c.text, dir, quiet);
        EXPECT_EQ(r.exit_code, -1);
        EXPECT_TRUE(r.result.ended_early);
        EXPECT_EQ(kinds(split_records(r.records)), c.kinds);
        // Counting newlines pins the number of messages: a cut inside a polyline or a block must
        // not add a second one.
        EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '\n'), 1) << "one line, even with -Q: " << r.console;
    }
}

TEST(ConvertDxf, CrLfAndTrailingBytesAfterEof) {
    std::string text = four_sections();
    std::string crlf;
    // Each "\n" becomes two bytes and the other characters are copied as they are, so both texts
    // hold the same groups.
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    crlf += "\x1A garbage that is never read";
    TempDir a, b;
    const Converted plain = convert_text(text, a);
    const Converted dos = convert_text(crlf, b);
    // Equal bytes show that no carriage return got into a name or text value, and that nothing
    // after EOF became a record.
    EXPECT_EQ(dos.records, plain.records);
    EXPECT_FALSE(dos.result.ended_early);
}

}  // namespace
}  // namespace zelk
