// The display's image blocks: a rectangle of the planes saved and put back, replaced or XORed.
#include "devices/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/display_internal.h"

namespace zelk {

using namespace display_detail;

// Converts a screen rectangle to and from a portable block: width and height as little-endian
// 16-bit values, then for each row four runs of whole bytes, one per plane, leftmost pixel in the
// top bit. save_image writes that layout and put_image reads it, both using bits_at to shift
// between block and screen alignment. save_image takes no buffer length, so the caller must first
// provide image_size bytes; 10 by 3 pixels need 4 + 4 * 2 * 3 = 28.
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
    // The size check bounds both by 65535, so the int subtraction cannot overflow and each fits
    // two bytes.
    const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    const int bpr = (w + 7) / 8;
    block[0] = static_cast<std::uint8_t>(w & 0xFF);
    block[1] = static_cast<std::uint8_t>(w >> 8);
    block[2] = static_cast<std::uint8_t>(h & 0xFF);
    block[3] = static_cast<std::uint8_t>(h >> 8);
    // Keeps the used pixels of a row's last byte: w = 10 gives 0xC0, w = 16 gives 0xFF.
    const std::uint8_t last_mask = static_cast<std::uint8_t>(0xFFu << ((8 - (w & 7)) & 7));
    std::uint8_t* out = block + 4;
    for (int r = 0; r < h; ++r) {
        const long long ay = top + r;
        for (int p = 0; p < 4; ++p) {
            // Rows off the screen are stored as zeros, keeping the layout fixed; the viewport does
            // not clip what is saved.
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
    // A truncated block draws only its complete rows.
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
                // With xs = 10 and xe = 13, byte 1 gets lo = 2, hi = 5 and mask 0x3C.
                const std::uint8_t m = static_cast<std::uint8_t>((0xFFu >> lo) & (0xFFu << (7 - hi)));
                // The bit position may be negative at the left edge; bits_at yields zeros there
                // and the mask leaves those pixels untouched.
                apply_byte(dst[db], bits_at(src, bx - ax0, w), m, xor_mode);
            }
        }
    }
    ++d.generation;
}

}  // namespace zelk
