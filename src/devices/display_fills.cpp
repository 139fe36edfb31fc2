// The display's flood fills: from a pixel up to a boundary colour, held to a box, and from a
// world point, with a seed found on the viewport for a quad whose own seeds lie beyond it.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

namespace zelk {

using namespace display_detail;

namespace {

struct PixelBox {
    int x1, y1, x2, y2;  // absolute, both corners included
};

struct FillSpan {
    std::int16_t y, l, r;
};

// The region of the seed (absolute pixels) up to pixels of `boundary`, within `clip` (inside
// the viewport). Painted as it is found when `spans` is null; otherwise gathered there, and
// false as soon as the region reaches `ring`, the border of the clip that lies inside the
// viewport: the region then runs on beyond it.
bool flood_region(Display& d, int sx, int sy, int boundary, const PixelBox& clip, const PixelBox* ring,
                  std::vector<FillSpan>* spans) {
    // One bit per pixel that may still be painted: inside the clip, not of the boundary
    // colour, not painted yet. Painting clears the bit, so the fill ends whatever colours the
    // region already holds, and memory is this map plus a stack of run starts. A row's bits
    // are worked out from the planes when the fill first reaches it (always before it paints
    // there), so a small fill costs only the rows it touches.
    std::uint64_t open[SCREEN_HEIGHT][kWords];
    std::uint64_t ready[(SCREEN_HEIGHT + 63) / 64] = {};  // a bit per row
    std::uint64_t vp_mask[kWords];
    for (int wi = 0; wi < kWords; ++wi) {
        const int lo = std::max(clip.x1, wi * 64), hi = std::min(clip.x2, wi * 64 + 63);
        vp_mask[wi] = lo > hi ? 0 : (~0ULL >> (lo - wi * 64)) & (~0ULL << (63 - (hi - wi * 64)));
    }
    auto row_of = [&](int row) -> std::uint64_t* {
        const std::uint64_t bit = 1ull << (row & 63);
        if (!(ready[row >> 6] & bit)) {
            ready[row >> 6] |= bit;
            for (int wi = 0; wi < kWords; ++wi) {
                if (!vp_mask[wi]) {
                    open[row][wi] = 0;
                    continue;
                }
                std::uint64_t same = ~0ULL;
                for (int p = 0; p < 4; ++p) {
                    const std::uint64_t v = load_be64(d.planes[p].data() + row * PLANE_STRIDE + wi * 8);
                    same &= ((boundary >> p) & 1) ? v : ~v;
                }
                open[row][wi] = ~same & vp_mask[wi];
            }
        }
        return open[row];
    };
    if (!bit_set(row_of(sy), sx)) return true;

    const ColourMasks cm(d.colour);
    struct Seed {
        std::int16_t x, y;
    };
    // The stack's memory is kept from fill to fill (one per thread): most fills are small and
    // many, and allocating it for each cost more than the fill.
    static thread_local std::vector<Seed> stack;
    stack.clear();
    stack.push_back({static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy)});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        std::uint64_t* row = row_of(s.y);
        if (!bit_set(row, s.x)) continue;
        const int l = find_clear_left(row, s.x) + 1;
        const int r = find_right(row, s.x, false) - 1;
        clear_bits(row, l, r);
        d.work += static_cast<std::uint64_t>(r - l + 1) / 8 + 1;
        if (spans) {
            if (ring && (s.y == ring->y1 || s.y == ring->y2 || l == ring->x1 || r == ring->x2)) return false;
            spans->push_back({s.y, static_cast<std::int16_t>(l), static_cast<std::int16_t>(r)});
        } else {
            fill_span_abs(d, s.y, l, r, cm, false);
        }
        for (int ny : {s.y - 1, s.y + 1}) {
            if (ny < clip.y1 || ny > clip.y2) continue;
            const std::uint64_t* nrow = row_of(ny);
            int cx = l;
            while (cx <= r) {
                const int start = find_right(nrow, cx, true);
                if (start > r) break;
                stack.push_back({static_cast<std::int16_t>(start), static_cast<std::int16_t>(ny)});
                cx = find_right(nrow, start, false) + 1;
            }
        }
    }
    return true;
}

}  // namespace

void flood_fill(Display& d, int x, int y, int boundary) {
    d.work += DISPLAY_CALL_WORK;
    const long long sx = static_cast<long long>(d.vp_x1) + x, sy = static_cast<long long>(d.vp_y1) + y;
    if (!in_viewport_abs(d, sx, sy)) return;
    flood_region(d, static_cast<int>(sx), static_cast<int>(sy), boundary & 15, {d.vp_x1, d.vp_y1, d.vp_x2, d.vp_y2},
                 nullptr, nullptr);
    ++d.generation;
}

void flood_fill_inside(Display& d, int x, int y, int boundary, int x1, int y1, int x2, int y2) {
    d.work += DISPLAY_CALL_WORK;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const long long sx = static_cast<long long>(d.vp_x1) + x, sy = static_cast<long long>(d.vp_y1) + y;
    // The box one pixel wider on every side: its border is the ring the region may not reach.
    const PixelBox ring{static_cast<int>(std::clamp<long long>(static_cast<long long>(d.vp_x1) + x1 - 1, -2, SCREEN_WIDTH + 1)),
                        static_cast<int>(std::clamp<long long>(static_cast<long long>(d.vp_y1) + y1 - 1, -2, SCREEN_HEIGHT + 1)),
                        static_cast<int>(std::clamp<long long>(static_cast<long long>(d.vp_x1) + x2 + 1, -2, SCREEN_WIDTH + 1)),
                        static_cast<int>(std::clamp<long long>(static_cast<long long>(d.vp_y1) + y2 + 1, -2, SCREEN_HEIGHT + 1))};
    if (sx <= ring.x1 || sx >= ring.x2 || sy <= ring.y1 || sy >= ring.y2) return;  // the seed lies outside
    if (!in_viewport_abs(d, sx, sy)) return;
    const PixelBox clip{std::max(ring.x1, d.vp_x1), std::max(ring.y1, d.vp_y1), std::min(ring.x2, d.vp_x2),
                        std::min(ring.y2, d.vp_y2)};
    static thread_local std::vector<FillSpan> spans;  // kept from fill to fill, as the seed stack
    spans.clear();
    if (!flood_region(d, static_cast<int>(sx), static_cast<int>(sy), boundary & 15, clip, &ring, &spans)) return;
    const ColourMasks cm(d.colour);
    for (const FillSpan& f : spans) fill_span_abs(d, f.y, f.l, f.r, cm, false);
    if (!spans.empty()) ++d.generation;
}

void flood_fill_w(Display& d, double x, double y, int boundary) {
    double px, py;
    world_to_pixel_d(d, x, y, px, py);
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    flood_fill(d, to_pixel(px), to_pixel(py), boundary);
}

namespace {

// flood_fill_inside from a seed pixel, the box given by two world corners.
void fill_inside_from(Display& d, int sx, int sy, int boundary, double x1, double y1, double x2, double y2) {
    double ax, ay, bx, by;
    const Display::WorldScale& s = world_scale_of(d);
    map_point(d, s, x1, y1, ax, ay);
    map_point(d, s, x2, y2, bx, by);
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) {
        flood_fill(d, sx, sy, boundary);  // no box to go by
        return;
    }
    // Whole pixels around the box, a pixel more than the rounding of any line within it.
    flood_fill_inside(d, sx, sy, boundary, to_pixel(std::min(ax, bx)) - 1, to_pixel(std::min(ay, by)) - 1,
                      to_pixel(std::max(ax, bx)) + 1, to_pixel(std::max(ay, by)) + 1);
}

struct ClipPoint {
    long double x, y;
};

// Whether the centre of pixel (x, y) lies inside the polygon, by the crossings of a ray.
bool inside_polygon(const ClipPoint* p, int n, long double x, long double y) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if ((p[i].y > y) == (p[j].y > y)) continue;
        const long double cross_x = p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y);
        if (x < cross_x) in = !in;
    }
    return in;
}

// The polygon cut to the side x >= edge (x <= edge when `keep_below`), or the same for y.
int clip_side(const ClipPoint* in, int n, ClipPoint* out, bool on_y, bool keep_below, long double edge) {
    auto v = [&](const ClipPoint& p) { return on_y ? p.y : p.x; };
    auto kept = [&](const ClipPoint& p) { return keep_below ? v(p) <= edge : v(p) >= edge; };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipPoint& a = in[i];
        const ClipPoint& b = in[(i + 1) % n];
        if (kept(a)) out[m++] = a;
        if (kept(a) != kept(b)) {
            const long double t = (edge - v(a)) / (v(b) - v(a));
            ClipPoint c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            (on_y ? c.y : c.x) = edge;
            out[m++] = c;
        }
    }
    return m;
}

// The centroid of a polygon by its area; the mean of its points when it has none.
ClipPoint centroid(const ClipPoint* p, int n) {
    long double a = 0, cx = 0, cy = 0, mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        const ClipPoint& s = p[i];
        const ClipPoint& t = p[(i + 1) % n];
        const long double w = s.x * t.y - t.x * s.y;
        a += w;
        cx += (s.x + t.x) * w;
        cy += (s.y + t.y) * w;
        mx += s.x;
        my += s.y;
    }
    if (a == 0 || !std::isfinite(static_cast<double>(a))) return {mx / n, my / n};
    return {cx / (3 * a), cy / (3 * a)};
}

// A seed pixel (viewport-relative) for the part of the quad on the viewport: the centroid of
// that part or, when its pixel is no good, of one of the triangles the part splits into. A
// good pixel is on the viewport, inside the quad and not of the boundary colour. False when
// the quad misses the viewport or no such pixel is found.
bool seed_on_viewport(const Display& d, const ClipPoint (&quad)[4], int boundary, int& sx, int& sy) {
    const long double w = d.vp_x2 - d.vp_x1, h = d.vp_y2 - d.vp_y1;
    // Each cut gives at most half as many points again as it is given (4, 6, 9, 13, 19).
    ClipPoint a[32], b[32];
    int n = clip_side(quad, 4, a, false, false, 0);
    n = clip_side(a, n, b, false, true, w);
    n = clip_side(b, n, a, true, false, 0);
    n = clip_side(a, n, b, true, true, h);
    if (n < 3) return false;
    auto good = [&](ClipPoint c) {
        const int x = to_pixel(static_cast<double>(c.x)), y = to_pixel(static_cast<double>(c.y));
        if (x < 0 || y < 0 || x > w || y > h) return false;
        if (!inside_polygon(quad, 4, x, y) || get_pixel(d, x, y) == boundary) return false;
        sx = x;
        sy = y;
        return true;
    };
    if (good(centroid(b, n))) return true;
    for (int i = 1; i + 1 < n; ++i) {
        const ClipPoint triangle[3] = {b[0], b[i], b[i + 1]};
        if (good(centroid(triangle, 3))) return true;
    }
    return false;
}

}  // namespace

void flood_fill_inside_w(Display& d, double x, double y, int boundary, double x1, double y1, double x2,
                         double y2) {
    double px, py;
    world_to_pixel_d(d, x, y, px, py);
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    fill_inside_from(d, to_pixel(px), to_pixel(py), boundary, x1, y1, x2, y2);
}

void flood_fill_quad_w(Display& d, double x, double y, int boundary, const double (&xy)[8]) {
    double x1 = xy[0], y1 = xy[1], x2 = xy[0], y2 = xy[1];
    for (int k = 1; k < 4; ++k) {
        x1 = std::min(x1, xy[2 * k]), y1 = std::min(y1, xy[2 * k + 1]);
        x2 = std::max(x2, xy[2 * k]), y2 = std::max(y2, xy[2 * k + 1]);
    }
    const Display::WorldScale& s = world_scale_of(d);
    double px, py;
    map_point(d, s, x, y, px, py);
    const int sx = to_pixel(px), sy = to_pixel(py);
    // A seed on the viewport (and so a pixel of a finite point) fills as flood_fill_inside_w.
    if (sx >= 0 && sy >= 0 && sx <= d.vp_x2 - d.vp_x1 && sy <= d.vp_y2 - d.vp_y1) {
        fill_inside_from(d, sx, sy, boundary, x1, y1, x2, y2);
        return;
    }
    ClipPoint quad[4];
    bool quad_mapped = true;
    for (int k = 0; k < 4; ++k) {
        double qx, qy;
        map_point(d, s, xy[2 * k], xy[2 * k + 1], qx, qy);
        quad_mapped = quad_mapped && std::isfinite(qx) && std::isfinite(qy);
        quad[k] = {qx, qy};
    }
    int ox, oy;
    if (!quad_mapped || !seed_on_viewport(d, quad, boundary & 15, ox, oy)) {
        flood_fill_inside_w(d, x, y, boundary, x1, y1, x2, y2);
        return;
    }
    fill_inside_from(d, ox, oy, boundary, x1, y1, x2, y2);
}

}  // namespace zelk
