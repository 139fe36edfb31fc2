// The display's text window: 8x16 cells of code page 437 in the screen font, written at the
// text position and scrolled up at the window's bottom.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

#include "devices/screen_font_data.inc"

namespace zelk {

using namespace display_detail;

namespace {

// Code page 437 cell of the text window.
void draw_cell(Display& d, int abs_col, int abs_row, unsigned char c) {
    // A plane holds one bit per pixel, so a cell is one byte wide and abs_col is a byte offset;
    // both cell coordinates count from 0.
    const int y0 = abs_row * 16;
    for (int r = 0; r < 16; ++r) {
        const std::uint8_t g = kScreenFont[c][r];
        const std::size_t i = static_cast<std::size_t>(y0 + r) * PLANE_STRIDE + abs_col;
        // Planes whose colour bit is clear get 0, so the cell's background is overwritten with
        // colour 0. Colour 5 puts the glyph in planes 0 and 2 and zeros in 1 and 3.
        for (int p = 0; p < 4; ++p) d.planes[p][i] = ((d.text_colour >> p) & 1) ? g : 0;
    }
}

void scroll_text_window(Display& d) {
    const int c1 = d.tw_col1 - 1, ncols = d.tw_col2 - d.tw_col1 + 1;
    const int top = (d.tw_row1 - 1) * 16, bottom = d.tw_row2 * 16;  // bottom exclusive
    for (int p = 0; p < 4; ++p) {
        std::uint8_t* base = d.planes[p].data();
        // Going downwards, each line is read before it is overwritten. A window of one row skips
        // this loop and is only cleared.
        for (int y = top; y + 16 < bottom; ++y)
            std::memmove(base + y * PLANE_STRIDE + c1, base + (y + 16) * PLANE_STRIDE + c1, ncols);
        for (int y = std::max(top, bottom - 16); y < bottom; ++y)
            std::memset(base + y * PLANE_STRIDE + c1, 0, ncols);
    }
}

}  // namespace

void set_text_window(Display& d, int row1, int col1, int row2, int col2) {
    // Swapping before clamping keeps row1 <= row2, so at least one row remains: 40 and 35 both
    // become 30.
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    d.tw_row1 = std::clamp(row1, 1, 30);
    d.tw_row2 = std::clamp(row2, 1, 30);
    d.tw_col1 = std::clamp(col1, 1, 80);
    d.tw_col2 = std::clamp(col2, 1, 80);
    d.text_row = d.text_col = 1;
}

void set_text_position(Display& d, int row, int col) {
    // Positions count from 1 within the window: with rows 5 to 10, row 9 becomes 6.
    d.text_row = std::clamp(row, 1, d.tw_row2 - d.tw_row1 + 1);
    d.text_col = std::clamp(col, 1, d.tw_col2 - d.tw_col1 + 1);
}

void set_text_colour(Display& d, int index) { d.text_colour = index & 15; }

void output_text(Display& d, std::string_view text) {
    const int rows = d.tw_row2 - d.tw_row1 + 1, cols = d.tw_col2 - d.tw_col1 + 1;
    auto next_line = [&] {
        d.text_col = 1;
        if (d.text_row < rows)
            ++d.text_row;
        else
            scroll_text_window(d);
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            next_line();
            continue;
        }
        if (c == '\r') {
            d.text_col = 1;
            continue;
        }
        // Wrapping waits for the next character, so filling the bottom right cell does not scroll
        // by itself, and a newline after a full row advances only one row.
        if (d.text_col > cols) next_line();
        draw_cell(d, d.tw_col1 - 1 + d.text_col - 1, d.tw_row1 - 1 + d.text_row - 1, c);
        ++d.text_col;
    }
    ++d.generation;
}

// The colour and text position stay changed afterwards.
void status_text(Display& d, int row, int column, int colour, std::string_view text) {
    set_text_colour(d, colour);
    set_text_position(d, row, column);
    output_text(d, text);
}

}  // namespace zelk
