// Reading back a PNG the program wrote, to check its pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::test {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
    int index_of(int x, int y) const { return (y * width + x) * 3; }
};

// False when the file is missing or is not an 8-bit RGB PNG.
bool read_png(const std::string& path, RgbImage& out);

}  // namespace zelk::test
