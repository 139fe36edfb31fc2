/*
 * Resamples an RGB picture by averaging areas. The weights are worked out once per axis and used
 * in two passes: across the input rows into a table of doubles, then down that table into bytes.
 * The axes can be split because the area an output pixel covers is its horizontal share times its
 * vertical share. The 4:3 size calculation stands apart from this.
 */
#include "images/thumbnail.h"

#include <algorithm>
#include <cmath>

namespace zelk {

void thumbnail_size(int size, int& width, int& height) {
    width = size;
    height = std::max(1, static_cast<int>(std::lround(size * 3.0 / 4.0)));
}

namespace {

// How much of each input pixel along one axis falls into each output pixel.
struct Share {
    int first = 0;                // first input pixel touched
    std::vector<double> weights;  // of first, first + 1, ...; they sum to 1
};

// Output pixel o covers the input from o * step to (o + 1) * step, and each weight is an overlap
// divided by step. From 4 pixels to 3, output 0 takes 0.75 of pixel 0 and 0.25 of pixel 1.
std::vector<Share> shares(int in, int out) {
    std::vector<Share> result(static_cast<std::size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int o = 0; o < out; ++o) {
        const double lo = o * step, hi = (o + 1) * step;
        Share& s = result[static_cast<std::size_t>(o)];
        s.first = std::min(in - 1, static_cast<int>(std::floor(lo)));
        for (int i = s.first; i < in && i < hi; ++i)
            s.weights.push_back((std::min<double>(i + 1, hi) - std::max<double>(i, lo)) / step);
    }
    return result;
}

}  // namespace

RgbPicture area_average(const RgbPicture& in, int width, int height) {
    RgbPicture out;
    // A bad size or a byte count that does not match gives an empty picture; the indexing below
    // relies on this check.
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0 ||
        in.rgb.size() != static_cast<std::size_t>(in.width) * in.height * 3)
        return out;
    const std::vector<Share> across = shares(in.width, width), down = shares(in.height, height);
    // Rows first, then columns: each pass is a weighted sum along one axis.
    std::vector<double> rows(static_cast<std::size_t>(width) * in.height * 3);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < width; ++x) {
            const Share& s = across[static_cast<std::size_t>(x)];
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (std::size_t k = 0; k < s.weights.size(); ++k)
                    sum += s.weights[k] * in.rgb[(static_cast<std::size_t>(y) * in.width + s.first + k) * 3 + c];
                rows[(static_cast<std::size_t>(y) * width + x) * 3 + c] = sum;
            }
        }
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const Share& s = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (std::size_t k = 0; k < s.weights.size(); ++k)
                    sum += s.weights[k] * rows[((s.first + k) * static_cast<std::size_t>(width) + x) * 3 + c];
                // Rounded only here, so the first pass adds no rounding error of its own.
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
    }
    return out;
}

}  // namespace zelk
