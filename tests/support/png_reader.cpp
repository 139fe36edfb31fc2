/*
 * Loads an 8-bit RGB PNG through libpng into one packed buffer, and gives false for a file of
 * another pixel format or one that libpng cannot read.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>

namespace zelk::test {

bool read_png(const std::string& path, RgbImage& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(f);
        return false;
    }
    // With no error handler of its own given, libpng jumps back here on an error in the calls
    // below, so this branch has to release everything opened so far.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Checked before reading because the rows are laid out at 3 bytes a pixel; an RGBA row would
    // need 4.
    const bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    if (rgb8) {
        out.width = static_cast<int>(png_get_image_width(png, info));
        out.height = static_cast<int>(png_get_image_height(png, info));
        out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
        for (int y = 0; y < out.height; ++y) png_read_row(png, out.rgb.data() + static_cast<std::size_t>(y) * out.width * 3, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return rgb8;
}

}  // namespace zelk::test
