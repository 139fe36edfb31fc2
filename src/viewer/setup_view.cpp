/*
 * Prepares the screen for a drawing pass, building the fixed layout first while screen_ready is
 * still 0.
 */
#include "viewer/setup_view.h"

#include "devices/display.h"
#include "images/resource.h"
#include "render/render_context.h"
#include "render/view_setup.h"
#include "viewer/screen_layout.h"

namespace zelk {

void lay_out_screen(RenderContext& ctx, ResourceArchive& archive, PanelButtons& buttons) {
    Display& d = ctx.display;
    enter_display_mode(ctx);
    const int w = screen_width(d), h = screen_height(d);
    // A screen of 640 by 480 gives an area from (1, 1) to (574, 430).
    ctx.view.drawing_area = {1, 1, std::int16_t(w - w / 10 - 2), std::int16_t(h - h / 10 - 2)};
    const ScreenRect& a = ctx.view.drawing_area;
    set_colour(d, 14);
    draw_rectangle(d, false, a.x1 - 1, a.y1 - 1, a.x2 + 1, a.y2 + 1);
    draw_panel(d, archive, ctx.text, buttons, a);
    // The frame and panel use whole-screen coordinates, so the viewport is narrowed only after
    // them.
    set_viewport(d, a.x1, a.y1, a.x2, a.y2);
    set_text_window(d, STATUS_ROW1, STATUS_COL1, STATUS_ROW2, STATUS_COL2);
    // Set last, so a layout ended by an exception does not count as done.
    ctx.view.screen_ready = 1;
}

void setup_view(RenderContext& ctx, ResourceArchive& archive, PanelButtons& buttons, ViewWindow window) {
    if (ctx.view.screen_ready == 0) lay_out_screen(ctx, archive, buttons);
    setup_drawing_area(ctx, window);
}

}  // namespace zelk
