// Lines, points and polylines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"

namespace zelk {

void draw_line(RenderContext& ctx, LineRecord line) {
    if (!select_layer(ctx, field_string(line.layer))) return;
    // A move and a line, in one call to the canvas.
    const double xy[] = {line.x1, line.y1, line.x2, line.y2};
    ctx.canvas->chain(xy, 2);
}

void draw_point(RenderContext& ctx, PointRecord point) {
    if (!select_layer(ctx, field_string(point.layer))) return;
    ctx.canvas->set_pixel(point.x, point.y);
}

void outline_quad(RenderContext& ctx, PointF p1, PointF p2, PointF p3, PointF p4) {
    const double xy[] = {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, p1.x, p1.y};
    ctx.canvas->chain(xy, 5);
}

PointF intersect_lines(PointF a, PointF b, PointF c, PointF d) {
    const double denominator = (double(d.x) - c.x) * (double(b.y) - a.y) -
                               (double(d.y) - c.y) * (double(b.x) - a.x);
    if (denominator == 0.0) return b;
    const float t = float(((double(c.y) - a.y) * (double(b.x) - a.x) -
                           (double(c.x) - a.x) * (double(b.y) - a.y)) /
                          denominator);
    return {float(c.x + (double(d.x) - c.x) * t), float(c.y + (double(d.y) - c.y) * t)};
}

namespace {

bool thin_segment(const VertexRecord& p, const VertexRecord& q, bool fast) {
    return fast || (p.width == 0.0f && q.width == 0.0f);
}

PolylineQuad segment_quad(const VertexRecord& p, const VertexRecord& q, bool fast) {
    PolylineQuad quad;
    if (thin_segment(p, q, fast)) {
        quad.corners[0] = quad.corners[3] = {p.x, p.y};
        quad.corners[1] = quad.corners[2] = {q.x, q.y};
        return quad;
    }
    const float dx = q.x - p.x, dy = q.y - p.y;
    const float h0 = p.width / 2, h1 = q.width / 2;
    float ax0, ay0, ax1, ay1;
    if (dx == 0.0f) {
        ax0 = h0, ay0 = 0, ax1 = h1, ay1 = 0;
    } else if (dy == 0.0f) {
        ax0 = 0, ay0 = h0, ax1 = 0, ay1 = h1;
    } else if (dx == dy) {
        ax0 = ay0 = float(h0 / 1.414214);
        ax1 = ay1 = float(h1 / 1.414214);
    } else {
        const double s = std::sqrt(double(dy) * dy / dx / dx + 1);
        ay0 = float(h0 / s);
        ay1 = float(h1 / s);
        ax0 = float(double(ay0) * dy / dx);
        ax1 = float(double(ay1) * dy / dx);
    }
    // The offsets turn with the direction so corners 0 and 1 always lie to the left of P->Q.
    // A vertical segment has no x direction to go by: going down turns them too, or a
    // downward side would swap its edges and its joins would cross into bow ties.
    if (q.x < p.x || (dx == 0.0f && dy < 0.0f)) ax0 = -ax0, ay0 = -ay0, ax1 = -ax1, ay1 = -ay1;
    quad.corners[0] = {p.x - ax0, p.y + ay0};
    quad.corners[1] = {q.x - ax1, q.y + ay1};
    quad.corners[2] = {q.x + ax1, q.y - ay1};
    quad.corners[3] = {p.x + ax0, p.y - ay0};
    return quad;
}

// The mitre between a quad and the one after it: both meet at the crossings of their edges.
void join_quads(PolylineQuad& current, PolylineQuad& next) {
    const PointF a = intersect_lines(current.corners[0], current.corners[1], next.corners[0],
                                     next.corners[1]);
    current.corners[1] = next.corners[0] = a;
    const PointF b = intersect_lines(current.corners[3], current.corners[2], next.corners[3],
                                     next.corners[2]);
    current.corners[2] = next.corners[3] = b;
}

// False when the polyline is drawn as centre lines only and all of its vertices lie beyond
// one side of the view, so every one of its lines would be clipped away. Wide segments are
// judged by their quads once joined (their mitres may reach any distance from the vertices).
bool centre_lines_may_show(RenderContext& ctx, const VertexRecord* v, int vertex_count, bool fast) {
    float x_min = v[0].x, x_max = v[0].x, y_min = v[0].y, y_max = v[0].y;
    for (int i = 0; i < vertex_count; ++i) {
        if (!fast && v[i].width != 0.0f) return true;
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return true;
        x_min = std::min(x_min, v[i].x), x_max = std::max(x_max, v[i].x);
        y_min = std::min(y_min, v[i].y), y_max = std::max(y_max, v[i].y);
    }
    return ctx.canvas->may_show(x_min, y_min, x_max, y_max);
}

// False when every corner of the joined quads lies beyond one side of the view: all that
// is drawn of them, outlines and the fills within, would be clipped away.
bool quads_may_show(RenderContext& ctx, const PolylineQuad* quads, int count) {
    float x_min = quads[0].corners[0].x, x_max = x_min, y_min = quads[0].corners[0].y, y_max = y_min;
    for (int i = 0; i < count; ++i) {
        for (const PointF& c : quads[i].corners) {
            if (!std::isfinite(c.x) || !std::isfinite(c.y)) return true;
            x_min = std::min(x_min, c.x), x_max = std::max(x_max, c.x);
            y_min = std::min(y_min, c.y), y_max = std::max(y_max, c.y);
        }
    }
    return ctx.canvas->may_show(x_min, y_min, x_max, y_max);
}

}  // namespace

void build_polyline_quads(const VertexRecord* v, int vertex_count, std::int16_t flags, bool fast,
                          PolylineQuad* quads) {
    const int segments = vertex_count - 1;
    for (int i = 0; i < segments; ++i) quads[i] = segment_quad(v[i], v[i + 1], fast);
    // The closing copy of the first vertex ends the last segment, so the last quad meets the
    // first one. Thin quads pass through their vertices, so this leaves them in place.
    if ((flags & 1) && segments >= 1 && v[0].width > 0.0f) join_quads(quads[segments - 1], quads[0]);
}

void draw_polyline_vertices(RenderContext& ctx, std::string_view layer, std::int16_t flags,
                            const VertexRecord* v, int vertex_count) {
    if (!select_layer(ctx, layer)) return;
    const int segments = vertex_count - 1;
    if (segments < 1) return;
    const bool fast = ctx.flags.has(DISPLAY_FAST);
    const bool fill = ctx.flags.has(DISPLAY_FILL) && !fast;
    if (!centre_lines_may_show(ctx, v, vertex_count, fast)) return;

    // A polyline of thin segments only, whose quads would be its vertices (no closing join
    // moves its first one), is drawn from its vertices straight away.
    bool any_width = false;
    for (int i = 0; i < vertex_count && !any_width; ++i) any_width = v[i].width != 0.0f;
    if ((fast || !any_width) && !((flags & 1) && v[0].width > 0.0f)) {
        for (int i = 0; i < segments; ++i) {
            const double xy[] = {v[i].x, v[i].y, v[i + 1].x, v[i + 1].y};
            ctx.canvas->chain(xy, 2);
        }
        return;
    }

    // Every polyline of a pass fits the context's buffer, so drawing one allocates nothing.
    std::vector<PolylineQuad> own;
    PolylineQuad* quads = ctx.quad_buffer.data();
    if (std::size_t(segments) > ctx.quad_buffer.size()) {
        try {
            own.resize(std::size_t(segments));
        } catch (const std::bad_alloc&) {
            std::fputs("\a", ctx.console);
            return;
        }
        quads = own.data();
    }
    build_polyline_quads(v, vertex_count, flags, fast, quads);
    // Each wide segment meets the next at the mitre of their edges. A join changes only the two
    // quads it joins, so making them all before drawing leaves every quad as drawn.
    for (int i = 0; i + 1 < segments; ++i)
        if (!thin_segment(v[i], v[i + 1], fast)) join_quads(quads[i], quads[i + 1]);
    if (!quads_may_show(ctx, quads, segments)) return;

    // Wide segments about to be filled are outlined unbroken; thin ones keep the layer's dashes.
    bool unbroken = false;
    for (int i = 0; i < segments; ++i) {
        PolylineQuad& q = quads[i];
        if (thin_segment(v[i], v[i + 1], fast)) {
            if (unbroken) outline_in_layer_style(ctx), unbroken = false;
            const double xy[] = {q.corners[0].x, q.corners[0].y, q.corners[1].x, q.corners[1].y};
            ctx.canvas->chain(xy, 2);
            continue;
        }
        if (fill && !unbroken) outline_unbroken(ctx), unbroken = true;
        outline_quad(ctx, q.corners[0], q.corners[1], q.corners[2], q.corners[3]);
        if (fill) fill_quad(ctx, q.corners[0], q.corners[1], q.corners[2], q.corners[3]);
    }
    if (unbroken) outline_in_layer_style(ctx);
}

void draw_polyline(RenderContext& ctx, const PolylineRecord& polyline) {
    int count = polyline.vertex_count;
    if (count > POLYLINE_SLOTS) count = POLYLINE_SLOTS;
    draw_polyline_vertices(ctx, field_string(polyline.layer), polyline.flags, polyline.vertices,
                           count);
}

}  // namespace zelk
