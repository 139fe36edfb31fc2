// The drawer of Fill records: hatches, solid or patterned.
#include <algorithm>
#include <cmath>

#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"

namespace zelk {

namespace {

// Widens the box by the points (x, y pairs) that are finite numbers; false while it holds none.
bool widen_box(const std::vector<float>& xy, double (&box)[4], bool found) {
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        const double x = xy[i], y = xy[i + 1];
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

// Each ring as a closed chain of lines.
void draw_rings(RenderContext& ctx, const FillPayload& f) {
    std::vector<double>& chain = ctx.fill_chain;
    std::size_t at = 0;
    for (const std::int32_t size : f.ring_sizes) {
        const std::size_t n = std::size_t(size);
        if (n == 0) continue;
        chain.assign(f.points.begin() + std::ptrdiff_t(2 * at), f.points.begin() + std::ptrdiff_t(2 * (at + n)));
        chain.push_back(f.points[2 * at]);  // back to the start: a ring is closed
        chain.push_back(f.points[2 * at + 1]);
        ctx.canvas->chain(chain.data(), int(n + 1));
        at += n;
    }
}

}  // namespace

void draw_fill(RenderContext& ctx, const FillHeader& h, const FillPayload& f) {
    if (!select_layer(ctx, field_string(h.layer))) return;
    const bool mask = (h.flags & FILL_MASK) != 0;
    if (mask && (!ctx.flags.has(DISPLAY_FILL) || ctx.flags.has(DISPLAY_FAST))) return;
    // Under -E everything is white, a hatch's own colour too; a mask is the background always.
    if (mask) {
        ctx.entity_colour = 0;
        ctx.canvas->set_colour(0);
    } else if (h.colour >= 0 && h.colour <= 15 && !ctx.flags.entities_only) {
        ctx.entity_colour = h.colour;
        ctx.canvas->set_colour(h.colour);
    }
    double box[4] = {0, 0, 0, 0};
    const bool found = widen_box(f.lines, box, widen_box(f.points, box, false));
    if (!found || !ctx.canvas->may_show(box[0], box[1], box[2], box[3])) return;

    const bool solid = (h.flags & FILL_SOLID) != 0;
    const bool fill = mask || (solid && ctx.flags.has(DISPLAY_FILL) && !ctx.flags.has(DISPLAY_FAST));
    // A mask's outline in the background would cut through what lies under its edge.
    const bool outline = !mask && (solid || (h.flags & FILL_OUTLINE) != 0);
    const bool lines = f.lines.size() >= 4;
    if (fill || lines) outline_unbroken(ctx);
    if (outline) draw_rings(ctx, f);
    if (fill) {
        ctx.fill_sizes.assign(f.ring_sizes.begin(), f.ring_sizes.end());
        ctx.fill_xy.assign(f.points.begin(), f.points.end());
        ctx.canvas->fill_polygon(ctx.fill_xy.data(), ctx.fill_sizes.data(), int(ctx.fill_sizes.size()));
    }
    double piece[4];
    for (std::size_t i = 0; i + 3 < f.lines.size(); i += 4) {
        std::copy(f.lines.begin() + std::ptrdiff_t(i), f.lines.begin() + std::ptrdiff_t(i + 4), piece);
        ctx.canvas->chain(piece, 2);
    }
    if (fill || lines) outline_in_layer_style(ctx);
}

}  // namespace zelk
