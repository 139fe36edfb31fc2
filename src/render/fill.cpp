// The drawer of Fill records: hatches, solid or patterned.
#include <algorithm>
#include <cmath>

#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"

namespace zelk {

namespace {

// The box of n points (x, y pairs) that are finite numbers; false when there is none.
bool box_of(const double* xy, std::size_t n, double (&box)[4], bool found) {
    for (std::size_t i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (!found) {
            box[0] = box[2] = x;
            box[1] = box[3] = y;
            found = true;
            continue;
        }
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
    }
    return found;
}

void draw_rings(RenderContext& ctx, const int* sizes, int rings, const double* xy) {
    std::vector<double>& chain = ctx.fill_chain;
    std::size_t at = 0;
    for (int r = 0; r < rings; ++r) {
        const std::size_t n = std::size_t(sizes[r]);
        const double* p = xy + 2 * at;
        at += n;
        if (n == 0) continue;
        chain.assign(p, p + 2 * n);
        chain.push_back(p[0]);  // back to the start: a ring is closed
        chain.push_back(p[1]);
        ctx.canvas->chain(chain.data(), int(n + 1));
    }
}

}  // namespace

void draw_fill(RenderContext& ctx, const FillHeader& h, const int* sizes, const double* xy, const double* lines) {
    if (!select_layer(ctx, field_string(h.layer))) return;
    if (h.colour >= 0 && h.colour <= 15) {
        ctx.entity_colour = h.colour;
        ctx.canvas->set_colour(h.colour);
    }
    double box[4] = {0, 0, 0, 0};
    bool found = box_of(xy, std::size_t(h.point_count), box, false);
    found = box_of(lines, 2 * std::size_t(h.line_count), box, found);
    if (!found || !ctx.canvas->may_show(box[0], box[1], box[2], box[3])) return;

    const bool solid = (h.flags & FILL_SOLID) != 0;
    const bool fill = solid && ctx.flags.has(DISPLAY_FILL) && !ctx.flags.has(DISPLAY_FAST);
    const bool outline = solid || (h.flags & FILL_OUTLINE) != 0;
    if (fill) outline_unbroken(ctx);
    if (outline) draw_rings(ctx, sizes, h.ring_count, xy);
    if (fill) ctx.canvas->fill_polygon(xy, sizes, h.ring_count);
    if (h.line_count > 0) {
        outline_unbroken(ctx);
        for (std::int32_t i = 0; i < h.line_count; ++i) ctx.canvas->chain(lines + 4 * std::size_t(i), 2);
    }
    if (fill || h.line_count > 0) outline_in_layer_style(ctx);
}

}  // namespace zelk
