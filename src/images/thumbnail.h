// Pictures made smaller for file managers: the screen's picture fitted into a square of a
// given size, keeping its 4:3 shape, each new pixel the average of the area it covers.
#pragma once
#include <cstdint>
#include <vector>

namespace zelk {

// An RGB picture, three bytes a pixel, rows top first.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Thumbnails are at most this wide, so a mistyped size cannot ask for gigabytes.
constexpr int THUMBNAIL_MAX_SIZE = 4096;

// The size of a 4:3 picture that fits `size` x `size`: `size` wide, three quarters of it high
// (rounded, at least 1).
void thumbnail_size(int size, int& width, int& height);

// `in` resampled to width x height: each output pixel is the mean of the input area it
// covers, partly covered input pixels counted by their covered part. Works both ways.
RgbPicture area_average(const RgbPicture& in, int width, int height);

}  // namespace zelk
