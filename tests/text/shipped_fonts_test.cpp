// The font files the build makes from assets/glyphs.txt: complete, within their cells and
// without two characters that look the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "text/font.h"

namespace zelk {
namespace {

// Loads each built font and checks it in two passes. The first looks up the wanted characters by
// code and requires ink within the cell; the second compares the bitmaps of all loaded glyphs,
// wanted or not. A failed ASSERT ends the test, leaving later fonts unchecked.
TEST(ShippedFonts, EveryFontIsCompleteAndEveryGlyphDistinct) {
    struct Case {
        const char* file;
        int rows, width;
    };
    const Case cases[] = {{"5x3.fon", 5, 3}, {"8x5.fon", 8, 5}, {"13x8.fon", 13, 8}, {"20x12.fon", 20, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(ZELK_BUILD_DIR) + "/" + c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << "the build writes " << path;
        BitmapFont font;
        load_font(font, path);
        EXPECT_EQ(font.rows, c.rows);
        EXPECT_EQ(font.width, c.width);
        EXPECT_LE(font.glyph_count, FONT_MAX_GLYPHS);
        std::string wanted;
        for (int ch = 33; ch <= 126; ++ch) wanted.push_back(static_cast<char>(ch));
        wanted += "\xF8\xF1\xED\xE9";
        for (char ch : wanted) {
            // Where char is signed, 0xF8 is held as -8; the cast restores 248.
            const Glyph* g = find_glyph(font, static_cast<std::uint8_t>(ch));
            ASSERT_NE(g, nullptr) << "missing " << static_cast<int>(static_cast<std::uint8_t>(ch));
            bool ink = false;
            for (int r = 0; r < font.rows; ++r) {
                // The shift drops the cell's own columns: at width 3, row 7 gives 0, but 8 gives 1
                // and fails.
                EXPECT_EQ(g->rows[r] >> font.width, 0u) << ch << " row " << r;
                ink = ink || g->rows[r] != 0;
            }
            EXPECT_TRUE(ink) << ch << " is blank";
        }
        std::map<std::array<std::uint32_t, FONT_MAX_ROWS>, char> seen;
        for (const Glyph& g : font.glyphs) {
            // On equal rows, emplace keeps the earlier entry, so the message can name both
            // characters.
            const auto [it, fresh] = seen.emplace(g.rows, static_cast<char>(g.character));
            EXPECT_TRUE(fresh) << "'" << g.character << "' looks like '" << it->second << "'";
        }
    }
}

}  // namespace
}  // namespace zelk
