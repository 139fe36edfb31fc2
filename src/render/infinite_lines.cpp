// XLINE and RAY: lines without ends, drawn as far as the view reaches.
#include <algorithm>
#include <cmath>
#include <limits>

#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"

namespace zelk {

bool clip_line_to_box(PointD p, PointD d, double t0, double t1, double x0, double y0, double x1, double y1,
                      PointD& a, PointD& b) {
    // Liang and Barsky: each side of the box narrows the range of t.
    const double along[2] = {d.x, d.y}, from[2] = {p.x, p.y}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int axis = 0; axis < 2; ++axis) {
        if (along[axis] == 0) {
            if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
            continue;
        }
        double ta = (lo[axis] - from[axis]) / along[axis], tb = (hi[axis] - from[axis]) / along[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
    a = {p.x + d.x * t0, p.y + d.y * t0};
    b = {p.x + d.x * t1, p.y + d.y * t1};
    return true;
}

void draw_infinite_line(RenderContext& ctx, InfiniteLineRecord line) {
    if (ctx.canvas->measures_extents()) return;
    const double dx = line.dx, dy = line.dy;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return;
    if (!std::isfinite(line.x) || !std::isfinite(line.y)) return;
    if (!select_layer(ctx, field_string(line.layer))) return;
    // The view with a margin of a tenth on every side, so the line leaves the drawing area
    // at its frame rather than ending in it; the display clips the rest.
    const ViewWindow& v = ctx.view.fitted_window;
    const double w = double(v.x_max) - v.x_min, h = double(v.y_max) - v.y_min;
    const double mx = std::fabs(w) / 10 + 1e-9, my = std::fabs(h) / 10 + 1e-9;
    const double x0 = std::min<double>(v.x_min, v.x_max) - mx, x1 = std::max<double>(v.x_min, v.x_max) + mx;
    const double y0 = std::min<double>(v.y_min, v.y_max) - my, y1 = std::max<double>(v.y_min, v.y_max) + my;
    constexpr double kEndless = std::numeric_limits<double>::infinity();
    PointD a, b;
    if (!clip_line_to_box({line.x, line.y}, {dx, dy}, line.ray ? 0.0 : -kEndless, kEndless, x0, y0, x1, y1, a, b))
        return;
    const double xy[] = {a.x, a.y, b.x, b.y};
    ctx.canvas->chain(xy, 2);
}

}  // namespace zelk
