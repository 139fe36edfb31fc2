// The scan-line fill of world polygons with holes. A flood fill needs a seed inside the area
// and an unbroken outline around it, which a ring with islands, or one partly off the screen,
// cannot promise; this works from the rings alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/display.h"

namespace zelk {

namespace {

// One edge in viewport pixels, y downwards, with ya < yb. Long doubles: the differences of
// points far off the screen neither overflow nor lose the edge's slope.
struct ScanEdge {
    long double xa, ya, slope;  // x at ya; x change per pixel row
    int first_row, last_row;
};

// The world window's mapping onto the viewport as the world lines use it: the pixel a world
// point lies in is its mapped value rounded to the nearest, so pixel p covers [p - 0.5, p + 0.5)
// and its centre is the whole number p.
struct PixelMap {
    double kx = 0, ky = 0, x0 = 0, y0 = 0, mid_x = 0, mid_y = 0;
    bool middle_x = false, middle_y = false;
    explicit PixelMap(const Display& d) {
        const double w = d.vp_x2 - d.vp_x1, h = d.vp_y2 - d.vp_y1;
        const double spanx = d.wx_max - d.wx_min, spany = d.wy_max - d.wy_min;
        middle_x = spanx == 0.0 || !std::isfinite(spanx);
        middle_y = spany == 0.0 || !std::isfinite(spany);
        kx = middle_x ? 0.0 : w / spanx;
        ky = middle_y ? 0.0 : h / spany;
        x0 = d.wx_min;
        y0 = d.wy_max;
        mid_x = w / 2.0;
        mid_y = h / 2.0;
    }
    double px(double wx) const { return middle_x ? mid_x : (wx - x0) * kx; }
    double py(double wy) const { return middle_y ? mid_y : (y0 - wy) * ky; }
};

// The first whole number at or above v, held within [lo, hi + 1].
int first_at_or_above(double v, int lo, int hi) {
    if (!(v > lo)) return lo;
    if (v > hi) return hi + 1;
    return static_cast<int>(std::ceil(v));
}

}  // namespace

void fill_polygon_w(Display& d, const double* xy, const int* sizes, int rings) {
    d.work += DISPLAY_CALL_WORK;
    const int width = d.vp_x2 - d.vp_x1, height = d.vp_y2 - d.vp_y1;
    if (width < 0 || height < 0 || rings <= 0) return;
    const PixelMap map(d);
    std::vector<ScanEdge> edges;
    std::vector<double> ring;
    std::size_t at = 0;
    for (int r = 0; r < rings; ++r) {
        const int n = std::max(sizes[r], 0);
        const double* p = xy + 2 * at;
        at += std::size_t(n);
        ring.clear();
        bool finite = true;
        for (int i = 0; i < n && finite; ++i) {
            const double x = map.px(p[2 * i]), y = map.py(p[2 * i + 1]);
            finite = std::isfinite(x) && std::isfinite(y);
            ring.push_back(x);
            ring.push_back(y);
        }
        if (!finite || n < 3) continue;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            double xa = ring[2 * i], ya = ring[2 * i + 1], xb = ring[2 * j], yb = ring[2 * j + 1];
            if (ya == yb) continue;  // a level edge crosses no row's centre line
            if (ya > yb) {
                std::swap(xa, xb);
                std::swap(ya, yb);
            }
            // Rows whose centre y lies in [ya, yb): an end on a centre line counts once.
            const int first = first_at_or_above(ya, 0, height), last = first_at_or_above(yb, 0, height) - 1;
            if (first > last) continue;
            const long double lxa = xa, lya = ya;
            edges.push_back({lxa, lya, (static_cast<long double>(xb) - lxa) / (static_cast<long double>(yb) - lya),
                             first, last});
        }
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const ScanEdge& a, const ScanEdge& b) { return a.first_row < b.first_row; });

    std::vector<const ScanEdge*> active;
    std::vector<double> crossings;
    std::uint64_t painted = 0;
    std::size_t next = 0;
    const int row_from = edges.front().first_row;
    for (int y = row_from; y <= height; ++y) {
        while (next < edges.size() && edges[next].first_row == y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const ScanEdge* e) { return e->last_row < y; }),
                     active.end());
        if (active.empty()) {
            if (next == edges.size()) break;
            y = edges[next].first_row - 1;  // on to the next edge's first row
            continue;
        }
        crossings.clear();
        for (const ScanEdge* e : active) {
            const long double x = e->xa + (y - e->ya) * e->slope;
            crossings.push_back(static_cast<double>(std::clamp(x, -1.0L, width + 1.0L)));
        }
        std::sort(crossings.begin(), crossings.end());
        std::uint64_t row[SCREEN_WORDS]{};
        bool any = false;
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Pixels whose centre x lies in [left, right).
            const int l = first_at_or_above(crossings[k], 0, width);
            const int r = first_at_or_above(crossings[k + 1], 0, width) - 1;
            if (l > r) continue;
            painted += std::uint64_t(r - l + 1);
            any = true;
            for (int x = d.vp_x1 + l, end = d.vp_x1 + r; x <= end;) {
                const int word = x >> 6, bit = x & 63;
                const int run = std::min(64 - bit, end - x + 1);
                const std::uint64_t bits = run == 64 ? ~0ULL : ((1ULL << run) - 1) << (64 - bit - run);
                row[word] |= bits;
                x += run;
            }
        }
        if (any) set_screen_rows(d, d.vp_y1 + y, row, 1, 0, SCREEN_WORDS);
    }
    d.work += painted / 8;
}

}  // namespace zelk
