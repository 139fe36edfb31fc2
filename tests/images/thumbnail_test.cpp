// Thumbnails: the 4:3 size that fits a square, and area averaging instead of picking pixels.
#include <gtest/gtest.h>

#include "images/thumbnail.h"

namespace zelk {
namespace {

// One row, with each value repeated for red, green and blue, so a picture of n values holds 3 * n
// bytes.
RgbPicture grey_row(std::initializer_list<int> values) {
    RgbPicture p;
    p.width = static_cast<int>(values.size());
    p.height = 1;
    for (int v : values) p.rgb.insert(p.rgb.end(), 3, static_cast<std::uint8_t>(v));
    return p;
}

TEST(Thumbnail, SizeFitsTheSquareWithTheScreensShape) {
    struct Case {
        int size, width, height;
    };
    // The width is the size itself and the height three quarters of it, rounded: 2 gives 1.5 and
    // so 2, and 1 gives 0.75 and so 1, never 0.
    const Case cases[] = {{128, 128, 96}, {256, 256, 192}, {100, 100, 75}, {2, 2, 2}, {1, 1, 1}, {4096, 4096, 3072}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        thumbnail_size(c.size, w, h);
        EXPECT_EQ(w, c.width) << c.size;
        EXPECT_EQ(h, c.height) << c.size;
    }
}

TEST(Thumbnail, EachPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        const char* what;
        RgbPicture in;
        int width, height;
        std::vector<int> grey;  // expected first channel of each output pixel
    };
    // Pixels count by the share of them that is covered. Three into two: each output pixel spans
    // 1.5 inputs, so (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) / 1.5 = 150. Two into three: the
    // middle one takes equal parts of 0 and 90, which is 45.
    const Case cases[] = {
        {"halving", grey_row({0, 100, 200, 250}), 2, 1, {50, 225}},
        {"three into two: the middle pixel is shared", grey_row({0, 90, 180}), 2, 1, {30, 150}},
        {"all into one", grey_row({10, 20, 30, 40, 50}), 1, 1, {30}},
        {"the same size keeps every pixel", grey_row({7, 8, 9}), 3, 1, {7, 8, 9}},
        {"growing repeats and blends", grey_row({0, 200}), 4, 1, {0, 0, 200, 200}},
        {"growing by a third blends the middle", grey_row({0, 90}), 3, 1, {0, 45, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbPicture out = area_average(c.in, c.width, c.height);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        // Checked before the loop, which indexes out.rgb by the expected values.
        ASSERT_EQ(out.rgb.size(), c.grey.size() * 3);
        for (std::size_t i = 0; i < c.grey.size(); ++i) {
            EXPECT_EQ(out.rgb[3 * i], c.grey[i]) << i;
            EXPECT_EQ(out.rgb[3 * i + 2], c.grey[i]) << i;
        }
    }
}

TEST(Thumbnail, ChannelsAndRowsAreAveragedApart) {
    // Two rows: red over blue, white over black; one output pixel per column.
    RgbPicture in;
    in.width = 2;
    in.height = 2;
    in.rgb = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0};
    const RgbPicture out = area_average(in, 2, 1);
    // Half of 255 is 127.5, rounded up to 128. Green stays 0 in the first column, so the channels
    // do not mix.
    EXPECT_EQ(out.rgb, (std::vector<std::uint8_t>{128, 0, 128, 128, 128, 128}));
}

TEST(Thumbnail, AScreenOfFineDetailTurnsGreyNotBlackOrWhite) {
    // One-pixel stripes: picking pixels would give all black or all white.
    RgbPicture in;
    in.width = 640;
    in.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) in.rgb.insert(in.rgb.end(), 3, static_cast<std::uint8_t>(x % 2 ? 255 : 0));
    // Each output pixel covers 5 x 5 inputs, with two or three white columns: 2 * 255 / 5 = 102 or
    // 3 * 255 / 5 = 153, both inside the limits below.
    const RgbPicture out = area_average(in, 128, 96);
    ASSERT_EQ(out.rgb.size(), 128u * 96u * 3u);
    for (std::uint8_t v : out.rgb) {
        EXPECT_GE(v, 100);
        EXPECT_LE(v, 155);
    }
}

TEST(Thumbnail, BadPicturesGiveNothing) {
    RgbPicture cut = grey_row({1, 2, 3});
    // Leaves 8 bytes where 3 x 1 pixels need 9, so averaging would read past the end.
    cut.rgb.pop_back();
    EXPECT_TRUE(area_average(cut, 1, 1).rgb.empty());
    EXPECT_TRUE(area_average(grey_row({1, 2}), 0, 1).rgb.empty());
    EXPECT_TRUE(area_average(RgbPicture{}, 1, 1).rgb.empty());
}

}  // namespace
}  // namespace zelk
