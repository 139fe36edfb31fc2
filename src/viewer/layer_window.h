// The layer control window: one row per layer with a round check mark, the name in the
// layer's colour and a sample line in its colour and line type. A click inside a mark
// switches the layer at once; the result tells the command loop whether to redraw.
#pragma once
#include <cstdint>

namespace zelk {

struct Display;
struct PopupContext;
struct LayerTable;

constexpr int LAYER_X1 = 100, LAYER_Y1 = 100, LAYER_X2 = 500, LAYER_Y2 = 340;
constexpr int LAYER_FACE_COLOUR = 3;
// Rows the window has room for above OK; a table with more layers is shown a page at a time.
constexpr int LAYER_ROWS_PER_PAGE = 10;
constexpr int LAYER_ROW_STEP = 17;
constexpr int LAYER_NAME_X = LAYER_X1 + 40;
constexpr int LAYER_SAMPLE_X1 = LAYER_NAME_X + 256, LAYER_SAMPLE_X2 = LAYER_X2 - 30;

struct LayerCheck {
    std::int16_t cx = 0, cy = 0;        // centre of the mark, screen pixels
    std::int16_t size = 12;             // outer diameter
    std::int16_t mark_colour = 8;       // the circles and the dot
    std::int16_t clear_colour = 3;      // the window's face, which removes the dot
    std::int16_t state = 0;             // 1 shown (dot filled), 0 hidden (hollow)
};

// Baseline of row n (from 0) of a page.
int layer_row_y(int n);

// Draws the outer circle and the inner dot (filled when shown); returns the state.
int draw_layer_check(Display&, LayerCheck);
// 1 when (px, py) lies strictly inside the mark's box, less its outermost pixels.
int layer_check_contains(int px, int py, LayerCheck);
// Fills or clears the inner dot; returns the new state.
int toggle_layer_check(Display&, LayerCheck);

// Opens the window over the layers of `layers` and waits for a key or a press on OK.
// Returns 1 when a mark was clicked while it was open (even when the layer was switched back),
// 0 otherwise and when no screen save could be had.
std::int16_t layer_control(PopupContext&, LayerTable& layers);

}  // namespace zelk
