// Fuzz target: any bytes as a font file. load_font either loads a font within its limits or
// ends with ProgramExit{7} and leaves the font empty; a loaded font then draws a string of
// its own characters (and the colour marks) at the four right angles and two slanted ones,
// plain and bold, with and without a shadow, near the middle and at the screen's corners.
#include <cstdint>
#include <string>

#include "devices/display.h"
#include "core/program_exit.h"
#include "text/font.h"
#include "text/text.h"
#include "../fuzz_support.h"

namespace {

using zelk::fuzz::check;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-font");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    const std::string path = (scratch().path() / "input.fon").string();
    zelk::fuzz::write_file(path, data, size);

    TextState st;
    try {
        load_font(st.font, path);
    } catch (const ProgramExit& e) {
        check(e.code == 7, "font_load", "load_font ended with a code other than 7");
        check(st.font.glyphs.empty() && st.font.glyph_count == 0, "font_load", "a failed load kept glyphs");
        return 0;
    }
    const BitmapFont& f = st.font;
    check(f.rows >= 1 && f.rows <= FONT_MAX_ROWS, "font_load", "glyph rows out of range");
    check(f.width >= 1 && f.width <= FONT_MAX_WIDTH, "font_load", "glyph width out of range");
    check(f.glyph_count >= 0 && f.glyph_count <= FONT_MAX_GLYPHS, "font_load", "glyph count out of range");
    check(std::size_t(f.glyph_count) == f.glyphs.size(), "font_load", "glyph count differs from the table");

    std::string text;
    for (const Glyph& g : f.glyphs) text.push_back(char(g.character));
    text += " '+'-'*'/'s'S'";

    Display d;
    struct Draw {
        int x, y, angle, spacing, shadow;
        bool bold;
    };
    const Draw kDraws[] = {
        {320, 240, 0, 1, 0, false},  {320, 240, 90, 0, 2, false},   {320, 240, 180, -f.width, 1, true},
        {320, 240, 270, 3, 0, true}, {0, 0, 45, 100000, 3, false},  {639, 479, -30, -100000, 0, false},
        {-5, 470, 360 * 7, 2, 4, false},
    };
    for (const Draw& w : kDraws) {
        if (w.bold)
            draw_string_bold(d, st, w.x, w.y, text, w.angle, w.spacing, w.shadow);
        else
            draw_string(d, st, w.x, w.y, text, w.angle, w.spacing, w.shadow);
    }
    release_font(st.font);
    check(find_glyph(st.font, 'A') == nullptr, "font_load", "a released font still has glyphs");
    return 0;
}
