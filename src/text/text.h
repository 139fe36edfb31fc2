// Drawing strings and TEXT entities with the current bitmap font, pixel by pixel, in four
// orientations, with an optional drop shadow and bold weight. Calls the display layer only.
#pragma once
#include <cstdio>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "devices/display.h"
#include "records/records.h"
#include "core/view.h"
#include "text/font.h"

namespace zelk {

// Glyph positions in a font by character code, -1 for none.
using GlyphIndex = std::array<std::int16_t, 256>;

// A font the TEXT drawer read, kept while another is current, with what it worked out of it.
struct KeptTextFont {
    BitmapFont font;
    GlyphIndex index{};
    std::vector<int> ink;
};

// The current font and the colours kept between calls; marks in strings change the colours.
struct TextState {
    BitmapFont font;
    int text_colour = 15;
    int shadow_colour = 8;
    int loaded_text_font = 0;  // size class the TEXT drawer last loaded: 0, 5, 8, 13 or 20
    std::FILE* console = stdout;  // where a font file's failure is reported
    // The TEXT drawer's fonts, read once for the run and kept by file name while another one
    // is current: texts of several heights take turns, and reading the font file again at
    // every change of size was most of the time a redraw took.
    std::map<std::string, KeptTextFont, std::less<>> text_fonts;
    GlyphIndex text_glyph_index{};  // of the font the TEXT drawer made current
    std::vector<int> text_glyph_ink;  // the ink pixels of each of its glyphs
};

// Releases the current font and the TEXT drawer's kept ones.
void release_text_fonts(TextState&);

// Direction pair of an angle in whole degrees, screen y downwards: 0 runs right, 90 up,
// 180 left, 270 down. Other angles follow the truncated cosine and sine.
struct TextDirection {
    int c = 1, s = 0;
};
TextDirection text_direction(int angle);

// (x, y) is the bottom-left anchor of the first glyph, in viewport pixels.
void draw_string(Display&, TextState&, int x, int y, std::string_view text, int angle, int spacing,
                 int shadow_depth);
// Every ink pixel (and shadow pixel) drawn as a 2x2 block.
void draw_string_bold(Display&, TextState&, int x, int y, std::string_view text, int angle,
                      int spacing, int shadow_depth);

// Font chosen for a TEXT entity of h pixels on screen.
struct TextFontChoice {
    const char* file_name;
    int size_class;  // the font's row count
    int width;
};
TextFontChoice text_font_for_height(int h);

// The size classes of the fonts text_font_for_height chooses from.
constexpr int TEXT_FONT_CLASSES[] = {5, 8, 13, 20};

// Makes the font of a size class current, as the TEXT drawer does for a text of that class:
// nothing when it is current already, else from the kept fonts, else read from its file.
void select_text_font(TextState&, int size_class);
// Puts the current font among the kept ones when it is the TEXT drawer's, and sets
// loaded_text_font to 0, so the next TEXT selects its font again without a file read.
void keep_current_text_font(TextState&);
// Reads every font of TEXT_FONT_CLASSES that is not kept yet into the kept fonts, without a
// word on failure: false when one is missing or damaged, or is not of its class, and so
// would have to be read at the text that needs it, with the failure reported there.
bool preload_text_fonts(TextState&);

// Height in whole pixels of a TEXT entity of `height` drawing units at the current pass.
int text_height_pixels(double height, const ScreenRect& drawing_area, const ViewWindow& fitted_window);

// Called by the drawing pass after it ran the layer selection: only for a shown layer, with
// the colour the selection chose. It sets text_colour to entity_colour first, then returns at
// once when `fast` is true. Loads the font for the height unless it is already loaded.
void draw_text_entity(Display&, TextState&, const TextRecord&, int entity_colour, bool fast,
                      const ScreenRect& drawing_area, const ViewWindow& fitted_window);

}  // namespace zelk
