// The software VGA display. Everything is drawn straight into the four bit planes; the only
// state besides the planes is the small set of settings in Display.
#include "devices/display.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/screen_font_data.inc"

namespace zelk {

namespace {

// The standard 16 colours in 6-bit parts.
constexpr PaletteEntry kDefaultPalette[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Far enough outside any viewport that nothing is drawn, small enough for int arithmetic.
constexpr int kFarAway = 1 << 30;

// Rounded to the nearest pixel, halves away from zero.
int to_pixel(double v) {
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
void fill_span_abs(Display& d, int y, int xl, int xr, const ColourMasks& cm, bool xor_mode) {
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
void fill_span_clipped(Display& d, long long y, long long xl, long long xr, const ColourMasks& cm,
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

void line_pixels(Display& d, int x0, int y0, int x1, int y1, int phase) {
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
void draw_segment_abs(Display& d, long double x0, long double y0, long double x1, long double y1,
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

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The world window's mapping onto the viewport, worked out again when either has changed.
const Display::WorldScale& world_scale_of(const Display& d) {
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

void map_point(const Display& d, const Display::WorldScale& s, double wx, double wy, double& px, double& py) {
    px = s.middle_x ? s.half_w : (wx - d.wx_min) * s.kx;
    py = s.middle_y ? s.half_h : (d.wy_max - wy) * s.ky;
}

// World point to viewport-relative pixel, unrounded.
void world_to_pixel_d(const Display& d, double wx, double wy, double& px, double& py) {
    map_point(d, world_scale_of(d), wx, wy, px, py);
}

void current_world_point(const Display& d, double& wx, double& wy) {
    if (d.cur_world_exact) {
        wx = d.cur_wx;
        wy = d.cur_wy;
    } else {
        pixel_to_world(d, d.cur_x, d.cur_y, wx, wy);
    }
}

// Outline or filled rectangle between absolute corners.
void rectangle_abs(Display& d, bool filled, long long x1, long long y1, long long x2, long long y2) {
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
int find_right(const std::uint64_t* row, int from, bool want) {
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
int find_clear_left(const std::uint64_t* row, int from) {
    int wi = from >> 6;
    std::uint64_t w = ~row[wi] & (~0ULL << (63 - (from & 63)));
    while (true) {
        if (w) return wi * 64 + 63 - std::countr_zero(w);
        if (--wi < 0) return -1;
        w = ~row[wi];
    }
}

void clear_bits(std::uint64_t* row, int l, int r) {
    for (int wi = l >> 6; wi <= (r >> 6); ++wi) {
        const int lo = std::max(l, wi * 64) - wi * 64, hi = std::min(r, wi * 64 + 63) - wi * 64;
        const std::uint64_t m = (~0ULL >> lo) & (~0ULL << (63 - hi));
        row[wi] &= ~m;
    }
}

// Code page 437 cell of the text window.
void draw_cell(Display& d, int abs_col, int abs_row, unsigned char c) {
    const int y0 = abs_row * 16;
    for (int r = 0; r < 16; ++r) {
        const std::uint8_t g = kScreenFont[c][r];
        const std::size_t i = static_cast<std::size_t>(y0 + r) * PLANE_STRIDE + abs_col;
        for (int p = 0; p < 4; ++p) d.planes[p][i] = ((d.text_colour >> p) & 1) ? g : 0;
    }
}

void scroll_text_window(Display& d) {
    const int c1 = d.tw_col1 - 1, ncols = d.tw_col2 - d.tw_col1 + 1;
    const int top = (d.tw_row1 - 1) * 16, bottom = d.tw_row2 * 16;  // bottom exclusive
    for (int p = 0; p < 4; ++p) {
        std::uint8_t* base = d.planes[p].data();
        for (int y = top; y + 16 < bottom; ++y)
            std::memmove(base + y * PLANE_STRIDE + c1, base + (y + 16) * PLANE_STRIDE + c1, ncols);
        for (int y = std::max(top, bottom - 16); y < bottom; ++y)
            std::memset(base + y * PLANE_STRIDE + c1, 0, ncols);
    }
}

}  // namespace

std::uint32_t reversed_bits(std::uint32_t bits, int width) {
    bits = ((bits >> 1) & 0x55555555u) | ((bits & 0x55555555u) << 1);
    bits = ((bits >> 2) & 0x33333333u) | ((bits & 0x33333333u) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0Fu) | ((bits & 0x0F0F0F0Fu) << 4);
    bits = ((bits >> 8) & 0x00FF00FFu) | ((bits & 0x00FF00FFu) << 8);
    bits = (bits >> 16) | (bits << 16);
    return bits >> (32 - width);
}

Display::Display() {
    for (auto& p : planes) p.assign(PLANE_SIZE, 0);
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette.begin());
}

bool enter_graphics_mode(Display& d) {
    if (d.refuse_graphics) return false;
    // Setting the mode clears the screen and puts every setting back to its start.
    const std::uint64_t generation = d.generation;
    d = Display();
    d.generation = generation + 1;
    d.graphics_mode = true;
    return true;
}

void leave_graphics_mode(Display& d) {
    d.graphics_mode = false;
    ++d.generation;
}

int screen_width(const Display&) { return SCREEN_WIDTH; }
int screen_height(const Display&) { return SCREEN_HEIGHT; }

void set_palette_entry(Display& d, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (index < 0 || index > 15) return;
    d.palette[index] = {static_cast<std::uint8_t>(r & 63), static_cast<std::uint8_t>(g & 63),
                        static_cast<std::uint8_t>(b & 63)};
    ++d.generation;
}

// Like the hardware, only the low four bits of a colour index count.
void set_colour(Display& d, int index) {
    d.colour = index & 15;
    d.colours_set = static_cast<std::uint16_t>(d.colours_set | (1u << d.colour));
}
int get_colour(const Display& d) { return d.colour; }
void set_line_style(Display& d, std::uint16_t mask) { d.line_style = mask; }
void set_write_mode(Display& d, WriteMode mode) { d.write_mode = mode; }

void start_rubber_band(Display& d, int background) {
    set_line_style(d, 0xF0F0);
    set_write_mode(d, WriteMode::Xor);
    set_colour(d, background == 7 ? 8 : 7);
}

void end_rubber_band(Display& d) {
    set_line_style(d, 0xFFFF);
    set_write_mode(d, WriteMode::Replace);
}

void set_viewport(Display& d, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    d.vp_x1 = std::clamp(x1, 0, SCREEN_WIDTH - 1);
    d.vp_x2 = std::clamp(x2, 0, SCREEN_WIDTH - 1);
    d.vp_y1 = std::clamp(y1, 0, SCREEN_HEIGHT - 1);
    d.vp_y2 = std::clamp(y2, 0, SCREEN_HEIGHT - 1);
    d.cur_x = d.cur_y = 0;
    d.cur_world_exact = false;
}

void clear_viewport(Display& d) {
    const ColourMasks cm(0);
    for (int y = d.vp_y1; y <= d.vp_y2; ++y) fill_span_abs(d, y, d.vp_x1, d.vp_x2, cm, false);
    d.cur_x = d.cur_y = 0;
    d.cur_world_exact = false;
    ++d.generation;
}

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

void set_pixel(Display& d, int x, int y) {
    ++d.work;
    const long long ax = static_cast<long long>(d.vp_x1) + x, ay = static_cast<long long>(d.vp_y1) + y;
    if (!in_viewport_abs(d, ax, ay)) return;
    plot_abs(d, static_cast<int>(ax), static_cast<int>(ay), ColourMasks(d.colour), false);
    ++d.generation;
}

void set_pixel_run(Display& d, int x, int y, int sx, int sy, std::uint32_t bits, int width) {
    if (width <= 0) return;
    // Along a scan line, either way: a row of its own.
    if (sy == 0 && (sx == 1 || sx == -1)) {
        set_pixel_rows(d, x, y, sx, &bits, 1, width);
        return;
    }
    width = std::min(width, 32);
    if (width < 32) bits &= (1u << width) - 1u;
    d.work += static_cast<std::uint64_t>(bit_count(bits));
    if (bits == 0) return;
    const ColourMasks cm(d.colour);
    bool changed = false;
    const long long ax = static_cast<long long>(d.vp_x1) + x, ay = static_cast<long long>(d.vp_y1) + y;
    if (sx == 0 && (sy == 1 || sy == -1)) {
        // Along a column: one byte and bit of each plane per pixel, the column clipped once.
        if (ax < d.vp_x1 || ax > d.vp_x2) return;
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (ax & 7));
        std::uint32_t left = bits << (32 - width);  // pixel i in bit 31 - i
        while (left != 0) {
            const int i = std::countl_zero(left);
            left &= ~(0x80000000u >> i);
            const long long py = ay + static_cast<long long>(i) * sy;
            if (py < d.vp_y1 || py > d.vp_y2) continue;
            const std::size_t at = static_cast<std::size_t>(py) * PLANE_STRIDE + static_cast<std::size_t>(ax >> 3);
            for (int p = 0; p < 4; ++p) apply_byte(d.planes[p][at], cm.m[p], bit, false);
            changed = true;
        }
    } else {
        for (int i = 0; i < width; ++i) {
            if (((bits >> (width - 1 - i)) & 1u) == 0) continue;
            const long long px = ax + static_cast<long long>(i) * sx, py = ay + static_cast<long long>(i) * sy;
            if (!in_viewport_abs(d, px, py)) continue;
            plot_abs(d, static_cast<int>(px), static_cast<int>(py), cm, false);
            changed = true;
        }
    }
    if (changed) ++d.generation;
}

void set_pixel_rows(Display& d, int x, int y, int c, const std::uint32_t* rows, int count, int width) {
    if (width <= 0 || count <= 0 || (c != 1 && c != -1)) {
        for (int i = 0; i < count; ++i) set_pixel_run(d, x, y + i * c, c, 0, rows[i], width);
        return;
    }
    width = std::min(width, 32);
    const std::uint32_t keep = width < 32 ? (1u << width) - 1u : ~0u;
    // Every row covers the same columns: its clipping and byte offsets are worked out once.
    const long long ax = static_cast<long long>(d.vp_x1) + (c == 1 ? x : x - (width - 1));
    const long long lo = std::max<long long>(ax, d.vp_x1), hi = std::min<long long>(ax + width - 1, d.vp_x2);
    const long long x0 = lo & ~7LL;
    const long long first = ax - x0;  // where the row's first pixel lies from x0; within -38 .. 7
    const std::uint64_t clip = lo > hi ? 0 : (~0ull >> (lo - x0)) & (~0ull << (63 - (hi - x0)));
    const int bytes = lo > hi ? 0 : static_cast<int>((hi - x0) >> 3) + 1;
    const ColourMasks cm(d.colour);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = rows[i] & keep;
        d.work += static_cast<std::uint64_t>(bit_count(bits));
        const long long ay = static_cast<long long>(d.vp_y1) + y + static_cast<long long>(i) * c;
        if (bits == 0 || clip == 0 || ay < d.vp_y1 || ay > d.vp_y2) continue;
        if (c == -1) bits = reversed_bits(bits, width);  // leftwards: rightwards from the far end
        const std::uint64_t placed = static_cast<std::uint64_t>(bits) << (64 - width);
        const std::uint64_t mask = (first >= 0 ? placed >> first : placed << -first) & clip;
        if (mask == 0) continue;
        const std::size_t at = static_cast<std::size_t>(ay) * PLANE_STRIDE + static_cast<std::size_t>(x0 >> 3);
        set_masked_bytes(d, at, mask, bytes, cm);
        changed = true;
    }
    if (changed) ++d.generation;
}

void set_screen_rows(Display& d, int y, const std::uint64_t* rows, int count, int first_word, int words) {
    const int w_lo = std::max(first_word, d.vp_x1 >> 6), w_hi = std::min(first_word + words - 1, d.vp_x2 >> 6);
    if (w_lo > w_hi) return;
    std::uint64_t clip[SCREEN_WORDS];
    for (int wi = w_lo; wi <= w_hi; ++wi) {
        const int lo = std::max(d.vp_x1, wi * 64), hi = std::min(d.vp_x2, wi * 64 + 63);
        clip[wi] = (~0ULL >> (lo - wi * 64)) & (~0ULL << (63 - (hi - wi * 64)));
    }
    const ColourMasks cm(d.colour);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const long long ay = static_cast<long long>(y) + i;
        if (ay < d.vp_y1 || ay > d.vp_y2) continue;
        const std::uint64_t* row = rows + static_cast<std::size_t>(i) * static_cast<std::size_t>(words);
        for (int wi = w_lo; wi <= w_hi; ++wi) {
            const std::uint64_t mask = row[wi - first_word] & clip[wi];
            if (mask == 0) continue;
            set_masked_bytes(d, static_cast<std::size_t>(ay) * PLANE_STRIDE + static_cast<std::size_t>(wi) * 8, mask, 8, cm);
            changed = true;
        }
    }
    if (changed) ++d.generation;
}

int get_pixel(const Display& d, int x, int y) {
    const long long ax = static_cast<long long>(d.vp_x1) + x, ay = static_cast<long long>(d.vp_y1) + y;
    if (ax < 0 || ay < 0 || ax >= SCREEN_WIDTH || ay >= SCREEN_HEIGHT) return 0;
    return screen_pixel(d, static_cast<int>(ax), static_cast<int>(ay));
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

void set_text_window(Display& d, int row1, int col1, int row2, int col2) {
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    d.tw_row1 = std::clamp(row1, 1, 30);
    d.tw_row2 = std::clamp(row2, 1, 30);
    d.tw_col1 = std::clamp(col1, 1, 80);
    d.tw_col2 = std::clamp(col2, 1, 80);
    d.text_row = d.text_col = 1;
}

void set_text_position(Display& d, int row, int col) {
    d.text_row = std::clamp(row, 1, d.tw_row2 - d.tw_row1 + 1);
    d.text_col = std::clamp(col, 1, d.tw_col2 - d.tw_col1 + 1);
}

void set_text_colour(Display& d, int index) { d.text_colour = index & 15; }

void output_text(Display& d, std::string_view text) {
    const int rows = d.tw_row2 - d.tw_row1 + 1, cols = d.tw_col2 - d.tw_col1 + 1;
    auto next_line = [&] {
        d.text_col = 1;
        if (d.text_row < rows)
            ++d.text_row;
        else
            scroll_text_window(d);
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            next_line();
            continue;
        }
        if (c == '\r') {
            d.text_col = 1;
            continue;
        }
        if (d.text_col > cols) next_line();
        draw_cell(d, d.tw_col1 - 1 + d.text_col - 1, d.tw_row1 - 1 + d.text_row - 1, c);
        ++d.text_col;
    }
    ++d.generation;
}

void status_text(Display& d, int row, int column, int colour, std::string_view text) {
    set_text_colour(d, colour);
    set_text_position(d, row, column);
    output_text(d, text);
}

std::uint32_t image_size(int x1, int y1, int x2, int y2) {
    const long long w = std::llabs(static_cast<long long>(x2) - x1) + 1;
    const long long h = std::llabs(static_cast<long long>(y2) - y1) + 1;
    // Width and height are 16-bit fields of the block: a larger rectangle has no block.
    if (w > 0xFFFF || h > 0xFFFF) return 0;
    return static_cast<std::uint32_t>(4 + 4 * ((w + 7) / 8) * h);
}

void save_image(const Display& d, int x1, int y1, int x2, int y2, std::uint8_t* block) {
    if (!block || image_size(x1, y1, x2, y2) == 0) return;
    const long long left = static_cast<long long>(d.vp_x1) + std::min(x1, x2);
    const long long top = static_cast<long long>(d.vp_y1) + std::min(y1, y2);
    const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    const int bpr = (w + 7) / 8;
    block[0] = static_cast<std::uint8_t>(w & 0xFF);
    block[1] = static_cast<std::uint8_t>(w >> 8);
    block[2] = static_cast<std::uint8_t>(h & 0xFF);
    block[3] = static_cast<std::uint8_t>(h >> 8);
    const std::uint8_t last_mask = static_cast<std::uint8_t>(0xFFu << ((8 - (w & 7)) & 7));
    std::uint8_t* out = block + 4;
    for (int r = 0; r < h; ++r) {
        const long long ay = top + r;
        for (int p = 0; p < 4; ++p) {
            if (ay < 0 || ay >= SCREEN_HEIGHT) {
                std::memset(out, 0, bpr);
                out += bpr;
                continue;
            }
            const std::uint8_t* row = d.planes[p].data() + ay * PLANE_STRIDE;
            for (int j = 0; j < bpr; ++j) *out++ = bits_at(row, left + 8LL * j, SCREEN_WIDTH);
            out[-1] &= last_mask;
        }
    }
}

void put_image(Display& d, int x, int y, const std::uint8_t* block, std::size_t size, WriteMode mode) {
    if (!block || size < 4) return;
    const int w = block[0] | (block[1] << 8), h = block[2] | (block[3] << 8);
    if (w == 0 || h == 0) return;
    const long long bpr = (w + 7) / 8, row_bytes = 4 * bpr;
    const long long rows = std::min<long long>(h, static_cast<long long>((size - 4) / row_bytes));
    const long long ax0 = static_cast<long long>(d.vp_x1) + x, ay0 = static_cast<long long>(d.vp_y1) + y;
    const long long xs = std::max<long long>(ax0, d.vp_x1), xe = std::min<long long>(ax0 + w - 1, d.vp_x2);
    if (xs > xe) return;
    const bool xor_mode = mode == WriteMode::Xor;
    for (long long r = 0; r < rows; ++r) {
        const long long ay = ay0 + r;
        if (ay < d.vp_y1 || ay > d.vp_y2) continue;
        const std::uint8_t* src_row = block + 4 + r * row_bytes;
        for (int p = 0; p < 4; ++p) {
            const std::uint8_t* src = src_row + p * bpr;
            std::uint8_t* dst = d.planes[p].data() + ay * PLANE_STRIDE;
            for (long long db = xs >> 3; db <= (xe >> 3); ++db) {
                const long long bx = db * 8;
                const int lo = static_cast<int>(std::max(xs, bx) - bx), hi = static_cast<int>(std::min(xe, bx + 7) - bx);
                const std::uint8_t m = static_cast<std::uint8_t>((0xFFu >> lo) & (0xFFu << (7 - hi)));
                apply_byte(dst[db], bits_at(src, bx - ax0, w), m, xor_mode);
            }
        }
    }
    ++d.generation;
}

void port_out(Display& d, std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3CE: d.gc_index = value; break;
        case 0x3CF:
            if (d.gc_index == 4) d.read_map = value & 3;
            break;
        case 0x3C4: d.seq_index = value; break;
        case 0x3C5:
            if (d.seq_index == 2) d.map_mask = value & 0x0F;
            break;
        default: break;  // no other register is emulated
    }
}

std::uint8_t video_read(const Display& d, std::uint32_t offset) {
    if (offset >= static_cast<std::uint32_t>(PLANE_SIZE)) return 0;
    return d.planes[d.read_map & 3][offset];
}

void video_write(Display& d, std::uint32_t offset, std::uint8_t value) {
    if (offset >= static_cast<std::uint32_t>(PLANE_SIZE)) return;
    for (int p = 0; p < 4; ++p)
        if ((d.map_mask >> p) & 1) d.planes[p][offset] = value;
    ++d.generation;
}

int screen_pixel(const Display& d, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return 0;
    const std::size_t i = static_cast<std::size_t>(y) * PLANE_STRIDE + (x >> 3);
    const int s = 7 - (x & 7);
    return ((d.planes[0][i] >> s) & 1) | (((d.planes[1][i] >> s) & 1) << 1) | (((d.planes[2][i] >> s) & 1) << 2) |
           (((d.planes[3][i] >> s) & 1) << 3);
}

std::uint64_t picture_hash(const Display& d) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const auto& plane : d.planes)
        for (const std::uint8_t b : plane) h = (h ^ b) * 1099511628211ULL;
    return h;
}

}  // namespace zelk
