// Inserts drawn where the drawing puts them: each drawing of placed_drawings.h, converted and
// drawn, must draw what the same geometry written flat draws, to within rounding. Chords are
// compared as segments whatever their direction, so an arc drawn the other way round (as a
// mirror draws it) still matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>

#include "convert_helper.h"
#include "placed_drawings.h"
#include "support/record_files.h"
#include "render/pass.h"

namespace zelk::test {
namespace {

struct Seen {
    std::vector<std::array<double, 4>> segments;
    std::vector<std::array<double, 2>> pixels;
    std::vector<TextRecord> texts;
};

Seen draw_recorded(const std::string& dxf_text, const std::string& name) {
    std::ofstream(name, std::ios::binary) << dxf_text;
    RenderFixture f;
    int code = 0;
    std::FILE* rdx = convert_file(name, "", f, code);
    EXPECT_NE(rdx, nullptr) << "converter exit " << code;
    Seen seen;
    if (!rdx) return seen;
    draw_record_file(f.ctx, rdx, f.info.limits, BATCH_VIEW);
    std::fclose(rdx);
    double x = 0, y = 0;
    for (const Step& s : f.recorder.steps) {
        if (s.op == Op::Line) {
            std::array<double, 4> seg{x, y, s.x, s.y};
            if (std::tie(seg[2], seg[3]) < std::tie(seg[0], seg[1])) seg = {s.x, s.y, x, y};
            seen.segments.push_back(seg);
        }
        if (s.op == Op::Move || s.op == Op::Line) x = s.x, y = s.y;
        if (s.op == Op::Pixel) seen.pixels.push_back({s.x, s.y});
        if (s.op == Op::Text) seen.texts.push_back(s.text);
    }
    std::sort(seen.segments.begin(), seen.segments.end());
    std::sort(seen.pixels.begin(), seen.pixels.end());
    return seen;
}

template <std::size_t N>
bool near(const std::array<double, N>& a, const std::array<double, N>& b) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-3) return false;
    return true;
}

// Every item of `a` has its match in `b` (sorted the same way, so rounding can only swap
// neighbours), and the counts agree.
template <std::size_t N>
void expect_same_items(const std::vector<std::array<double, N>>& a, const std::vector<std::array<double, N>>& b,
                       const char* rule, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << rule << ": " << what;
    for (const auto& item : a) {
        const bool found = std::any_of(b.begin(), b.end(), [&](const auto& other) { return near(item, other); });
        EXPECT_TRUE(found) << rule << ": " << what << " from (" << item[0] << ", " << item[1] << ") has no match";
    }
}

TEST(PlacedInserts, DrawAsTheSameGeometryWrittenFlat) {
    ScratchDirectory dir;
    int serial = 0;
    for (const PlacedCase& c : placed_cases()) {
        const Seen placed = draw_recorded(c.with_blocks, "placed" + std::to_string(serial) + ".dxf");
        const Seen flat = draw_recorded(c.flat, "flat" + std::to_string(serial++) + ".dxf");
        EXPECT_FALSE(flat.segments.empty() && flat.pixels.empty()) << c.rule;
        expect_same_items(placed.segments, flat.segments, c.rule, "segment");
        expect_same_items(placed.pixels, flat.pixels, c.rule, "point");
        ASSERT_EQ(placed.texts.size(), flat.texts.size()) << c.rule;
        for (std::size_t i = 0; i < flat.texts.size(); ++i) {
            const TextRecord &p = placed.texts[i], &q = flat.texts[i];
            EXPECT_EQ(field_string(p.text), field_string(q.text)) << c.rule;
            EXPECT_NEAR(p.x, q.x, 1e-3) << c.rule;
            EXPECT_NEAR(p.y, q.y, 1e-3) << c.rule;
            EXPECT_NEAR(p.height, q.height, 1e-4) << c.rule;
            EXPECT_NEAR(std::remainder(p.rotation - q.rotation, 360.0), 0.0, 1e-3) << c.rule;
        }
    }
}

}  // namespace
}  // namespace zelk::test
