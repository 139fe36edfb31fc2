// The screen save of the pop-up windows: the band of screen under a window copied out of the
// display's four bit planes and back, one plane at a time through the plane registers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk {

struct Display;

// A saved band: bytes 0-1 the band's width in pixels minus 1, bytes 2-3 the rectangle's
// height minus 1 (y2 - y1), both little-endian; then for each scan line, top first, plane 0
// to plane 3 of width / 8 bytes each. The band has one scan line more than the rectangle.
using ScreenSave = std::vector<std::uint8_t>;
constexpr std::size_t SCREEN_SAVE_HEADER_SIZE = 4;

// The band of a rectangle in absolute screen pixels: left edge x1 with its low three bits
// cleared, right edge (exclusive) x2 itself when it is a multiple of 8, else x2 rounded up to
// the next one; rows y1 to y2 + 1. A frame drawn relative to the drawing area's corner (1, 1)
// lands one pixel right of and below the given corners, and the band still covers it.
struct ScreenBand {
    int left = 0, right = 0;  // right is exclusive; both multiples of 8
    int top = 0, lines = 0;
    int bytes_per_plane() const { return (right - left) / 8; }
};
// Corners in any order.
ScreenBand screen_band(int x1, int y1, int x2, int y2);

// Bytes a save of the rectangle needs: 4 + 4 * (band width / 8) * (y2 - y1 + 2). Counted in
// 32 bits: a band wider or taller than the two windows' would not fit in 16.
std::uint32_t screen_save_size(int x1, int y1, int x2, int y2);

// Copies the band into `buffer`, which holds screen_save_size bytes. Bytes of the band that
// lie off the screen are saved as 0.
void save_screen_rect(Display&, int x1, int y1, int x2, int y2, std::uint8_t* buffer);

// Writes a saved band back with its left edge and top at the band of (x, y); callers pass the
// corner they saved from. Reads no more than `size` bytes of `buffer` and writes nothing off
// the screen.
void restore_screen_rect(Display&, int x, int y, const std::uint8_t* buffer, std::size_t size);

}  // namespace zelk
