// Circles and arcs (their chords), traces and solids (quads), and the fills of the quads.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "records/plane_map.h"
#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"

namespace zelk {

namespace {

double radians(double degrees) { return degrees / 180.0 * 3.1415927; }

PointF corner(const Corner3& c) { return {c.x, c.y}; }

PointD midpoint(PointF p, PointF q) {
    return {p.x + (double(q.x) - p.x) / 2, p.y + (double(q.y) - p.y) / 2};
}

// A fill from `seed` of the outline c (in outline order) that stays within the box of its
// corners. A seed that misses a shape thinner than a pixel, or one beside a corner of a
// self-crossing outline, lies outside the outline: its region is the screen around the shape,
// and a fill of it would paint over the whole picture. A seed beyond the view of a shape that
// shows in part is moved onto that part by the display.
void fill_within(RenderContext& ctx, PointD seed, const PointF (&c)[4]) {
    const double xy[8] = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
    ctx.canvas->flood_fill_quad(seed.x, seed.y, ctx.entity_colour, xy);
}

}  // namespace

namespace {

// The cosines and sines at the 17 points of the walk from a0 to a1.
struct WalkAngles {
    double c[ARC_SEGMENTS + 1], s[ARC_SEGMENTS + 1];
};

WalkAngles walk_angles(float a0, float a1) {
    // An arc that passes through angle 0 is walked backwards from its end, so the walk covers
    // the arc itself rather than the rest of the circle.
    const bool down = a0 > a1;
    const float step = down ? (360.0f - (a0 - a1)) / ARC_SEGMENTS : (a1 - a0) / ARC_SEGMENTS;
    float a = down ? a1 : a0;
    WalkAngles w;
    for (int k = 0; k <= ARC_SEGMENTS; ++k) {
        w.c[k] = std::cos(radians(a));
        w.s[k] = std::sin(radians(a));
        a = down ? a - step : a + step;
    }
    return w;
}

}  // namespace

namespace {

// The walks of recent arcs by their two angles. The arcs of a block come back with the same
// angles at every insert of it (a nested insert keeps its stored rotation), and a walk costs
// 17 cosines and sines; a walk found here is the one walk_angles gives, bit for bit. Direct
// mapped: an arc whose slot holds another pair's walk works its own out and takes the slot.
struct WalkCache {
    static constexpr int kSlots = 256;
    struct Slot {
        std::uint64_t key = 0;
        bool used = false;
        WalkAngles walk;
    };
    Slot slots[kSlots];

    const WalkAngles& walk(float a0, float a1) {
        const std::uint64_t key =
            (std::uint64_t(std::bit_cast<std::uint32_t>(a0)) << 32) | std::bit_cast<std::uint32_t>(a1);
        Slot& slot = slots[(key * 0x9E3779B97F4A7C15ULL) >> 56];
        if (!slot.used || slot.key != key) {
            slot.walk = walk_angles(a0, a1);
            slot.key = key;
            slot.used = true;
        }
        return slot.walk;
    }
};

// Every circle walks the same angles: those are worked out once, the same way. The cache
// holds nothing but what the angles determine, so each thread may keep its own.
const WalkAngles& arc_walk(float a0, float a1) {
    static const WalkAngles full_circle = walk_angles(0.0f, 360.0f);
    static thread_local WalkCache recent;
    const bool is_full_circle = std::bit_cast<std::uint32_t>(a0) == 0 && a1 == 360.0f;
    return is_full_circle ? full_circle : recent.walk(a0, a1);
}

}  // namespace

void draw_arc_segments(RenderContext& ctx, float cx, float cy, float r, float a0, float a1) {
    const WalkAngles& w = arc_walk(a0, a1);
    // Each point is kept in single precision, as the drawing's coordinates are.
    float points[2 * (ARC_SEGMENTS + 1)];
    for (int k = 0; k <= ARC_SEGMENTS; ++k) {
        points[2 * k] = float(cx + r * w.c[k]);
        points[2 * k + 1] = float(cy + r * w.s[k]);
    }
    double xy[2 * (ARC_SEGMENTS + 1)];
    for (int i = 0; i < 2 * (ARC_SEGMENTS + 1); ++i) xy[i] = points[i];
    ctx.canvas->chain(xy, ARC_SEGMENTS + 1);
}

namespace {

// Whether any chord of the curve about (cx, cy) could show: its points lie within the
// radius, give or take their rounding to single precision, which the box allows for.
bool curve_may_show(RenderContext& ctx, float cx, float cy, float r) {
    const double reach = std::fabs(double(r)) * (1 + 1e-6) + (std::fabs(double(cx)) + std::fabs(double(cy))) * 1e-6;
    if (!std::isfinite(reach) || !std::isfinite(cx) || !std::isfinite(cy)) return true;
    return ctx.canvas->may_show(cx - reach, cy - reach, cx + reach, cy + reach);
}

}  // namespace

void draw_mapped_arc(RenderContext& ctx, std::string_view layer, float cx, float cy, float r, float a0, float a1,
                     const PlaneMap& map) {
    if (!select_layer(ctx, layer)) return;
    double mx = cx, my = cy;
    map.apply(mx, my);
    const double reach_x = std::fabs(double(r)) * (std::fabs(map.xx) + std::fabs(map.xy)) * (1 + 1e-6);
    const double reach_y = std::fabs(double(r)) * (std::fabs(map.yx) + std::fabs(map.yy)) * (1 + 1e-6);
    const double slack = (std::fabs(mx) + std::fabs(my)) * 1e-6;
    if (std::isfinite(reach_x + reach_y + mx + my) &&
        !ctx.canvas->may_show(mx - reach_x - slack, my - reach_y - slack, mx + reach_x + slack, my + reach_y + slack))
        return;
    const WalkAngles& w = arc_walk(a0, a1);
    double xy[2 * (ARC_SEGMENTS + 1)];
    for (int k = 0; k <= ARC_SEGMENTS; ++k) {
        float x = float(cx + r * w.c[k]), y = float(cy + r * w.s[k]);
        map.apply(x, y);
        xy[2 * k] = x;
        xy[2 * k + 1] = y;
    }
    ctx.canvas->chain(xy, ARC_SEGMENTS + 1);
}

void draw_circle(RenderContext& ctx, CircleRecord circle) {
    if (!select_layer(ctx, field_string(circle.layer))) return;
    if (!curve_may_show(ctx, circle.x, circle.y, circle.radius)) return;
    draw_arc_segments(ctx, circle.x, circle.y, circle.radius, 0.0f, 360.0f);
}

void draw_arc(RenderContext& ctx, ArcRecord arc) {
    if (!select_layer(ctx, field_string(arc.layer))) return;
    if (!curve_may_show(ctx, arc.x, arc.y, arc.radius)) return;
    draw_arc_segments(ctx, arc.x, arc.y, arc.radius, arc.start_angle, arc.end_angle);
}

void draw_trace(RenderContext& ctx, TraceRecord trace) {
    if (!select_layer(ctx, field_string(trace.layer))) return;
    const Corner3* c = trace.corners;
    const bool fill = ctx.flags.has(DISPLAY_FILL) && !ctx.flags.has(DISPLAY_FAST);
    if (fill) outline_unbroken(ctx);
    outline_quad(ctx, corner(c[0]), corner(c[1]), corner(c[3]), corner(c[2]));
    if (fill) {
        const float sx = c[0].x + (c[3].x - c[0].x) / 2;
        const float sy = c[0].y + (c[3].y - c[0].y) / 2;
        fill_within(ctx, {sx, sy}, {corner(c[0]), corner(c[1]), corner(c[3]), corner(c[2])});
        outline_in_layer_style(ctx);
    }
}

void draw_solid(RenderContext& ctx, SolidRecord solid) {
    if (!select_layer(ctx, field_string(solid.layer))) return;
    const Corner3* c = solid.corners;
    const bool fill = ctx.flags.has(DISPLAY_FILL) && !ctx.flags.has(DISPLAY_FAST);
    if (fill) outline_unbroken(ctx);
    outline_quad(ctx, corner(c[0]), corner(c[1]), corner(c[3]), corner(c[2]));
    if (fill) {
        fill_quad(ctx, corner(c[0]), corner(c[1]), corner(c[3]), corner(c[2]));
        outline_in_layer_style(ctx);
    }
}

void fill_quad(RenderContext& ctx, PointF p1, PointF p2, PointF p3, PointF p4) {
    const PointD m12 = midpoint(p1, p2), m34 = midpoint(p3, p4);
    auto fill_from = [&](PointD seed) { fill_within(ctx, seed, {p1, p2, p3, p4}); };
    if (p4 == p1) {
        fill_from(fill_seed_point(m34, m12));
    } else if (p3 == p2) {
        fill_from(fill_seed_point(m12, m34));
    } else {
        fill_from(fill_seed_point(m34, m12));
        fill_from(fill_seed_point(m12, m34));
    }
}

PointD fill_seed_point(PointD p, PointD q) {
    if (q.x - p.x == 0.0) return {p.x, p.y + (q.y - p.y) / 4};
    if (q.y - p.y == 0.0) return {p.x + (q.x - p.x) / 3, p.y};
    // The small constant is added even though the difference is known not to be 0 here.
    const float m = float((q.y - p.y) / ((q.x - p.x) + 0.000001));
    const float c = float(p.y - m * p.x);
    const double x = p.x + (q.x - p.x) / 3;
    return {x, m * x + c};
}

}  // namespace zelk
