// What the files of the software display share and nobody else may use: the default palette,
// pixel rounding, the colour's plane masks, setting pixels and spans into the planes, the
// stepping of integer lines and the clip of segments, the world window's mapping, and the
// bit rows of the flood fill. The display's own interface is display.h.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display.h"

namespace zelk::display_detail {

// The standard 16 colours in 6-bit parts.
constexpr PaletteEntry kDefaultPalette[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Far enough outside any viewport that nothing is drawn, small enough for int arithmetic.
constexpr int kFarAway = 1 << 30;

// Rounded to the nearest pixel, halves away from zero.
inline int to_pixel(double v) {
    if (std::isnan(v)) return -kFarAway;
    if (v < -kFarAway) return -kFarAway;
    if (v > kFarAway) return kFarAway;
    const int i = static_cast<int>(v);  // towards zero; v - i is exact
    const double f = v - i;
    return i + int(f >= 0.5) - int(f <= -0.5);
}

// Per-plane colour masks: 0xFF where the colour index has that plane's bit.
struct ColourMasks {
    std::uint8_t m[4];
    std::uint64_t words[4];  // the same, eight bytes at once
    explicit ColourMasks(int colour) {
        for (int p = 0; p < 4; ++p) {
            m[p] = ((colour >> p) & 1) ? 0xFF : 0x00;
            words[p] = ((colour >> p) & 1) ? ~0ull : 0ull;
        }
    }
};

inline void plot_abs(Display& d, int x, int y, const ColourMasks& cm, bool xor_mode) {
    const std::size_t i = static_cast<std::size_t>(y) * PLANE_STRIDE + (x >> 3);
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
    for (int p = 0; p < 4; ++p) {
        std::uint8_t& b = d.planes[p][i];
        if (xor_mode)
            b ^= cm.m[p] & bit;
        else
            b = static_cast<std::uint8_t>((b & ~bit) | (cm.m[p] & bit));
    }
}

// Set bits of a word, without a library call on processors the build does not assume have
// an instruction for it.
inline int bit_count(std::uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

inline bool in_viewport_abs(const Display& d, long long x, long long y) {
    return x >= d.vp_x1 && x <= d.vp_x2 && y >= d.vp_y1 && y <= d.vp_y2;
}

inline void apply_byte(std::uint8_t& b, std::uint8_t src, std::uint8_t mask, bool xor_mode) {
    if (xor_mode)
        b ^= src & mask;
    else
        b = static_cast<std::uint8_t>((b & ~mask) | (src & mask));
}

// Sets the pixels of `mask` in the colour, bit 63 for the pixel of byte `at` of every plane
// and its top bit, the bits of each further byte next: `bytes` bytes in all. Where the
// planes hold the eight bytes from `at`, each plane is changed with one word; the bytes of
// it without a mask bit are written back as they were.
inline void set_masked_bytes(Display& d, std::size_t at, std::uint64_t mask, int bytes, const ColourMasks& cm) {
    if (at + 8 <= static_cast<std::size_t>(PLANE_SIZE)) {
        const std::uint64_t m = std::endian::native == std::endian::little ? __builtin_bswap64(mask) : mask;
        for (int p = 0; p < 4; ++p) {
            std::uint8_t* row = d.planes[p].data() + at;
            std::uint64_t w;
            std::memcpy(&w, row, 8);
            w = (w & ~m) | (cm.words[p] & m);
            std::memcpy(row, &w, 8);
        }
        return;
    }
    for (int p = 0; p < 4; ++p) {
        std::uint8_t* row = d.planes[p].data() + at;
        for (int i = 0; i < bytes; ++i)
            apply_byte(row[i], cm.m[p], static_cast<std::uint8_t>(mask >> (56 - 8 * i)), false);
    }
}

// Absolute span [xl, xr] of one scan line, already clipped to the screen.
inline void fill_span_abs(Display& d, int y, int xl, int xr, const ColourMasks& cm, bool xor_mode) {
    const int bl = xl >> 3, br = xr >> 3;
    const std::uint8_t ml = static_cast<std::uint8_t>(0xFFu >> (xl & 7));
    const std::uint8_t mr = static_cast<std::uint8_t>(0xFFu << (7 - (xr & 7)));
    for (int p = 0; p < 4; ++p) {
        std::uint8_t* row = d.planes[p].data() + static_cast<std::size_t>(y) * PLANE_STRIDE;
        const std::uint8_t c = cm.m[p];
        if (bl == br) {
            apply_byte(row[bl], c, ml & mr, xor_mode);
            continue;
        }
        apply_byte(row[bl], c, ml, xor_mode);
        if (xor_mode) {
            for (int i = bl + 1; i < br; ++i) row[i] ^= c;
        } else if (br - bl > 1) {
            std::memset(row + bl + 1, c, static_cast<std::size_t>(br - bl - 1));
        }
        apply_byte(row[br], c, mr, xor_mode);
    }
}

// A span relative to nothing: absolute coordinates, clipped here to the viewport.
inline void fill_span_clipped(Display& d, long long y, long long xl, long long xr, const ColourMasks& cm,
                       bool xor_mode) {
    if (y < d.vp_y1 || y > d.vp_y2) return;
    xl = std::max<long long>(xl, d.vp_x1);
    xr = std::min<long long>(xr, d.vp_x2);
    if (xl > xr) return;
    fill_span_abs(d, static_cast<int>(y), static_cast<int>(xl), static_cast<int>(xr), cm, xor_mode);
}

// What the pixels of lines are written with: the planes and the colour's per-plane masks,
// looked up once for a run of lines in one colour.
struct LinePen {
    std::uint8_t* p[4];
    std::uint8_t m[4];
    explicit LinePen(Display& d) {
        for (int k = 0; k < 4; ++k) {
            p[k] = d.planes[k].data();
            m[k] = ((d.colour >> k) & 1) ? 0xFF : 0x00;
        }
    }
};

// The pixels of the integer line (x0, y0)-(x1, y1) that its style lights, handed to
// plot(x, y) from the first on. `phase` is how many pixels of the style pattern were already
// used before the first pixel.
template <bool Solid, class Plot>
inline void step_line(int x0, int y0, int x1, int y1, std::uint16_t style, int phase, Plot&& plot) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int n = std::max(dx, dy);
    // The pattern turned so that its bit for pixel i of the line is the top bit.
    std::uint16_t pattern = static_cast<std::uint16_t>((style << (phase & 15)) | (style >> ((16 - (phase & 15)) & 15)));
    auto lit = [&] {
        if constexpr (Solid) return true;  // every bit set: no pattern to turn
        const bool on = pattern & 0x8000u;
        pattern = static_cast<std::uint16_t>((pattern << 1) | (pattern >> 15));
        return on;
    };
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int x = x0, y = y0;
    // Error term of the classic midpoint stepping, on the major axis.
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i <= n; ++i) {
            if (lit()) plot(x, y);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i <= n; ++i) {
            if (lit()) plot(x, y);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Integer line between two absolute pixels known to lie inside the viewport, `phase` as for
// step_line. Each pixel is written straight into the four plane bytes with the colour's
// per-plane masks.
template <bool Xor, bool Solid>
inline void line_pixels_in(Display& d, const LinePen& pen, int x0, int y0, int x1, int y1, int phase) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int n = std::max(dx, dy);
    d.work += static_cast<std::uint64_t>(n) + 1;
    std::uint8_t* const p0 = pen.p[0];
    std::uint8_t* const p1 = pen.p[1];
    std::uint8_t* const p2 = pen.p[2];
    std::uint8_t* const p3 = pen.p[3];
    const std::uint8_t m0 = pen.m[0], m1 = pen.m[1], m2 = pen.m[2], m3 = pen.m[3];
    auto plot = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * PLANE_STRIDE + (x >> 3);
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
        if constexpr (Xor) {
            p0[i] ^= m0 & bit;
            p1[i] ^= m1 & bit;
            p2[i] ^= m2 & bit;
            p3[i] ^= m3 & bit;
        } else {
            const std::uint8_t keep = static_cast<std::uint8_t>(~bit);
            p0[i] = static_cast<std::uint8_t>((p0[i] & keep) | (m0 & bit));
            p1[i] = static_cast<std::uint8_t>((p1[i] & keep) | (m1 & bit));
            p2[i] = static_cast<std::uint8_t>((p2[i] & keep) | (m2 & bit));
            p3[i] = static_cast<std::uint8_t>((p3[i] & keep) | (m3 & bit));
        }
    };
    const std::uint16_t style = d.line_style;
    // A line of one pixel, as most chords of a small circle are: its first style bit.
    if (n == 0) {
        if (Solid || ((style << (phase & 15)) & 0x8000u)) plot(x0, y0);
        return;
    }
    // A solid level line is a span: the same pixels, a byte at a time.
    if (Solid && dy == 0) {
        const ColourMasks cm(d.colour);
        fill_span_abs(d, y0, std::min(x0, x1), std::max(x0, x1), cm, Xor);
        return;
    }
    step_line<Solid>(x0, y0, x1, y1, style, phase, plot);
}

inline void line_pixels(Display& d, int x0, int y0, int x1, int y1, int phase) {
    const LinePen pen(d);
    const bool solid = d.line_style == 0xFFFF;
    if (d.write_mode == WriteMode::Xor)
        solid ? line_pixels_in<true, true>(d, pen, x0, y0, x1, y1, phase)
              : line_pixels_in<true, false>(d, pen, x0, y0, x1, y1, phase);
    else
        solid ? line_pixels_in<false, true>(d, pen, x0, y0, x1, y1, phase)
              : line_pixels_in<false, false>(d, pen, x0, y0, x1, y1, phase);
}

// A segment between two absolute points given in double precision: clipped to the viewport
// first (so huge, infinite or NaN coordinates cost nothing), then stepped pixel by pixel.
// The style pattern keeps its phase from the segment's true start, `skipped` pixels before
// (x0, y0).
inline void draw_segment_abs(Display& d, long double x0, long double y0, long double x1, long double y1,
                      long double skipped = 0.0L) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Half a pixel less a little, so that the rounded clipped ends stay inside.
    const long double xmin = d.vp_x1 - 0.499L, xmax = d.vp_x2 + 0.499L;
    const long double ymin = d.vp_y1 - 0.499L, ymax = d.vp_y2 + 0.499L;
    // Most lines lie wholly inside: no clipping needed.
    if (skipped == 0.0L && x0 >= xmin && x0 <= xmax && x1 >= xmin && x1 <= xmax && y0 >= ymin &&
        y0 <= ymax && y1 >= ymin && y1 <= ymax) {
        line_pixels(d, static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                    static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)), 0);
        return;
    }
    const long double dx = x1 - x0, dy = y1 - y0;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // Wholly beyond one side: nothing to draw.
    if ((x0 < xmin && x1 < xmin) || (x0 > xmax && x1 > xmax) || (y0 < ymin && y1 < ymin) ||
        (y0 > ymax && y1 > ymax))
        return;
    long double t0 = 0.0L, t1 = 1.0L;
    const long double p[4] = {-dx, dx, -dy, dy};
    const long double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0L) {
            if (q[i] < 0.0L) return;
            continue;
        }
        const long double r = q[i] / p[i];
        if (p[i] < 0.0L) {
            if (r > t1) return;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return;
            if (r < t1) t1 = r;
        }
    }
    const long double cx0 = x0 + t0 * dx, cy0 = y0 + t0 * dy;
    const long double cx1 = x0 + t1 * dx, cy1 = y0 + t1 * dy;
    int phase = 0;
    if (t0 > 0.0L || skipped > 0.0L) {
        const long double run = skipped + std::max(std::fabs(cx0 - x0), std::fabs(cy0 - y0));
        if (std::isfinite(run)) phase = static_cast<int>(std::fmod(std::round(run), 16.0L));
    }
    auto clampi = [](long double v, int lo, int hi) {
        const long r = std::lround(v);
        return static_cast<int>(std::clamp<long>(r, lo, hi));
    };
    const int ix0 = clampi(cx0, d.vp_x1, d.vp_x2), iy0 = clampi(cy0, d.vp_y1, d.vp_y2);
    const int ix1 = clampi(cx1, d.vp_x1, d.vp_x2), iy1 = clampi(cy1, d.vp_y1, d.vp_y2);
    line_pixels(d, ix0, iy0, ix1, iy1, phase);
}

inline bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The world window's mapping onto the viewport, worked out again when either has changed.
inline const Display::WorldScale& world_scale_of(const Display& d) {
    Display::WorldScale& s = d.world_scale;
    if (s.vp_x1 == d.vp_x1 && s.vp_y1 == d.vp_y1 && s.vp_x2 == d.vp_x2 && s.vp_y2 == d.vp_y2 &&
        same_bits(s.wx_min, d.wx_min) && same_bits(s.wy_min, d.wy_min) && same_bits(s.wx_max, d.wx_max) &&
        same_bits(s.wy_max, d.wy_max))
        return s;
    s.vp_x1 = d.vp_x1, s.vp_y1 = d.vp_y1, s.vp_x2 = d.vp_x2, s.vp_y2 = d.vp_y2;
    s.wx_min = d.wx_min, s.wy_min = d.wy_min, s.wx_max = d.wx_max, s.wy_max = d.wy_max;
    const double w = d.vp_x2 - d.vp_x1, h = d.vp_y2 - d.vp_y1;
    const double spanx = d.wx_max - d.wx_min, spany = d.wy_max - d.wy_min;
    // A window of no width (or a broken one) maps everything onto the viewport's middle.
    s.middle_x = spanx == 0.0 || !std::isfinite(spanx);
    s.middle_y = spany == 0.0 || !std::isfinite(spany);
    s.kx = s.middle_x ? 0.0 : w / spanx;
    s.ky = s.middle_y ? 0.0 : h / spany;
    s.half_w = w / 2.0;
    s.half_h = h / 2.0;
    ++s.serial;
    return s;
}

inline void map_point(const Display& d, const Display::WorldScale& s, double wx, double wy, double& px, double& py) {
    px = s.middle_x ? s.half_w : (wx - d.wx_min) * s.kx;
    py = s.middle_y ? s.half_h : (d.wy_max - wy) * s.ky;
}

// World point to viewport-relative pixel, unrounded.
inline void world_to_pixel_d(const Display& d, double wx, double wy, double& px, double& py) {
    map_point(d, world_scale_of(d), wx, wy, px, py);
}

inline void current_world_point(const Display& d, double& wx, double& wy) {
    if (d.cur_world_exact) {
        wx = d.cur_wx;
        wy = d.cur_wy;
    } else {
        pixel_to_world(d, d.cur_x, d.cur_y, wx, wy);
    }
}

// Outline or filled rectangle between absolute corners.
inline void rectangle_abs(Display& d, bool filled, long long x1, long long y1, long long x2, long long y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (filled) {
        const ColourMasks cm(d.colour);
        const bool xor_mode = d.write_mode == WriteMode::Xor;
        const long long top = std::max<long long>(y1, d.vp_y1), bottom = std::min<long long>(y2, d.vp_y2);
        for (long long y = top; y <= bottom; ++y) fill_span_clipped(d, y, x1, x2, cm, xor_mode);
        return;
    }
    // Each pixel of the outline is drawn once, so that an XOR rectangle drawn twice is gone.
    using ld = long double;
    draw_segment_abs(d, ld(x1), ld(y1), ld(x2), ld(y1));
    if (y2 > y1) draw_segment_abs(d, ld(x1), ld(y2), ld(x2), ld(y2));
    if (y2 - y1 > 1) {
        draw_segment_abs(d, ld(x1), ld(y1 + 1), ld(x1), ld(y2 - 1));
        if (x2 > x1) draw_segment_abs(d, ld(x2), ld(y1 + 1), ld(x2), ld(y2 - 1));
    }
}

// 8 bits starting at `bitpos` of an MSB-first bit row of `nbits` bits; zeros outside it.
inline std::uint8_t bits_at(const std::uint8_t* row, long long bitpos, long long nbits) {
    if (bitpos >= 0 && bitpos + 8 <= nbits) {
        const std::size_t i = static_cast<std::size_t>(bitpos >> 3);
        const int o = static_cast<int>(bitpos & 7);
        if (o == 0) return row[i];
        return static_cast<std::uint8_t>((row[i] << o) | (row[i + 1] >> (8 - o)));
    }
    std::uint8_t v = 0;
    for (int k = 0; k < 8; ++k) {
        const long long b = bitpos + k;
        if (b >= 0 && b < nbits && ((row[b >> 3] >> (7 - (b & 7))) & 1)) v |= static_cast<std::uint8_t>(0x80u >> k);
    }
    return v;
}

// Eight plane bytes as one word with the leftmost pixel in the top bit.
inline std::uint64_t load_be64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

constexpr int kWords = SCREEN_WIDTH / 64;  // 64-pixel words per scan line

inline bool bit_set(const std::uint64_t* row, int x) { return (row[x >> 6] >> (63 - (x & 63))) & 1; }

// First x >= from whose bit equals `want`, or SCREEN_WIDTH when there is none.
inline int find_right(const std::uint64_t* row, int from, bool want) {
    int wi = from >> 6;
    if (wi >= kWords) return SCREEN_WIDTH;
    std::uint64_t w = want ? row[wi] : ~row[wi];
    w &= ~0ULL >> (from & 63);
    while (true) {
        if (w) return wi * 64 + std::countl_zero(w);
        if (++wi >= kWords) return SCREEN_WIDTH;
        w = want ? row[wi] : ~row[wi];
    }
}

// Last x <= from whose bit is clear, or -1 when there is none.
inline int find_clear_left(const std::uint64_t* row, int from) {
    int wi = from >> 6;
    std::uint64_t w = ~row[wi] & (~0ULL << (63 - (from & 63)));
    while (true) {
        if (w) return wi * 64 + 63 - std::countr_zero(w);
        if (--wi < 0) return -1;
        w = ~row[wi];
    }
}

inline void clear_bits(std::uint64_t* row, int l, int r) {
    for (int wi = l >> 6; wi <= (r >> 6); ++wi) {
        const int lo = std::max(l, wi * 64) - wi * 64, hi = std::min(r, wi * 64 + 63) - wi * 64;
        const std::uint64_t m = (~0ULL >> lo) & (~0ULL << (63 - hi));
        row[wi] &= ~m;
    }
}

}  // namespace zelk::display_detail
