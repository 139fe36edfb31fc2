// The display: lines between pixels from the current position, rectangles and ellipses.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

namespace zelk {

using namespace display_detail;

void move_to(Display& d, int x, int y) {
    d.cur_x = x;
    d.cur_y = y;
    d.cur_world_exact = false;
}

void line_to(Display& d, int x, int y) {
    draw_segment_abs(d, static_cast<long double>(d.vp_x1) + d.cur_x, static_cast<long double>(d.vp_y1) + d.cur_y,
                     static_cast<long double>(d.vp_x1) + x, static_cast<long double>(d.vp_y1) + y);
    move_to(d, x, y);
    ++d.generation;
}

void current_position(const Display& d, int& x, int& y) {
    x = d.cur_x;
    y = d.cur_y;
}

void draw_rectangle(Display& d, bool filled, int x1, int y1, int x2, int y2) {
    rectangle_abs(d, filled, static_cast<long long>(d.vp_x1) + x1, static_cast<long long>(d.vp_y1) + y1,
                  static_cast<long long>(d.vp_x1) + x2, static_cast<long long>(d.vp_y1) + y2);
    ++d.generation;
}

void draw_ellipse(Display& d, bool filled, int x1, int y1, int x2, int y2) {
    long long ax1 = static_cast<long long>(d.vp_x1) + x1, ax2 = static_cast<long long>(d.vp_x1) + x2;
    long long ay1 = static_cast<long long>(d.vp_y1) + y1, ay2 = static_cast<long long>(d.vp_y1) + y2;
    if (ax1 > ax2) std::swap(ax1, ax2);
    if (ay1 > ay2) std::swap(ay1, ay2);
    const double cx = (static_cast<double>(ax1) + static_cast<double>(ax2)) / 2.0;
    const double cy = (static_cast<double>(ay1) + static_cast<double>(ay2)) / 2.0;
    // Radii reach the outer edges of the corner pixels; a pixel belongs to the ellipse when
    // its centre lies inside, so the shape touches all four sides of the box, corners included.
    const double a = (static_cast<double>(ax2) - static_cast<double>(ax1) + 1.0) / 2.0;
    const double b = (static_cast<double>(ay2) - static_cast<double>(ay1) + 1.0) / 2.0;
    // The span of one row of the filled ellipse; empty (l > r) outside it.
    auto span = [&](long long y, long long& l, long long& r) {
        if (y < ay1 || y > ay2) {
            l = 1;
            r = 0;
            return;
        }
        const double t = (static_cast<double>(y) - cy) / b;
        const double half = a * std::sqrt(std::max(0.0, 1.0 - t * t));
        double lo = std::ceil(cx - half), hi = std::floor(cx + half);
        if (lo > hi) {
            lo = std::floor(cx);
            hi = std::ceil(cx);
        }
        l = static_cast<long long>(lo);
        r = static_cast<long long>(hi);
    };
    const ColourMasks cm(d.colour);
    const bool xor_mode = d.write_mode == WriteMode::Xor;
    const long long top = std::max<long long>(ay1, d.vp_y1), bottom = std::min<long long>(ay2, d.vp_y2);
    for (long long y = top; y <= bottom; ++y) {
        long long l, r;
        span(y, l, r);
        if (filled) {
            fill_span_clipped(d, y, l, r, cm, xor_mode);
            continue;
        }
        // Outline: the pixels of the filled shape with a 4-neighbour outside it.
        long long lu, ru, ld, rd;
        span(y - 1, lu, ru);
        span(y + 1, ld, rd);
        long long il = std::max({l + 1, lu, ld}), ir = std::min({r - 1, ru, rd});
        if (lu > ru || ld > rd) il = r + 1, ir = r;  // top or bottom row: all of it
        if (il > ir) {
            fill_span_clipped(d, y, l, r, cm, xor_mode);
        } else {
            fill_span_clipped(d, y, l, il - 1, cm, xor_mode);
            fill_span_clipped(d, y, ir + 1, r, cm, xor_mode);
        }
    }
    ++d.generation;
}

}  // namespace zelk
