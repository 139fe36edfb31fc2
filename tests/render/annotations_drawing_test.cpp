// Dimensions, leaders and lines without ends through the converter and the pass onto the
// software display, and what they add to the extents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "support/dxf_fixtures.h"
#include "support/dxf_generator.h"
#include "convert_helper.h"
#include "support/record_files.h"
#include "render/extents.h"
#include "render/pass.h"
#include "render/view_setup.h"

namespace zelk::test {
namespace {

using namespace zelk::test;

struct Converted {
    RenderFixture f;
    std::FILE* rdx = nullptr;
    explicit Converted(const std::string& dxf_text) {
        static int serial = 0;
        const std::string name = "annotated" + std::to_string(serial++) + ".dxf";
        std::ofstream(name, std::ios::binary) << dxf_text;
        f.ctx.canvas = &f.ctx.display_canvas;
        int code = 0;
        rdx = convert_file(name, "", f, code);
        EXPECT_NE(rdx, nullptr) << "converter exit " << code;
        if (rdx) measure_extents(f.tables, f.info, f.flags, rdx, "");
    }
    ~Converted() {
        if (rdx) std::fclose(rdx);
    }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;
    // The inked pixels of the picture over `window`, fill on unless told otherwise.
    std::vector<std::pair<int, int>> ink(ViewWindow window, std::uint8_t bits = DISPLAY_FILL) {
        f.flags.bits = bits;
        std::rewind(rdx);
        draw_record_file(f.ctx, rdx, window, BATCH_VIEW);
        std::vector<std::pair<int, int>> p;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (get_pixel(f.display, x, y) != 0) p.push_back({x, y});
        return p;
    }
    int pixel_at(double wx, double wy) {
        int px = 0, py = 0;
        world_to_pixel(f.display, wx, wy, px, py);
        return get_pixel(f.display, px, py);
    }
};

// The pixels of `a` that have no pixel of `b` within `reach` (in both directions).
int strays(const std::vector<std::pair<int, int>>& a, const std::vector<std::pair<int, int>>& b, int reach) {
    std::vector<char> near(std::size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, 0);
    for (const auto& [x, y] : b)
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < SCREEN_WIDTH && ny < SCREEN_HEIGHT)
                    near[std::size_t(ny) * SCREEN_WIDTH + std::size_t(nx)] = 1;
            }
    int n = 0;
    for (const auto& [x, y] : a) n += !near[std::size_t(y) * SCREEN_WIDTH + std::size_t(x)];
    return n;
}

const std::string kHeader = dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$DIMASZ", "40", "0.5", "9", "$DIMSCALE",
                                       "40", "2", "9", "$DIMTXT", "40", "0.25", "9", "$DIMDEC", "70", "2", "0",
                                       "ENDSEC"});

std::string linear_dimension(const std::string& block) {
    return dxf_lines({"0", "DIMENSION", "8", "0", "2", block, "10", "20", "20", "30", "11", "15", "21", "30.5", "70",
                      "32", "1", "", "13", "10", "23", "20", "14", "20", "24", "20", "50", "0"});
}

// A linear dimension drawn through the block its writer made and the same one drawn from its
// points alone: the lines, the filled arrowheads and the text land within two pixels.
TEST(DimensionPictures, WithAndWithoutItsBlockAlike) {
    ScratchDirectory dir;
    link_fonts(dir);
    // The block as writers put it down: dimension line, extension lines, two filled arrowheads
    // (SOLIDs) and the value as a paragraph text centred on the text point.
    const std::string block = dxf_lines({
        "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "*D1", "70", "1", "10", "0", "20", "0",
        "0", "LINE", "8", "0", "10", "10", "20", "30", "11", "20", "21", "30",
        "0", "LINE", "8", "0", "10", "10", "20", "20.125", "11", "10", "21", "30.36",
        "0", "LINE", "8", "0", "10", "20", "20", "20.125", "11", "20", "21", "30.36",
        "0", "SOLID", "8", "0", "10", "10", "20", "30", "11", "11", "21", "30.1666667", "12", "11", "22", "29.8333333",
        "13", "11", "23", "29.8333333",
        "0", "SOLID", "8", "0", "10", "20", "20", "30", "11", "19", "21", "30.1666667", "12", "19", "22", "29.8333333",
        "13", "19", "23", "29.8333333",
        "0", "MTEXT", "8", "0", "10", "15", "20", "30.5", "40", "0.5", "71", "5", "1", "10.00",
        "0", "ENDBLK", "0", "ENDSEC"});
    Converted with(kHeader + gen_drawing(block, linear_dimension("*D1")));
    Converted without(kHeader + gen_drawing("", linear_dimension("*D7")));
    const ViewWindow window{5, 15, 25, 35};
    const auto a = with.ink(window), b = without.ink(window);
    ASSERT_GT(a.size(), 300u);
    ASSERT_GT(b.size(), 300u);
    EXPECT_EQ(strays(a, b, 2), 0);
    EXPECT_EQ(strays(b, a, 2), 0);
    // Both arrowheads are filled: a point inside each, beside the tip.
    for (Converted* c : {&with, &without}) {
        c->ink(window);
        EXPECT_NE(c->pixel_at(10.5, 30), 0);
        EXPECT_NE(c->pixel_at(19.5, 30), 0);
    }
}

// A leader's arrowhead is filled at its first vertex, as long as the header's arrow size
// times its overall scale (1 here, a sixth of it each side of the line); its line runs on.
TEST(DimensionPictures, LeaderArrowhead) {
    ScratchDirectory dir;
    Converted c(kHeader + gen_drawing("", dxf_lines({"0", "LEADER", "8", "0", "71", "1", "10", "10", "20", "10", "10",
                                                     "14", "20", "10", "10", "14", "20", "13"})));
    c.ink({8, 8, 16, 14});  // 80 pixels a unit
    EXPECT_NE(c.pixel_at(10.6, 10.06), 0) << "inside the arrowhead, off the line";
    EXPECT_EQ(c.pixel_at(12, 10.06), 0) << "beside the line, beyond the arrowhead";
    EXPECT_EQ(c.pixel_at(9.9, 10), 0) << "before the tip";
    EXPECT_NE(c.pixel_at(12, 10), 0) << "the line";
    EXPECT_NE(c.pixel_at(14, 12), 0) << "the second segment";
}

// An XLINE crosses the whole view in both directions and a RAY only from its point on; the
// extents are those of the rest of the drawing.
TEST(DimensionPictures, XLineAcrossTheViewAndNotInTheExtents) {
    ScratchDirectory dir;
    const std::string line = dxf_lines({"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "4", "21", "3"});
    struct Case {
        const char* label;
        std::string entity;
        bool left, right;
    };
    const Case cases[] = {
        {"xline", dxf_lines({"0", "XLINE", "8", "0", "10", "50", "20", "50", "11", "1", "21", "0"}), true, true},
        {"ray", dxf_lines({"0", "RAY", "8", "0", "10", "50", "20", "50", "11", "1", "21", "0"}), false, true},
    };
    for (const Case& k : cases) {
        Converted c(gen_drawing("", line + k.entity));
        ASSERT_TRUE(c.f.info.has_extents) << k.label;
        EXPECT_NEAR(c.f.info.extents.x_min, 0, 1e-6) << k.label;
        EXPECT_NEAR(c.f.info.extents.x_max, 4, 1e-6) << k.label;
        EXPECT_NEAR(c.f.info.extents.y_max, 3, 1e-6) << k.label;
        // The view's edges, far from the line's point; the drawing area starts at pixel 1.
        c.ink({0, 0, 100, 100});
        EXPECT_EQ(c.pixel_at(0.5, 50) != 0, k.left) << k.label;
        EXPECT_EQ(c.pixel_at(99.5, 50) != 0, k.right) << k.label;
        EXPECT_NE(c.pixel_at(60, 50), 0) << k.label;
    }
    // Zoomed far away from its point, the line still crosses the view.
    Converted far(gen_drawing("", line + cases[0].entity));
    far.ink({100000, 40, 100100, 60});
    EXPECT_NE(far.pixel_at(100050, 50), 0);
}

// Drawn by the pass's threads (fill off, as they draw), a run a record, the lines without ends and the records of
// the other new entities give the picture the calling thread gives.
TEST(DimensionPictures, ThreadsDrawThemAsOneThreadDoes) {
    ScratchDirectory dir;
    link_fonts(dir);
    const std::string entities =
        linear_dimension("*D1") +
        dxf_lines({"0", "XLINE", "8", "0", "10", "15", "20", "25", "11", "1", "21", "2", "0", "RAY", "8", "0", "10",
                   "5", "20", "34", "11", "1", "21", "-0.2", "0", "LEADER", "8", "0", "10", "8", "20", "18", "10", "12",
                   "20", "22", "0", "3DFACE", "8", "0", "10", "6", "20", "16", "11", "9", "21", "16", "12", "9", "22",
                   "19", "13", "6", "23", "19", "70", "4"});
    std::vector<std::pair<int, int>> pictures[2];
    std::size_t runs = 0;
    for (int threads : {1, 3}) {
        Converted c(kHeader + gen_drawing("", entities));
        c.f.ctx.pass_threads = threads;
        c.f.ctx.pass_run_records = 1;
        pictures[threads == 3] = c.ink({5, 15, 25, 35}, 0);
        if (threads == 3) runs = c.f.ctx.spread_runs;
    }
    EXPECT_GT(runs, 0u) << "drawn by the threads";
    EXPECT_GT(pictures[0].size(), 300u);
    EXPECT_EQ(pictures[0], pictures[1]);
}

// The extents hold a dimension as drawn: its lines, arrowheads and text.
TEST(DimensionPictures, ExtentsHoldWhatIsDrawn) {
    ScratchDirectory dir;
    Converted c(kHeader + gen_drawing("", linear_dimension("*D1")));
    ASSERT_TRUE(c.f.info.has_extents);
    // Arrowheads reach 1/6 around the line; the extension lines from y = 20.125 to 30.36.
    EXPECT_NEAR(c.f.info.extents.x_min, 10, 1e-4);
    EXPECT_NEAR(c.f.info.extents.x_max, 20, 1e-4);
    EXPECT_NEAR(c.f.info.extents.y_min, 20.125, 1e-4);
    EXPECT_NEAR(c.f.info.extents.y_max, 30.75, 1e-4);  // the text's top: 30.5 + 0.25
}

}  // namespace
}  // namespace zelk::test
