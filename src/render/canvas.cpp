/*
 * Forwards each canvas call to the display's free functions, adding the held display and, for
 * TEXT, the text state. The canvas holds only those two references, so both objects must outlive
 * it.
 */
#include "render/canvas.h"

#include "devices/display.h"
#include "text/text.h"

namespace zelk {

// The zelk:: is needed: the plain name would find this one-argument member first and not compile.
void DisplayCanvas::set_colour(int index) { zelk::set_colour(display, index); }
void DisplayCanvas::set_line_style(std::uint16_t mask) { zelk::set_line_style(display, mask); }
void DisplayCanvas::move_to(double x, double y) { move_to_w(display, x, y); }
void DisplayCanvas::line_to(double x, double y) { line_to_w(display, x, y); }
void DisplayCanvas::set_pixel(double x, double y) { set_pixel_w(display, x, y); }
// Overrides the base class's loop of single moves and lines; a four-point ring from draw_fill
// arrives as n = 5, ten doubles, its first point repeated.
void DisplayCanvas::chain(const double* xy, int n) { chain_w(display, xy, n); }
void DisplayCanvas::flood_fill(double x, double y, int boundary) {
    flood_fill_w(display, x, y, boundary);
}
void DisplayCanvas::flood_fill_quad(double x, double y, int boundary, const double (&xy)[8]) {
    flood_fill_quad_w(display, x, y, boundary, xy);
}
void DisplayCanvas::fill_polygon(const double* xy, const int* sizes, int rings) {
    fill_polygon_w(display, xy, sizes, rings);
}
// On false, draw_fill returns before drawing rings, fill or pattern lines, though the colour is
// already set.
bool DisplayCanvas::may_show(double x1, double y1, double x2, double y2) {
    return world_box_may_show(display, x1, y1, x2, y2);
}
void DisplayCanvas::text(const TextRecord& record, int entity_colour, bool fast,
                         const ScreenRect& drawing_area, const ViewWindow& fitted_window) {
    draw_text_entity(display, text_state, record, entity_colour, fast, drawing_area, fitted_window);
}

}  // namespace zelk
