// Bitmap font files and the one current font. A font file is text: a header of two decimal
// numbers (glyph rows, glyph width), then up to 128 glyphs, each a character followed by one
// hexadecimal number per row, top row first. Calls only the standard library.
#pragma once
#include <array>
#include <cstdio>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelk {

constexpr int FONT_MAX_GLYPHS = 128;
constexpr int FONT_MAX_ROWS = 60;
constexpr int FONT_MAX_WIDTH = 32;

// One glyph: bit width-1 of a row is its leftmost pixel, bit 0 the rightmost.
struct Glyph {
    std::uint8_t character = 0;
    std::array<std::uint32_t, FONT_MAX_ROWS> rows{};
};

struct BitmapFont {
    std::int16_t rows = 0, width = 0, glyph_count = 0;
    std::vector<Glyph> glyphs;  // in file order
};

// Reads a font file into `font`, releasing what it held first. The file name is looked up
// as given (callers pass the result of find_data_file). On failure prints one message on
// `console` and throws ProgramExit{7}; `font` is then left empty.
void load_font(BitmapFont& font, std::string_view file_name, std::FILE* console = stdout);

// The same reading without a word or an exit: false, with `font` left empty, when the file
// is missing, damaged or memory runs out. For reading a font ahead of the text that needs it,
// whose failure is then reported by load_font at that text.
bool try_load_font(BitmapFont& font, std::string_view file_name);

// Drops the glyph table; nothing happens when none is held.
void release_font(BitmapFont& font);

// The first glyph of `character` in file order, or nullptr.
const Glyph* find_glyph(const BitmapFont& font, std::uint8_t character);

}  // namespace zelk
