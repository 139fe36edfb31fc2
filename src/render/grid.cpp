#include "render/grid.h"

#include "devices/mouse.h"
#include "render/render_context.h"

namespace zelk {

void draw_grid(RenderContext& ctx) {
    const bool on = ctx.flags.has(DISPLAY_GRID);
    if (ctx.view.background == 0)
        ctx.canvas->set_colour(on ? 7 : 0);
    else if (ctx.view.background == 7)
        ctx.canvas->set_colour(on ? 8 : 7);

    const float sx = ctx.info.grid_spacing_x, sy = ctx.info.grid_spacing_y;
    if (!(sx > 0.0f) || !(sy > 0.0f)) return;
    const ViewWindow& lim = ctx.info.limits;
    // Counted in double so that infinite or not-a-number limits fail the test too.
    const double columns = (double(lim.x_max) - lim.x_min) / sx + 1;
    const double rows = (double(lim.y_max) - lim.y_min) / sy + 1;
    // Limits the wrong way round in one direction give no dots at all: the walk of the other
    // direction alone could take longer than any redraw may.
    if (!(columns >= 1) || !(rows >= 1) || !(columns * rows <= GRID_POINT_LIMIT)) return;

    mouse_hide(ctx.mouse);
    // Single-precision running values advanced by addition, as the spacing is given; where
    // the addition no longer moves the value, the walk stops instead of spinning.
    for (float x = lim.x_min; x <= lim.x_max;) {
        for (float y = lim.y_min; y <= lim.y_max;) {
            ctx.canvas->set_pixel(x, y);
            const float next = y + sy;
            if (!(next > y)) break;
            y = next;
        }
        const float next = x + sx;
        if (!(next > x)) break;
        x = next;
    }
    mouse_show(ctx.mouse);
}

}  // namespace zelk
