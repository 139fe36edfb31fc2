// Makes the desktop icon from the logo picture of the archive: the logo drawn through the
// program's own image code, every pixel doubled, centred on a transparent square.
//
//   icongen <zelk.res> <out.png>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "devices/devices.h"
#include "devices/display.h"
#include "images/resource.h"

namespace {

constexpr int kZoom = 2;
// With kZoom at 2, this leaves room for a logo of up to 64x64 pixels.
constexpr int kSide = 128;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen <zelk.res> <out.png>\n");
        return 2;
    }
    zelk::ResourceArchive archive;
    if (zelk::open_resource_archive(archive, argv[1]) != 0) {
        std::fprintf(stderr, "icongen: cannot open %s\n", argv[1]);
        return 1;
    }
    // The vector holds its own bytes, so the archive can be closed before the picture is drawn.
    const std::vector<std::uint8_t> logo = zelk::load_resource(archive, "zelk");
    zelk::close_resource_archive(archive);
    // An absent entry shows up as the placeholder picture, which would otherwise become the icon
    // without any error.
    if (logo == zelk::placeholder_image()) {
        std::fprintf(stderr, "icongen: %s holds no logo picture \"zelk\"\n", argv[1]);
        return 1;
    }
    // The block begins with width and height, two bytes each, low byte first: 0x40 0x00 gives 64.
    const int w = logo[0] | (logo[1] << 8), h = logo[2] | (logo[3] << 8);
    if (w * kZoom > kSide || h * kZoom > kSide) {
        std::fprintf(stderr, "icongen: the logo of %dx%d does not fit the icon\n", w, h);
        return 1;
    }
    zelk::Display d;
    zelk::enter_graphics_mode(d);
    zelk::put_image(d, 0, 0, logo.data(), logo.size(), zelk::WriteMode::Replace);
    std::vector<std::uint8_t> screen;
    zelk::compose_frame(d, nullptr, screen);

    std::vector<std::uint8_t> icon(static_cast<std::size_t>(kSide) * kSide * 4, 0);  // transparent
    // Margins are halved to centre the doubled logo: 64x50 becomes 128x100, so left is 0 and top
    // is 14.
    const int left = (kSide - w * kZoom) / 2, top = (kSide - h * kZoom) / 2;
    for (int y = 0; y < h * kZoom; ++y)
        for (int x = 0; x < w * kZoom; ++x) {
            // Integer division does the doubling: x 0 and 1 both read screen column 0. The
            // composed frame has three bytes per pixel, the icon four.
            const std::uint8_t* from = &screen[(static_cast<std::size_t>(y / kZoom) * zelk::SCREEN_WIDTH + x / kZoom) * 3];
            std::uint8_t* to = &icon[(static_cast<std::size_t>(top + y) * kSide + left + x) * 4];
            std::copy(from, from + 3, to);
            // Only pixels under the logo become opaque, colour 0 included; the margins keep alpha
            // 0.
            to[3] = 255;
        }
    if (!zelk::write_png_file(argv[2], icon, kSide, kSide, 4)) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
