// Composing the presented picture (planes through the palette, pointer on top) and writing it
// as a PNG file.
#ifndef ZELK_NO_LIBPNG
#include <png.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "devices/devices.h"
#include "devices/placed_file.h"
#include "devices/window_host.h"

namespace zelk {

void compose_indexes(const Display& d, const MouseDriver* pointer, std::vector<std::uint8_t>& indexes) {
    indexes.resize(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT);
    std::uint8_t* out = indexes.data();
    for (int i = 0; i < PLANE_SIZE; ++i) {
        const unsigned b0 = d.planes[0][i], b1 = d.planes[1][i], b2 = d.planes[2][i], b3 = d.planes[3][i];
        for (int s = 7; s >= 0; --s)
            *out++ = static_cast<std::uint8_t>(((b0 >> s) & 1) | (((b1 >> s) & 1) << 1) | (((b2 >> s) & 1) << 2) |
                                               (((b3 >> s) & 1) << 3));
    }
    if (!pointer || !mouse_visible(*pointer)) return;
    // Only the pointer's own 16x16 box changes; it is never written into the planes.
    const int left = pointer->x - pointer->shape.hot_x, top = pointer->y - pointer->shape.hot_y;
    for (int y = std::max(0, top); y < std::min(SCREEN_HEIGHT, top + 16); ++y)
        for (int x = std::max(0, left); x < std::min(SCREEN_WIDTH, left + 16); ++x) {
            std::uint8_t& px = indexes[static_cast<std::size_t>(y) * SCREEN_WIDTH + x];
            px = static_cast<std::uint8_t>(pointer_over(*pointer, x, y, px));
        }
}

void compose_frame(const Display& d, const MouseDriver* pointer, std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> idx;
    compose_indexes(d, pointer, idx);
    std::uint8_t lut[16][3];
    for (int i = 0; i < 16; ++i) {
        // 6-bit parts to 8 bits, 63 becoming 255.
        const PaletteEntry& e = d.palette[i];
        lut[i][0] = static_cast<std::uint8_t>((e.r << 2) | (e.r >> 4));
        lut[i][1] = static_cast<std::uint8_t>((e.g << 2) | (e.g >> 4));
        lut[i][2] = static_cast<std::uint8_t>((e.b << 2) | (e.b >> 4));
    }
    rgb.resize(idx.size() * 3);
    for (std::size_t i = 0; i < idx.size(); ++i) {
        rgb[3 * i] = lut[idx[i]][0];
        rgb[3 * i + 1] = lut[idx[i]][1];
        rgb[3 * i + 2] = lut[idx[i]][2];
    }
}

namespace {

#ifdef ZELK_NO_LIBPNG
// The web build has no libpng: its page makes the PNG pictures with the browser's own encoder.
bool write_rows_png(std::FILE*, const std::uint8_t*, int, int, int) {
    errno = ENOSYS;
    return false;
}
#else
// Kept free of C++ objects with destructors: libpng reports errors by longjmp.
bool write_rows_png(std::FILE* f, const std::uint8_t* pixels, int width, int height, int channels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width * channels));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
#endif

}  // namespace

bool write_png_file(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height,
                    int channels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() != static_cast<std::size_t>(width) * height * channels)
        return false;
    // Written beside its name and renamed into place: a link there is replaced, and a picture
    // that fails leaves no file (a device named as the picture is written, never removed).
    PlacedFile out;
    if (!open_placed_file(out, path)) return false;
    const bool ok = write_rows_png(out.file, pixels.data(), width, height, channels) && std::fflush(out.file) == 0;
    return finish_placed_file(out, ok);
}

bool save_png(const Display& d, const MouseDriver* pointer_or_null, const std::string& path) {
    std::vector<std::uint8_t> rgb;
    compose_frame(d, pointer_or_null, rgb);
    return write_png_file(path, rgb, SCREEN_WIDTH, SCREEN_HEIGHT, 3);
}

bool save_window_png(Devices& dev, const std::string& path) {
    if (!dev.host || !dev.host->is_window()) return false;
    std::vector<std::uint8_t> rgb;
    if (!window_read_back(*dev.host, rgb)) return false;
    return write_png_file(path, rgb, SCREEN_WIDTH, SCREEN_HEIGHT, 3);
}

}  // namespace zelk
