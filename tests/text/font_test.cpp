#include <gtest/gtest.h>

#include <string>

#include "core/program_exit.h"
#include "support/temp_dir.h"
#include "text/font.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

TEST(LoadFont, ReadsHeaderGlyphsAndRowsInFileOrder) {
    TempDir dir;
    // Tabs and line breaks separate tokens like blanks; the apostrophe and a byte above 127
    // are glyph characters like any other.
    const auto file = dir.write("f.fon", "3\t4\nA 8 c F\n' 1\n2 3 \xF8 a b c");
    BitmapFont font;
    load_font(font, file);
    EXPECT_EQ(font.rows, 3);
    EXPECT_EQ(font.width, 4);
    ASSERT_EQ(font.glyph_count, 3);
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_EQ(font.glyphs[0].character, 'A');
    EXPECT_EQ(font.glyphs[0].rows[0], 0x8u);
    EXPECT_EQ(font.glyphs[0].rows[1], 0xCu);
    EXPECT_EQ(font.glyphs[0].rows[2], 0xFu);
    EXPECT_EQ(font.glyphs[0].rows[3], 0u);  // beyond the font's rows stays zero
    EXPECT_EQ(font.glyphs[1].character, '\'');
    EXPECT_EQ(font.glyphs[1].rows[2], 0x3u);
    EXPECT_EQ(font.glyphs[2].character, 0xF8);
    EXPECT_EQ(font.glyphs[2].rows[2], 0xCu);
}

TEST(LoadFont, StopsAfter128Glyphs) {
    TempDir dir;
    std::string text = "1 8\n";
    for (int i = 0; i < 200; ++i) text += std::string(1, static_cast<char>(33 + i % 90)) + " " + std::to_string(i % 10) + "\n";
    // The rest of the file would not even parse: it is never read.
    text += "! zz";
    BitmapFont font;
    load_font(font, dir.write("big.fon", text));
    EXPECT_EQ(font.glyph_count, 128);
    EXPECT_EQ(font.glyphs.size(), 128u);
    EXPECT_EQ(font.glyphs[127].character, 33 + 127 % 90);
}

TEST(LoadFont, TokensAcrossTheReadBufferAreReadWhole) {
    // The loader reads 4096 bytes at a time; every split of "A 0xF5 B 3" across that edge
    // reads the same two glyphs.
    const std::string glyphs = "A 0xF5 B 3";
    for (std::size_t split = 0; split <= glyphs.size(); ++split) {
        TempDir dir;
        const std::string header = "1 8\n";
        const std::string text = header + std::string(4096 - header.size() - split, ' ') + glyphs;
        BitmapFont font;
        load_font(font, dir.write("edge.fon", text));
        ASSERT_EQ(font.glyph_count, 2) << split;
        EXPECT_EQ(font.glyphs[0].character, 'A') << split;
        EXPECT_EQ(font.glyphs[0].rows[0], 0xF5u) << split;
        EXPECT_EQ(font.glyphs[1].character, 'B') << split;
        EXPECT_EQ(font.glyphs[1].rows[0], 3u) << split;
    }
}

TEST(LoadFont, CharacterDefinedTwiceFindsTheFirst) {
    TempDir dir;
    BitmapFont font;
    load_font(font, dir.write("twice.fon", "1 4 X 1 Y 2 X 4"));
    ASSERT_NE(find_glyph(font, 'X'), nullptr);
    EXPECT_EQ(find_glyph(font, 'X')->rows[0], 1u);
    EXPECT_EQ(find_glyph(font, 'Z'), nullptr);
}

TEST(LoadFont, RowsCutOffByTheEndOfTheFileAreEmpty) {
    TempDir dir;
    BitmapFont font;
    load_font(font, dir.write("cut.fon", "4 4 A 1 2 3 4 B 7 5"));
    ASSERT_EQ(font.glyph_count, 2);
    EXPECT_EQ(font.glyphs[1].rows[0], 7u);
    EXPECT_EQ(font.glyphs[1].rows[1], 5u);
    EXPECT_EQ(font.glyphs[1].rows[2], 0u);
    EXPECT_EQ(font.glyphs[1].rows[3], 0u);

    load_font(font, dir.write("charonly.fon", "2 4 A 1 2 B"));
    EXPECT_EQ(font.glyph_count, 2);
    EXPECT_EQ(font.glyphs[1].rows[0], 0u);
}

TEST(LoadFont, LoadingAgainReplacesAndReleaseEmpties) {
    TempDir dir;
    BitmapFont font;
    load_font(font, dir.write("a.fon", "1 2 A 1 B 2 C 3"));
    load_font(font, dir.write("b.fon", "2 3 D 1 1"));
    EXPECT_EQ(font.glyph_count, 1);
    EXPECT_EQ(font.rows, 2);
    EXPECT_EQ(find_glyph(font, 'A'), nullptr);
    release_font(font);
    EXPECT_EQ(font.glyph_count, 0);
    EXPECT_TRUE(font.glyphs.empty());
    release_font(font);  // nothing held: nothing happens
    EXPECT_TRUE(font.glyphs.empty());
}

struct BadFont {
    const char* content;
    const char* message_part;
};

TEST(LoadFont, BadFilesEndWithCode7AndAMessage) {
    const BadFont cases[] = {
        {"61 8 A 1", "glyph rows"},           // more rows than a glyph holds
        {"13 33 A 1", "glyph width"},         // wider than 32 bits
        {"0 8 A 1", "glyph rows"},
        {"99999999999999999999 8", "glyph rows"},  // no overflow on the way
        {"x 8 A 1", "glyph rows"},
        {"", "glyph rows"},
        {"8", "glyph width"},
        {"2 8 A 1 zz", "row 2"},              // a row that is not hexadecimal
        {"1 8 A 123456789", "row 1"},         // more than 32 bits
        {"1 8 A -1", "row 1"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const auto file = dir.write("bad.fon", c.content);
        BitmapFont font;
        testing::internal::CaptureStdout();
        int code = -1;
        try {
            load_font(font, file);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 7);
        EXPECT_NE(out.find(c.message_part), std::string::npos) << out;
        EXPECT_NE(out.find(file), std::string::npos) << out;
        EXPECT_TRUE(font.glyphs.empty());
    }
}

TEST(LoadFont, MissingFileSaysNotFound) {
    TempDir dir;
    const std::string name = (dir.path / "none.fon").string();
    BitmapFont font;
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        load_font(font, name);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File: " + name + "   NOT FOUND!");
    EXPECT_EQ(code, 7);
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// Binary junk and near-fonts either load within the limits or end with code 7; never more.
TEST(LoadFont, ArbitraryBytesNeverCrash) {
    TempDir dir;
    std::uint32_t seed = 12345;
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0xFF; };
    for (int round = 0; round < 300; ++round) {
        std::string text = round % 2 ? "3 5 " : "";
        const int n = static_cast<int>(next()) * 2;
        for (int i = 0; i < n; ++i) {
            const auto b = next();
            // Half the rounds mostly hex digits and blanks, so that the glyph loop runs long.
            text.push_back(round % 4 < 2 ? static_cast<char>(b) : " 0123456789abcdefAF\n"[b % 20]);
        }
        const auto file = dir.write("junk.fon", text);
        BitmapFont font;
        testing::internal::CaptureStdout();
        try {
            load_font(font, file);
            EXPECT_LE(font.glyph_count, FONT_MAX_GLYPHS);
            EXPECT_EQ(static_cast<std::size_t>(font.glyph_count), font.glyphs.size());
            EXPECT_LE(font.rows, FONT_MAX_ROWS);
            EXPECT_LE(font.width, FONT_MAX_WIDTH);
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 7);
        }
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
}  // namespace zelk
