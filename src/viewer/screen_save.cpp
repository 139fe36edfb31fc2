/*
 * Copies a band of the screen to memory and back, one bit plane of one scan line at a time.
 * screen_band widens a rectangle to whole bytes for both the size calculation and the save, so the
 * buffer and the copy agree. The restore takes its dimensions from the saved header and needs only
 * the corner. Both directions leave the plane registers at fixed values when they finish copying.
 */
#include "viewer/screen_save.h"

#include <algorithm>

#include "devices/display.h"

namespace zelk {
namespace {

// Each register is reached in two steps: its number goes to the index port, then its value to the
// data port.
constexpr std::uint16_t GC_INDEX = 0x3CE, GC_DATA = 0x3CF, READ_MAP_SELECT = 4;
constexpr std::uint16_t SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5, MAP_MASK = 2;

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

void put16(std::uint8_t* p, int value) {
    p[0] = std::uint8_t(value & 0xFF);
    p[1] = std::uint8_t((value >> 8) & 0xFF);
}

// Offset of the byte holding pixel column 8 * column of row y in every plane, or -1 when it
// lies off the screen.
long plane_offset(int y, int column) {
    // A column beyond the stride would otherwise address a byte of the next row.
    if (y < 0 || y >= SCREEN_HEIGHT || column < 0 || column >= PLANE_STRIDE) return -1;
    return long(y) * PLANE_STRIDE + column;
}

}  // namespace

ScreenBand screen_band(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    ScreenBand band;
    // For x1 = 13 and x2 = 50 the band runs from 8 to 56, which is 6 bytes per plane.
    band.left = x1 & ~7;
    band.right = (x2 & 7) == 0 ? x2 : (x2 | 7) + 1;
    // A rectangle inside one byte column whose x2 is its left edge still saves that byte.
    if (band.right <= band.left) band.right = band.left + 8;
    band.top = y1;
    band.lines = y2 - y1 + 2;
    return band;
}

std::uint32_t screen_save_size(int x1, int y1, int x2, int y2) {
    const ScreenBand band = screen_band(x1, y1, x2, y2);
    return std::uint32_t(SCREEN_SAVE_HEADER_SIZE) + 4u * std::uint32_t(band.bytes_per_plane()) * std::uint32_t(band.lines);
}

void save_screen_rect(Display& d, int x1, int y1, int x2, int y2, std::uint8_t* buffer) {
    const ScreenBand band = screen_band(x1, y1, x2, y2);
    const int b = band.bytes_per_plane();
    put16(buffer, band.right - band.left - 1);
    // The restore adds these 2 back, so the two must change together.
    put16(buffer + 2, band.lines - 2);
    std::uint8_t* out = buffer + SCREEN_SAVE_HEADER_SIZE;
    for (int line = 0; line < band.lines; ++line) {
        const int y = band.top + line;
        for (int p = 0; p < 4; ++p) {
            port_out(d, GC_INDEX, READ_MAP_SELECT);
            port_out(d, GC_DATA, std::uint8_t(p));
            for (int i = 0; i < b; ++i) {
                const long at = plane_offset(y, band.left / 8 + i);
                *out++ = at < 0 ? 0 : video_read(d, std::uint32_t(at));
            }
        }
    }
    // Later screen reads find plane 0 selected, not the last plane copied.
    port_out(d, GC_INDEX, READ_MAP_SELECT);
    port_out(d, GC_DATA, 0);
}

void restore_screen_rect(Display& d, int x, int y, const std::uint8_t* buffer, std::size_t size) {
    if (size < SCREEN_SAVE_HEADER_SIZE) return;
    const int width = get16(buffer) + 1;
    const int lines = get16(buffer + 2) + 2;
    const int b = (width + 7) / 8;
    const int left_column = (x & ~7) / 8;
    const std::uint8_t* in = buffer + SCREEN_SAVE_HEADER_SIZE;
    const std::uint8_t* end = buffer + size;
    for (int line = 0; line < lines; ++line) {
        for (int p = 0; p < 4; ++p) {
            // The test covers a plane's whole run of bytes, so no run is written in part.
            if (end - in < b) goto done;  // a short buffer ends the restore where it ends
            port_out(d, SEQ_INDEX, MAP_MASK);
            // One bit enables one plane: plane 2 gives mask 4.
            port_out(d, SEQ_DATA, std::uint8_t(1 << p));
            for (int i = 0; i < b; ++i, ++in) {
                // A byte off the screen is skipped but still consumed, which keeps the rest of the
                // buffer in step.
                const long at = plane_offset(y + line, left_column + i);
                if (at >= 0) video_write(d, std::uint32_t(at), *in);
            }
        }
    }
done:
    // All four planes are enabled again; with the last mask left in place, later drawing would
    // reach a single plane.
    port_out(d, SEQ_INDEX, MAP_MASK);
    port_out(d, SEQ_DATA, 0x0F);
}

}  // namespace zelk
