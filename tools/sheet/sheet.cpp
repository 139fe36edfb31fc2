// Draws every glyph of the four fonts and every picture of the archive on one 640x480
// screen, through the program's own text and image code, and saves it as a PNG to look at.
//
//   sheet <out.png>      (fonts and zelk.res are found like the program finds them)
#include <cstdio>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/display.h"
#include "images/resource.h"
#include "core/program_exit.h"
#include "text/text.h"

namespace {

// Gathers the glyphs in the order the font holds them, so the sheet shows what was really loaded
// and not a fixed character list.
std::string all_glyphs(const zelk::BitmapFont& font) {
    std::string s;
    for (const auto& g : font.glyphs) s.push_back(static_cast<char>(g.character));
    return s;
}

// Leaves its font and colour 14 behind in st, so a caller must set both again before other text. y
// is the top of the block, while draw_string is given the bottom of each line: for 13x8.fon at y
// 28 the lines sit at 41 and 57.
void font_block(zelk::Display& d, zelk::TextState& st, const char* file, int y, int per_line) {
    zelk::load_font(st.font, file);
    st.text_colour = 14;
    const std::string glyphs = all_glyphs(st.font);
    const int line_height = st.font.rows + 3;
    // The views point into glyphs, which has to outlive the loop. substr cuts the last line short:
    // the 98 glyphs that fontgen demands take one line at 98 per line, two at 49 and three at 40.
    for (std::size_t i = 0; i * per_line < glyphs.size(); ++i)
        zelk::draw_string(d, st, 8, y + static_cast<int>(i) * line_height + st.font.rows,
                          std::string_view(glyphs).substr(i * per_line, per_line), 0, 1, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sheet <out.png>\n");
        return 2;
    }
    // A ProgramExit thrown by the program's code ends the tool with the code it carries, and no
    // PNG is written if it comes before save_png.
    try {
        zelk::Display d;
        zelk::enter_graphics_mode(d);
        set_colour(d, 1);
        draw_rectangle(d, true, 0, 0, 639, 479);
        zelk::TextState st;
        font_block(d, st, "5x3.fon", 4, 98);
        font_block(d, st, "8x5.fon", 14, 98);
        font_block(d, st, "13x8.fon", 28, 49);
        font_block(d, st, "20x12.fon", 62, 40);

        // The last font_block left 20x12.fon in st, so the samples load their own font.
        zelk::load_font(st.font, "13x8.fon");
        st.text_colour = 15;
        st.shadow_colour = 8;
        // The literals are split after \xF1 and \xED because a hex escape takes in every hex digit
        // that follows; "\xF10" would be read as one escape.
        zelk::draw_string(d, st, 8, 150, "Drawing information: 45\xF8 \xF1" "0.5 \xED" "12 \xE9", 0, 0, 1);
        st.shadow_colour = 7;
        zelk::draw_string_bold(d, st, 400, 150, "OK", 0, 3, 1);
        st.text_colour = 12;
        st.shadow_colour = 4;
        zelk::draw_string(d, st, 8, 168, "Press any key to continue.", 0, 0, 1);
        st.text_colour = 15;
        zelk::draw_string(d, st, 300, 168, "'+marks'- 'Sshadow's off", 0, 0, 1);
        zelk::load_font(st.font, "8x5.fon");
        zelk::draw_string(d, st, 8, 186, "Fill Fast Grid  The quick brown fox jumps over the lazy dog", 0, 0, 0);
        zelk::draw_string(d, st, 470, 250, "up 90", 90, 1, 0);
        zelk::draw_string(d, st, 540, 210, "left 180", 180, 1, 0);
        zelk::draw_string(d, st, 500, 200, "down 270", 270, 1, 0);
        zelk::release_font(st.font);

        // The 8x16 screen font of the status lines.
        set_text_window(d, 13, 1, 16, 58);
        set_text_colour(d, 15);
        // The first two lines together hold each code from 33 to 126 once, then the four extra
        // characters that fontgen requires.
        const char* screen_lines[] = {"!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVW",
                                      "XYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ \xF8\xF1\xED\xE9",
                                      "X: 123.4567  Y: -89.0123  Layers 4/10  Zoom 2.5x"};
        for (int i = 0; i < 3; ++i) {
            set_text_position(d, i + 1, 1);
            output_text(d, screen_lines[i]);
        }

        zelk::ResourceArchive archive;
        // A missing archive is not fatal: the sheet is still drawn and saved, with placeholders
        // for the pictures.
        if (zelk::open_resource_archive(archive, "zelk.res") != 0)
            std::fprintf(stderr, "sheet: zelk.res not found, showing placeholders\n");
        const char* names[] = {"zoomo", "zoomw", "center", "info", "dist", "snapshot", "quit"};
        // Face colours, matched to names by index; both arrays need seven entries for the loop
        // below.
        const int faces[] = {3, 3, 2, 5, 2, 4, 4};
        for (int i = 0; i < 7; ++i) {
            const int x = 12 + i * 60, y = 270;
            set_colour(d, faces[i]);
            // Both corners belong to the rectangle, so the face is 41x31 pixels, the area the
            // enlarging loops read back.
            draw_rectangle(d, true, x, y, x + 40, y + 30);
            const auto block = zelk::load_resource(archive, names[i]);
            zelk::put_image(d, x, y, block.data(), block.size(), zelk::WriteMode::Replace);
            // Twice the size below, to judge the pixels.
            for (int py = 0; py < 31; ++py)
                for (int px = 0; px < 41; ++px) {
                    // Reading the screen rather than the block shows what put_image really left
                    // there, face included.
                    set_colour(d, zelk::get_pixel(d, x + px, y + py));
                    // Four enlarged pictures to a row, 100 pixels apart: i = 5 lands in column 1
                    // of the second row, at 112,386.
                    const int zx = 12 + (i % 4) * 100 + px * 2, zy = 316 + (i / 4) * 70 + py * 2;
                    draw_rectangle(d, true, zx, zy, zx + 1, zy + 1);
                }
        }
        // The panel as the viewer lays it out: pictures on raised faces, the logo below.
        set_colour(d, 1);
        draw_rectangle(d, true, 576, 0, 639, 429);
        for (int i = 0; i < 7; ++i) {
            const int x = 588, y = 20 + 50 * i;
            const auto block = zelk::load_resource(archive, names[i]);
            zelk::put_image(d, x, y, block.data(), block.size(), zelk::WriteMode::Replace);
            // Three nested outlines, growing outward with k, make the raised edge: colour 7 on the
            // left and top, colour 8 on the right and bottom. Each line_to goes on from where the
            // last one ended, so the dark half starts at the top right corner and the order of
            // calls matters.
            for (int k = 0; k < 3; ++k) {
                set_colour(d, 7);
                move_to(d, x - k, y + 30 + k); line_to(d, x - k, y - k); line_to(d, x + 40 + k, y - k);
                set_colour(d, 8);
                line_to(d, x + 40 + k, y + 30 + k); line_to(d, x - k, y + 30 + k);
            }
        }
        // The font was released after the text samples, so the captions need it loaded again.
        zelk::load_font(st.font, "8x5.fon");
        st.text_colour = 15;
        const struct { const char* caption; int colour, y; } toggles[] = {{"Fill", 6, 370}, {"Grid", 4, 385}, {"Fast", 2, 400}};
        for (const auto& t : toggles) {
            set_colour(d, t.colour);
            draw_rectangle(d, true, 588, t.y, 598, t.y + 10);
            zelk::draw_string(d, st, 601, t.y + 9, t.caption, 0, 0, 0);
        }
        zelk::release_font(st.font);
        const auto logo = zelk::load_resource(archive, "zelk");
        zelk::put_image(d, 576, 430, logo.data(), logo.size(), zelk::WriteMode::Replace);
        // This second copy is the source for the loops below, which read it back and draw it
        // doubled, 128x100 pixels from 420,350.
        zelk::put_image(d, 440, 270, logo.data(), logo.size(), zelk::WriteMode::Replace);
        for (int py = 0; py < 50; ++py)
            for (int px = 0; px < 64; ++px) {
                set_colour(d, zelk::get_pixel(d, 440 + px, 270 + py));
                draw_rectangle(d, true, 420 + px * 2, 350 + py * 2, 421 + px * 2, 351 + py * 2);
            }
        // Asks for a name meant to be absent, to put the placeholder picture on the sheet too.
        const auto missing = zelk::load_resource(archive, "no such entry");
        zelk::put_image(d, 530, 270, missing.data(), missing.size(), zelk::WriteMode::Replace);
        zelk::close_resource_archive(archive);

        if (!zelk::save_png(d, nullptr, argv[1])) {
            std::fprintf(stderr, "sheet: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const zelk::ProgramExit& e) {
        std::fprintf(stderr, "\nsheet: ended with code %d\n", e.code);
        return e.code;
    }
    return 0;
}
