/*
 * Places the ten buttons in a column right of the drawing area and paints them with their frame,
 * captions and logo. The records computed for drawing are also the ones the viewer tests presses
 * against, so picture and press area agree.
 */
#include "viewer/screen_layout.h"

#include "devices/display.h"
#include "images/resource.h"
#include "text/font.h"
#include "text/text.h"

namespace zelk {

PanelButtons panel_layout(const ScreenRect& a) {
    // The column follows the area's right edge, while the heights are fixed: an x2 of 574 puts the
    // buttons at 588.
    const int x = a.x2 + 14;
    PanelButtons p;
    p.zoom_out_button = make_button(3, x, 20, 30, 40, "zoomo");
    p.zoom_window_button = make_button(3, x, 70, 30, 40, "zoomw");
    p.centre_button = make_button(2, x, 120, 30, 40, "center");
    p.info_button = make_button(5, x, 170, 30, 40, "info");
    p.distance_button = make_button(2, x, 220, 30, 40, "dist");
    p.snapshot_button = make_button(4, x, 270, 30, 40, "snapshot");
    p.quit_button = make_button(4, x, 320, 30, 40, "quit");
    p.fill_button = make_button(6, x, 370, 10, 10, "");
    p.grid_button = make_button(4, x, 385, 10, 10, "");
    p.fast_button = make_button(2, x, 400, 10, 10, "");
    return p;
}

namespace {

void caption(Display& d, TextState& text, const PanelButton& b, const char* words) {
    // The text starts three pixels right of the button, level with its last row.
    draw_string(d, text, b.x + b.width + 3, b.y + b.height - 1, words, 0, 0, 0);
}

}  // namespace

void draw_panel(Display& d, ResourceArchive& archive, TextState& text, PanelButtons& buttons,
                const ScreenRect& a) {
    draw_frame(d, a.x2 + 2, 0, screen_width(d) - 1, a.y2 - 1, 2, 1);
    // This replaces whole records, pressed states included, so toggles that are already on must be
    // pressed again afterwards.
    buttons = panel_layout(a);
    for (PanelButton PanelButtons::*b : PANEL_ORDER) draw_panel_button(d, archive, buttons.*b);

    load_font(text.font, "8x5.fon");
    caption(d, text, buttons.fill_button, "Fill");
    caption(d, text, buttons.fast_button, "Fast");
    caption(d, text, buttons.grid_button, "Grid");
    release_font(text.font);

    const std::vector<std::uint8_t> logo = load_resource(archive, "zelk");
    put_image(d, a.x2 + 2, a.y2, logo.data(), logo.size(), WriteMode::Replace);
}

}  // namespace zelk
