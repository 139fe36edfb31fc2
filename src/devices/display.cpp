// The software VGA display: the planes, the mode, the palette and the settings (colour, line
// style, write mode, viewport), single pixels and rows of pixels, and the two plane registers
// the screen save uses. Everything is drawn straight into the four bit planes; the only state
// besides the planes is the small set of settings in Display. The other concerns have files of
// their own: display_lines.cpp, display_world.cpp, display_fills.cpp, display_text.cpp and
// display_images.cpp; what they share is display_internal.h.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

namespace zelk {

using namespace display_detail;

// Swaps neighbouring bits, then pairs, nibbles, bytes and halves, which mirrors the whole 32-bit
// word, and shifts the result down so the mirrored run ends at bit 0. With width 4, 0011 becomes
// 0xC0000000 and then 1100. Bits from `width` up drop out in that last shift. A width of 0 would
// shift by 32, which is undefined, so callers must pass 1 to 32.
std::uint32_t reversed_bits(std::uint32_t bits, int width) {
    bits = ((bits >> 1) & 0x55555555u) | ((bits & 0x55555555u) << 1);
    bits = ((bits >> 2) & 0x33333333u) | ((bits & 0x33333333u) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0Fu) | ((bits & 0x0F0F0F0Fu) << 4);
    bits = ((bits >> 8) & 0x00FF00FFu) | ((bits & 0x00FF00FFu) << 8);
    bits = (bits >> 16) | (bits << 16);
    return bits >> (32 - width);
}

Display::Display() {
    // Pixel code indexes the planes by screen position without looking at the vector's size, so
    // each plane must hold PLANE_SIZE bytes from the start.
    for (auto& p : planes) p.assign(PLANE_SIZE, 0);
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette.begin());
}

bool enter_graphics_mode(Display& d) {
    if (d.refuse_graphics) return false;
    // Setting the mode clears the screen and puts every setting back to its start.
    const std::uint64_t generation = d.generation;
    // refuse_graphics is known to be false here, so the fresh object loses nothing by it. The
    // generation is carried over and raised, because falling back to 0 could match a reading a
    // host already holds and hide the change.
    d = Display();
    d.generation = generation + 1;
    d.graphics_mode = true;
    return true;
}

// Only the flag changes; the planes, palette and settings stay as they are until the mode is
// entered again.
void leave_graphics_mode(Display& d) {
    d.graphics_mode = false;
    ++d.generation;
}

int screen_width(const Display&) { return SCREEN_WIDTH; }
int screen_height(const Display&) { return SCREEN_HEIGHT; }

void set_palette_entry(Display& d, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // An index out of range is ignored here, whereas set_colour wraps it. The parts do wrap: 64 is
    // stored as 0.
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

namespace {
// The position of a fresh pen: far outside any viewport, and no pixel a move could give.
constexpr int kUnmoved = std::numeric_limits<int>::min();
}  // namespace

// The colour and line style stay. Both the pixel position and the exact world flag have to be
// reset, since pen_of takes either one as a sign that the pen has moved.
void start_fresh_pen(Display& d) {
    d.colours_set = static_cast<std::uint16_t>(1u << (d.colour & 15));
    d.cur_x = d.cur_y = kUnmoved;
    d.cur_world_exact = false;
    d.cur_pixel_known = false;
}

DisplayPen pen_of(const Display& d) {
    DisplayPen p;
    p.colour = d.colour;
    p.line_style = d.line_style;
    p.moved = d.cur_x != kUnmoved || d.cur_world_exact;
    p.x = d.cur_x, p.y = d.cur_y;
    p.wx = d.cur_wx, p.wy = d.cur_wy;
    p.world_exact = d.cur_world_exact;
    return p;
}

void restore_pen_colour(Display& d, const DisplayPen& p) { d.colour = p.colour; }

void restore_pen_position(Display& d, const DisplayPen& p) {
    d.cur_x = p.x, d.cur_y = p.y;
    d.cur_wx = p.wx, d.cur_wy = p.wy;
    d.cur_world_exact = p.world_exact;
    // The cached unrounded pixel belongs to the position just overwritten, so a world line must
    // not start from it.
    d.cur_pixel_known = false;
}

// A sum and a union, so the parts of a drawing may be added in any order with the same result.
void add_part_counts(Display& d, std::uint64_t work, std::uint16_t colours_set) {
    d.work += work;
    d.colours_set = static_cast<std::uint16_t>(d.colours_set | colours_set);
}

void replace_planes(Display& d, const std::array<std::vector<std::uint8_t>, 4>& planes) {
    // The vectors are copied whole; each must hold PLANE_SIZE bytes, as later drawing indexes them
    // unchecked.
    d.planes = planes;
    ++d.generation;
}

// For code that has written to the planes itself and so has not raised the generation.
void planes_changed(Display& d) { ++d.generation; }
void set_line_style(Display& d, std::uint16_t mask) { d.line_style = mask; }
void set_write_mode(Display& d, WriteMode mode) { d.write_mode = mode; }

void start_rubber_band(Display& d, int background) {
    set_line_style(d, 0xF0F0);
    set_write_mode(d, WriteMode::Xor);
    // XOR with 7 over background 0 shows 7, but over background 7 it would give 0; 8 gives 7 ^ 8 =
    // 15 there.
    set_colour(d, background == 7 ? 8 : 7);
}

// The colour is not put back: it stays the one start_rubber_band chose.
void end_rubber_band(Display& d) {
    set_line_style(d, 0xFFFF);
    set_write_mode(d, WriteMode::Replace);
}

void set_viewport(Display& d, int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Swapping before clamping keeps x1 <= x2 and y1 <= y2, so the viewport holds at least one
    // pixel: columns 700 to 800 become 639 to 639.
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

void set_pixel(Display& d, int x, int y) {
    // Counted before clipping, so a pixel outside the viewport costs the same as one inside.
    ++d.work;
    // Summed in 64 bits, because a far-off coordinate plus the viewport corner could overflow an
    // int.
    const long long ax = static_cast<long long>(d.vp_x1) + x, ay = static_cast<long long>(d.vp_y1) + y;
    if (!in_viewport_abs(d, ax, ay)) return;
    plot_abs(d, static_cast<int>(ax), static_cast<int>(ay), ColourMasks(d.colour), false);
    ++d.generation;
}

// Chooses among three ways by the step: scan lines go to set_pixel_rows, columns address their
// bytes directly, and other steps plot pixel by pixel. All three count the set bits as work before
// clipping.
void set_pixel_run(Display& d, int x, int y, int sx, int sy, std::uint32_t bits, int width) {
    if (width <= 0) return;
    // Along a scan line, either way: a row of its own.
    if (sy == 0 && (sx == 1 || sx == -1)) {
        set_pixel_rows(d, x, y, sx, &bits, 1, width);
        return;
    }
    width = std::min(width, 32);
    // A shift by 32 would be undefined, so a full-width run skips the mask.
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
            // Jumps straight to the next set pixel, so gaps in the run cost nothing.
            const int i = std::countl_zero(left);
            left &= ~(0x80000000u >> i);
            const long long py = ay + static_cast<long long>(i) * sy;
            // Skips rather than stops, since a run may start beyond the viewport and step into it.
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
        // Handing over to set_pixel_run cannot loop back: it returns at once for a width of 0 or
        // less, and sends only steps of 1 or -1 here. With no rows, nothing is done.
        for (int i = 0; i < count; ++i) set_pixel_run(d, x, y + i * c, c, 0, rows[i], width);
        return;
    }
    width = std::min(width, 32);
    const std::uint32_t keep = width < 32 ? (1u << width) - 1u : ~0u;
    // Every row covers the same columns: its clipping and byte offsets are worked out once.
    const long long ax = static_cast<long long>(d.vp_x1) + (c == 1 ? x : x - (width - 1));
    const long long lo = std::max<long long>(ax, d.vp_x1), hi = std::min<long long>(ax + width - 1, d.vp_x2);
    // The row is built in a 64-bit window whose bit 63 is column x0, the byte boundary at or
    // before the first visible column. At most 7 + 32 columns are needed, so it always fits.
    const long long x0 = lo & ~7LL;
    const long long first = ax - x0;  // where the row's first pixel lies from x0; within -38 .. 7
    // For columns 13 to 20 in a full-screen viewport, x0 is 8 and first is 5; bits 58 to 51 stay
    // set and the row spans 2 bytes. The test for lo > hi comes first because the shift counts
    // could otherwise be out of range.
    const std::uint64_t clip = lo > hi ? 0 : (~0ull >> (lo - x0)) & (~0ull << (63 - (hi - x0)));
    const int bytes = lo > hi ? 0 : static_cast<int>((hi - x0) >> 3) + 1;
    const ColourMasks cm(d.colour);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        std::uint32_t bits = rows[i] & keep;
        d.work += static_cast<std::uint64_t>(bit_count(bits));
        const long long ay = static_cast<long long>(d.vp_y1) + y + static_cast<long long>(i) * c;
        // An empty clip must be skipped before the shifts below: `first` is then unbounded and
        // could exceed the word's width.
        if (bits == 0 || clip == 0 || ay < d.vp_y1 || ay > d.vp_y2) continue;
        if (c == -1) bits = reversed_bits(bits, width);  // leftwards: rightwards from the far end
        // Puts the leftmost pixel at bit 63; the next line moves it to its column in the window
        // and cuts off what the viewport hides.
        const std::uint64_t placed = static_cast<std::uint64_t>(bits) << (64 - width);
        const std::uint64_t mask = (first >= 0 ? placed >> first : placed << -first) & clip;
        if (mask == 0) continue;
        const std::size_t at = static_cast<std::size_t>(ay) * PLANE_STRIDE + static_cast<std::size_t>(x0 >> 3);
        // The byte count matters at the right edge: from column 632 of the last scan line, a full
        // eight bytes would run past the plane.
        set_masked_bytes(d, at, mask, bytes, cm);
        changed = true;
    }
    if (changed) ++d.generation;
}

void set_screen_rows(Display& d, int y, const std::uint64_t* rows, int count, int first_word, int words) {
    // Only words that both the rows and the viewport cover are visited. As the viewport lies on
    // the screen, this also keeps the index into clip within 0 to SCREEN_WORDS - 1.
    const int w_lo = std::max(first_word, d.vp_x1 >> 6), w_hi = std::min(first_word + words - 1, d.vp_x2 >> 6);
    if (w_lo > w_hi) return;
    std::uint64_t clip[SCREEN_WORDS];
    for (int wi = w_lo; wi <= w_hi; ++wi) {
        const int lo = std::max(d.vp_x1, wi * 64), hi = std::min(d.vp_x2, wi * 64 + 63);
        // Bit 63 is the word's left column, so vp_x1 = 70 clears the top six bits of word 1,
        // columns 64 to 69.
        clip[wi] = (~0ULL >> (lo - wi * 64)) & (~0ULL << (63 - (hi - wi * 64)));
    }
    const ColourMasks cm(d.colour);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        // y is already absolute here, so the viewport's top is not added.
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
    // The test is against the screen, not the viewport, so a pixel beside the viewport still gives
    // its colour.
    if (ax < 0 || ay < 0 || ax >= SCREEN_WIDTH || ay >= SCREEN_HEIGHT) return 0;
    return screen_pixel(d, static_cast<int>(ax), static_cast<int>(ay));
}

// Registers are reached in two steps: the index port selects one, then the data port sets it.
// Writing 2 to 3C4 and 8 to 3C5 makes video_write change plane 3 alone. Data sent while another
// index is selected is dropped.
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

// Stores the byte as it is in each plane chosen by the map mask, eight pixels at once; colour,
// write mode and viewport play no part.
void video_write(Display& d, std::uint32_t offset, std::uint8_t value) {
    if (offset >= static_cast<std::uint32_t>(PLANE_SIZE)) return;
    for (int p = 0; p < 4; ++p)
        if ((d.map_mask >> p) & 1) d.planes[p][offset] = value;
    ++d.generation;
}

int screen_pixel(const Display& d, int x, int y) {
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return 0;
    const std::size_t i = static_cast<std::size_t>(y) * PLANE_STRIDE + (x >> 3);
    // Bit 7 is the leftmost pixel: x = 10 lies in byte 1 of its line at shift 5. The four plane
    // bits then form the index, plane 0 lowest.
    const int s = 7 - (x & 7);
    return ((d.planes[0][i] >> s) & 1) | (((d.planes[1][i] >> s) & 1) << 1) | (((d.planes[2][i] >> s) & 1) << 2) |
           (((d.planes[3][i] >> s) & 1) << 3);
}

// Only the planes count, in order from 0 to 3; pictures that differ just in palette give the same
// value.
std::uint64_t picture_hash(const Display& d) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const auto& plane : d.planes)
        for (const std::uint8_t b : plane) h = (h ^ b) * 1099511628211ULL;
    return h;
}


}  // namespace zelk
