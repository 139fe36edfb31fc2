// Reading back a PCX file through real decoders (ImageMagick's convert, Python's Pillow):
// each turns it into a binary PPM, which is parsed here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::test {

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows top first
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

struct PcxDecoder {
    const char* name;
    // Turns the PCX file $1 into the binary PPM file $2; a shell command line.
    std::string (*command)(const std::string& pcx, const std::string& ppm);
};

// ImageMagick and Pillow, in that order.
const std::vector<PcxDecoder>& pcx_decoders();

// Runs the decoder; false with `error` saying why when it fails or its output is no PPM.
bool decode_pcx(const PcxDecoder&, const std::string& pcx_path, DecodedPicture& out, std::string& error);

}  // namespace zelk::test
