// The display in world coordinates: the world window mapped onto the viewport, points and
// lines in drawing units (far ends clipped without losing precision), chains of points, and
// the test whether a box of the drawing may show.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

namespace zelk {

using namespace display_detail;

void set_world_window(Display& d, double x_min, double y_min, double x_max, double y_max) {
    d.wx_min = x_min;
    d.wy_min = y_min;
    d.wx_max = x_max;
    d.wy_max = y_max;
}

void pixel_to_world(const Display& d, int px, int py, double& wx, double& wy) {
    const double w = d.vp_x2 - d.vp_x1, h = d.vp_y2 - d.vp_y1;
    const double spanx = d.wx_max - d.wx_min, spany = d.wy_max - d.wy_min;
    wx = w > 0.0 ? d.wx_min + px * (spanx / w) : d.wx_min;
    wy = h > 0.0 ? d.wy_max - py * (spany / h) : d.wy_max;
}

void world_to_pixel(const Display& d, double wx, double wy, int& px, int& py) {
    double fx, fy;
    world_to_pixel_d(d, wx, wy, fx, fy);
    px = to_pixel(fx);
    py = to_pixel(fy);
}

namespace {

// The current position left at the world point (wx, wy), which maps to the unrounded viewport
// pixel (px, py) under `s` and is the pixel (cx, cy).
void set_world_position(Display& d, const Display::WorldScale& s, double wx, double wy, double px, double py,
                        int cx, int cy) {
    d.cur_x = cx;
    d.cur_y = cy;
    d.cur_wx = wx;
    d.cur_wy = wy;
    d.cur_world_exact = true;
    d.cur_px = px;
    d.cur_py = py;
    d.cur_serial = s.serial;
    d.cur_pixel_known = true;
}

}  // namespace

void move_to_w(Display& d, double x, double y) {
    const Display::WorldScale& s = world_scale_of(d);
    double px, py;
    map_point(d, s, x, y, px, py);
    set_world_position(d, s, x, y, px, py, to_pixel(px), to_pixel(py));
}

namespace {

// Pixels, beyond the viewport's centre, within which a segment's ends are clipped directly:
// there the long double clip keeps far better than a hundredth of a pixel. Ends farther out
// are first brought in along the segment by halving it in world coordinates (each midpoint
// taken from the two points around it, so precision is kept however far out the ends lie).
constexpr double kNearPixels = 1e6;
constexpr int kMaxHalvings = 2200;  // more than any two finite doubles need to meet

struct WorldPoint {
    double x, y;
    bool operator==(const WorldPoint&) const = default;
};

WorldPoint midpoint(WorldPoint a, WorldPoint b) { return {a.x * 0.5 + b.x * 0.5, a.y * 0.5 + b.y * 0.5}; }

// Which sides of the square of kNearPixels about the viewport's centre a point lies beyond
// (0: near); a point that maps to no pixel at all lies beyond every side.
struct FarBox {
    const Display& d;
    const Display::WorldScale& s;
    int code(WorldPoint w) const {
        double px, py;
        map_point(d, s, w.x, w.y, px, py);
        if (std::isnan(px) || std::isnan(py)) return 15;
        int c = 0;
        if (px < s.half_w - kNearPixels) c |= 1;
        if (px > s.half_w + kNearPixels) c |= 2;
        if (py < s.half_h - kNearPixels) c |= 4;
        if (py > s.half_h + kNearPixels) c |= 8;
        return c;
    }
};

// A near point of the segment a-b, found by halving; false when the segment passes no
// nearer than the square's sides, so nothing of it can show.
bool find_near_point(const FarBox& box, WorldPoint a, WorldPoint b, WorldPoint& near) {
    int ca = box.code(a), cb = box.code(b);
    for (int i = 0; i < kMaxHalvings; ++i) {
        if (ca == 0) return near = a, true;
        if (cb == 0) return near = b, true;
        if (ca & cb) return false;
        const WorldPoint m = midpoint(a, b);
        if (m == a || m == b) return false;
        const int cm = box.code(m);
        // The segment is straight and the square convex: when the midpoint lies beyond a
        // side, so does one of the halves as a whole.
        if (cm & ca) {
            a = m, ca = cm;
        } else if (cm & cb) {
            b = m, cb = cm;
        } else if (cm == 0) {
            return near = m, true;
        } else {
            return false;  // only rounding puts a midpoint out when both ends are in
        }
    }
    return false;
}

// The point where the segment from `far` towards the near point `near` comes within the
// square, to within the halving: every point before it is outside.
WorldPoint bring_in(const FarBox& box, WorldPoint far, WorldPoint near) {
    if (box.code(far) == 0) return far;
    for (int i = 0; i < kMaxHalvings; ++i) {
        const WorldPoint m = midpoint(far, near);
        if (m == far || m == near) break;
        if (box.code(m) != 0)
            far = m;
        else
            near = m;
    }
    return near;
}

// An end with an infinite coordinate stands for going on for ever: from the finite end
// `from`, along the axis of the infinite coordinate and in its sign's direction, since that
// is where the segment to a point ever farther out turns. Replaced by a finite point beyond
// the world window; false when there is no such direction (infinite both ways, or a point
// too far out to go beyond).
bool finite_stand_in(const Display& d, WorldPoint from, WorldPoint& end) {
    const bool ix = std::isinf(end.x), iy = std::isinf(end.y);
    if (ix == iy) return !ix;
    const double reach = 2.0 * (std::fabs(from.x - d.wx_min) + std::fabs(from.x - d.wx_max) +
                                std::fabs(from.y - d.wy_min) + std::fabs(from.y - d.wy_max)) + 1.0;
    if (!std::isfinite(reach)) return false;
    end = ix ? WorldPoint{from.x + std::copysign(reach, end.x), from.y}
             : WorldPoint{from.x, from.y + std::copysign(reach, end.y)};
    return std::isfinite(end.x) && std::isfinite(end.y);
}

// The world segment a-b whose unrounded viewport pixels are pa and pb.
void draw_world_segment(Display& d, const Display::WorldScale& s, WorldPoint a, WorldPoint b,
                        double pax, double pay, double pbx, double pby) {
    const double vx = d.vp_x1, vy = d.vp_y1;
    // Both ends within the viewport: no clipping. The rounding below matches that of the
    // clip's own path (halves away from zero; the ends are not below -0.499 here).
    const double right = (d.vp_x2 - d.vp_x1) + 0.499, bottom = (d.vp_y2 - d.vp_y1) + 0.499;
    if (pax >= -0.499 && pax <= right && pbx >= -0.499 && pbx <= right && pay >= -0.499 &&
        pay <= bottom && pby >= -0.499 && pby <= bottom) {
        auto round = [](double v) {
            const int i = static_cast<int>(v);
            return i + int(v - i >= 0.5);
        };
        line_pixels(d, d.vp_x1 + round(pax), d.vp_y1 + round(pay), d.vp_x1 + round(pbx),
                    d.vp_y1 + round(pby), 0);
        return;
    }
    // Wholly beyond one side of the viewport (most of a drawing seen close up): nothing to do.
    if ((pax < -0.499 && pbx < -0.499) || (pax > right && pbx > right) || (pay < -0.499 && pby < -0.499) ||
        (pay > bottom && pby > bottom))
        return;
    auto near = [&](double px, double py) {
        return std::fabs(px - s.half_w) <= kNearPixels && std::fabs(py - s.half_h) <= kNearPixels;
    };
    if (near(pax, pay) && near(pbx, pby)) {
        draw_segment_abs(d, vx + pax, vy + pay, vx + pbx, vy + pby);
        return;
    }
    if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y)) return;
    // An infinite end: a ray from the other end, which must be finite.
    const bool a_inf = std::isinf(a.x) || std::isinf(a.y), b_inf = std::isinf(b.x) || std::isinf(b.y);
    if (a_inf && b_inf) return;
    if (a_inf && !finite_stand_in(d, b, a)) return;
    if (b_inf && !finite_stand_in(d, a, b)) return;

    const FarBox box{d, s};
    WorldPoint m;
    if (!find_near_point(box, a, b, m)) return;
    const WorldPoint a_in = bring_in(box, a, m), b_in = bring_in(box, b, m);
    double p0x, p0y, p1x, p1y;
    map_point(d, s, a_in.x, a_in.y, p0x, p0y);
    map_point(d, s, b_in.x, b_in.y, p1x, p1y);
    // The style's phase runs from the true start; from an infinite one it has none.
    long double skipped = 0.0L;
    if (!a_inf) {
        map_point(d, s, a.x, a.y, pax, pay);
        skipped = std::max(std::fabs(static_cast<long double>(p0x) - pax),
                           std::fabs(static_cast<long double>(p0y) - pay));
        if (!std::isfinite(skipped)) skipped = 0.0L;
    }
    draw_segment_abs(d, vx + p0x, vy + p0y, vx + p1x, vy + p1y, skipped);
}

}  // namespace

void line_to_w(Display& d, double x, double y) {
    d.work += DISPLAY_CALL_WORK;
    const Display::WorldScale& s = world_scale_of(d);
    double wx0, wy0, px0, py0, px1, py1;
    current_world_point(d, wx0, wy0);
    if (d.cur_world_exact && d.cur_pixel_known && d.cur_serial == s.serial) {
        px0 = d.cur_px;
        py0 = d.cur_py;
    } else {
        map_point(d, s, wx0, wy0, px0, py0);
    }
    map_point(d, s, x, y, px1, py1);
    draw_world_segment(d, s, {wx0, wy0}, {x, y}, px0, py0, px1, py1);
    set_world_position(d, s, x, y, px1, py1, to_pixel(px1), to_pixel(py1));
    ++d.generation;
}

namespace {

// The most points a chain may have to be drawn through a small picture of its own.
constexpr int kSmallChainPoints = 33;

// A chain in replace mode whose points all round to pixels of the viewport within a box of
// 64 columns (from a byte's first pixel) and 64 rows, as a circle, arc or quad of a drawing
// seen whole mostly is: its segments are stepped into a bit picture of that box, one bit per
// pixel, and the picture is then set a row at a time. The same pixels as segment by segment,
// since every one is set in the same colour; the same work, counted per segment. False,
// having drawn nothing, for any other chain.
template <bool Solid>
bool small_chain(Display& d, const double* pxy, int n, int& last_x, int& last_y) {
    // A single segment is stepped straight onto the planes at no greater cost.
    if (n <= 2 || n > kSmallChainPoints) return false;
    const double right = (d.vp_x2 - d.vp_x1) + 0.499, bottom = (d.vp_y2 - d.vp_y1) + 0.499;
    int ixy[2 * kSmallChainPoints];
    int x_lo = SCREEN_WIDTH, x_hi = -1, y_lo = SCREEN_HEIGHT, y_hi = -1;
    for (int k = 0; k < n; ++k) {
        const double px = pxy[2 * k], py = pxy[2 * k + 1];
        if (!(px >= -0.499 && px <= right && py >= -0.499 && py <= bottom)) return false;
        // Halves away from zero, as the clip rounds; the point is not below -0.499 here.
        const int ix = static_cast<int>(px), iy = static_cast<int>(py);
        const int x = d.vp_x1 + ix + int(px - ix >= 0.5), y = d.vp_y1 + iy + int(py - iy >= 0.5);
        ixy[2 * k] = x, ixy[2 * k + 1] = y;
        x_lo = std::min(x_lo, x), x_hi = std::max(x_hi, x);
        y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
    }
    const int left = x_lo & ~7;
    if (x_hi - left > 63 || y_hi - y_lo > 63) return false;
    std::uint64_t rows[64];
    // Most pictures are a few rows: cleared two at a time rather than through a library call.
    for (int i = 0; i <= y_hi - y_lo; i += 2) rows[i] = rows[i + 1] = 0;
    auto plot = [&](int x, int y) { rows[y - y_lo] |= 0x8000000000000000ull >> (x - left); };
    const std::uint16_t style = d.line_style;
    std::uint64_t work = 0;  // counted here, not through d, which the picture's words may alias
    for (int k = 1; k < n; ++k) {
        const int x0 = ixy[2 * k - 2], y0 = ixy[2 * k - 1], x1 = ixy[2 * k], y1 = ixy[2 * k + 1];
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        work += DISPLAY_CALL_WORK + static_cast<std::uint64_t>(steps) + 1;
        if (steps <= 1) {  // most chords of a small circle: its one or two ends, by the first style bits
            if (Solid || (style & 0x8000u)) plot(x0, y0);
            if (steps == 1 && (Solid || (style & 0x4000u))) plot(x1, y1);
            continue;
        }
        step_line<Solid>(x0, y0, x1, y1, style, 0, plot);
    }
    d.work += work;
    d.generation += static_cast<std::uint64_t>(n - 1);
    const ColourMasks cm(d.colour);
    const int bytes = ((x_hi - left) >> 3) + 1;
    for (int y = y_lo; y <= y_hi; ++y) {
        const std::uint64_t mask = rows[y - y_lo];
        if (mask) set_masked_bytes(d, static_cast<std::size_t>(y) * PLANE_STRIDE + (left >> 3), mask, bytes, cm);
    }
    last_x = ixy[2 * n - 2] - d.vp_x1, last_y = ixy[2 * n - 1] - d.vp_y1;
    return true;
}

// The chain's segments, its points mapped to the viewport pixels `pxy`. A segment with both
// ends on the viewport, as nearly every one of a drawing seen whole, is stepped at once with
// the pen of the chain; the others go through the clip. True, with the last point's pixel,
// when that point lies on the viewport: its rounding there is the current position's.
template <bool Xor, bool Solid>
bool chain_segments(Display& d, const Display::WorldScale& s, const double* xy, const double* pxy, int n,
                    int& last_x, int& last_y) {
    if constexpr (!Xor) {
        if (small_chain<Solid>(d, pxy, n, last_x, last_y)) return true;
    }
    const LinePen pen(d);
    const double right = (d.vp_x2 - d.vp_x1) + 0.499, bottom = (d.vp_y2 - d.vp_y1) + 0.499;
    auto on_viewport = [&](double px, double py) {
        return px >= -0.499 && px <= right && py >= -0.499 && py <= bottom;
    };
    // Halves away from zero, as the clip rounds; the point is not below -0.499 here.
    auto round = [](double v) {
        const int i = static_cast<int>(v);
        return i + int(v - i >= 0.5);
    };
    double px0 = pxy[0], py0 = pxy[1];
    bool in0 = on_viewport(px0, py0);
    int ix0 = in0 ? d.vp_x1 + round(px0) : 0, iy0 = in0 ? d.vp_y1 + round(py0) : 0;
    for (int k = 1; k < n; ++k) {
        const double px1 = pxy[2 * k], py1 = pxy[2 * k + 1];
        d.work += DISPLAY_CALL_WORK;
        const bool in1 = on_viewport(px1, py1);
        int ix1 = 0, iy1 = 0;
        if (in1) ix1 = d.vp_x1 + round(px1), iy1 = d.vp_y1 + round(py1);
        if (in0 && in1)
            line_pixels_in<Xor, Solid>(d, pen, ix0, iy0, ix1, iy1, 0);
        else
            draw_world_segment(d, s, {xy[2 * k - 2], xy[2 * k - 1]}, {xy[2 * k], xy[2 * k + 1]}, px0, py0, px1, py1);
        ++d.generation;
        px0 = px1, py0 = py1;
        in0 = in1, ix0 = ix1, iy0 = iy1;
    }
    last_x = ix0 - d.vp_x1, last_y = iy0 - d.vp_y1;
    return in0;
}

}  // namespace

void chain_w(Display& d, const double* xy, int n) {
    if (n <= 0) return;
    // What move_to_w and line_to_w do point by point, with the world window's mapping looked
    // up once and each point mapped once.
    const Display::WorldScale& s = world_scale_of(d);
    double small[2 * kSmallChainPoints];
    std::vector<double> large;
    double* pxy = small;
    if (n > kSmallChainPoints) {
        large.resize(2 * static_cast<std::size_t>(n));
        pxy = large.data();
    }
    for (int k = 0; k < n; ++k) map_point(d, s, xy[2 * k], xy[2 * k + 1], pxy[2 * k], pxy[2 * k + 1]);
    const bool solid = d.line_style == 0xFFFF;
    int last_x, last_y;
    bool last_known;
    if (d.write_mode == WriteMode::Xor)
        last_known = solid ? chain_segments<true, true>(d, s, xy, pxy, n, last_x, last_y)
                           : chain_segments<true, false>(d, s, xy, pxy, n, last_x, last_y);
    else
        last_known = solid ? chain_segments<false, true>(d, s, xy, pxy, n, last_x, last_y)
                           : chain_segments<false, false>(d, s, xy, pxy, n, last_x, last_y);
    const double px = pxy[2 * n - 2], py = pxy[2 * n - 1];
    set_world_position(d, s, xy[2 * n - 2], xy[2 * n - 1], px, py, last_known ? last_x : to_pixel(px),
                       last_known ? last_y : to_pixel(py));
}

void current_position_w(const Display& d, double& x, double& y) { current_world_point(d, x, y); }

void set_pixel_w(Display& d, double x, double y) {
    double px, py;
    world_to_pixel_d(d, x, y, px, py);
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    set_pixel(d, to_pixel(px), to_pixel(py));
}

void fill_rectangle_w(Display& d, double x1, double y1, double x2, double y2) {
    double px1, py1, px2, py2;
    world_to_pixel_d(d, x1, y1, px1, py1);
    world_to_pixel_d(d, x2, y2, px2, py2);
    if (std::isnan(px1) || std::isnan(py1) || std::isnan(px2) || std::isnan(py2)) return;
    draw_rectangle(d, true, to_pixel(px1), to_pixel(py1), to_pixel(px2), to_pixel(py2));
}

bool world_box_may_show(const Display& d, double x1, double y1, double x2, double y2) {
    const Display::WorldScale& s = world_scale_of(d);
    double px1, py1, px2, py2;
    map_point(d, s, x1, y1, px1, py1);
    map_point(d, s, x2, y2, px2, py2);
    if (std::isnan(px1) || std::isnan(py1) || std::isnan(px2) || std::isnan(py2)) return true;
    // A line is passed over when both its ends lie half a pixel beyond a side; two more
    // pixels leave room for the rounding of the points drawn within the box.
    constexpr double kMargin = 2.5;
    const double right = (d.vp_x2 - d.vp_x1) + kMargin, bottom = (d.vp_y2 - d.vp_y1) + kMargin;
    return !(std::max(px1, px2) < -kMargin || std::min(px1, px2) > right || std::max(py1, py2) < -kMargin ||
             std::min(py1, py2) > bottom);
}


}  // namespace zelk
