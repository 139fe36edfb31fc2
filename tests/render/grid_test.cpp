/*
 * Checks the lattice of dots draw_grid makes from the limits and spacing in the fixture's info,
 * along with the colour it sets and its handling of the mouse pointer. DISPLAY_GRID chooses only
 * the colour: dots are drawn either way, and in the background's colour when the flag is clear.
 * Bad spacing or limits give no dots, though the colour is still set. The pointer is hidden and
 * restored only when there is a lattice to walk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "render/grid.h"
#include "recording_canvas.h"

namespace zelk::test {
namespace {

TEST(DrawGrid, ColourStandsOutWhenOnAndMatchesTheBackgroundWhenOff) {
    struct Case {
        bool on;
        int background, colour;  // colour -1: none set
    };
    // Colour 7 is used on background 0, but would vanish on background 7, so 8 replaces it there.
    // Background 3 with the grid on sets no colour at all.
    const Case cases[] = {{true, 0, 7}, {true, 7, 8}, {false, 0, 0}, {false, 7, 7}, {true, 3, -1}};
    for (const Case& c : cases) {
        RenderFixture f;
        f.flags.bits = c.on ? DISPLAY_GRID : 0;
        f.view.background = std::int16_t(c.background);
        f.info.limits = {0, 0, 1, 1};
        draw_grid(f.ctx);
        const auto colours = f.recorder.only(Op::Colour);
        if (c.colour < 0) {
            EXPECT_TRUE(colours.empty()) << c.background;
        } else {
            ASSERT_EQ(colours.size(), 1u);
            EXPECT_EQ(colours[0].value, c.colour) << c.on << " " << c.background;
        }
        // Limits of 0 to 1 at the default spacing give two dots each way, as both ends count.
        EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 4u) << "the lattice is drawn on or off";
    }
}

TEST(DrawGrid, LatticeOverTheLimits) {
    RenderFixture f;
    f.info.limits = {0, 0, 10, 5};
    f.info.grid_spacing_x = 5;
    f.info.grid_spacing_y = 2.5f;
    const int visibility = f.mouse.visibility;
    draw_grid(f.ctx);
    std::set<std::pair<double, double>> dots;
    // The set drops duplicates and order, so the separate count of nine below is what shows that
    // no dot is drawn twice.
    for (const Step& s : f.recorder.only(Op::Pixel)) dots.insert({s.x, s.y});
    const std::set<std::pair<double, double>> expected = {
        {0, 0}, {0, 2.5}, {0, 5}, {5, 0}, {5, 2.5}, {5, 5}, {10, 0}, {10, 2.5}, {10, 5}};
    EXPECT_EQ(dots, expected);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 9u);
    EXPECT_EQ(f.mouse.visibility, visibility) << "hidden and shown again";
}

TEST(DrawGrid, DefaultLimitsAreOneHundredAndOneSquared) {
    RenderFixture f;
    draw_grid(f.ctx);
    // Both ends are included, so 0 to 100 in steps of 1 is 101 dots each way.
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 101u * 101u);
}

TEST(DrawGrid, NothingDrawnForBadSpacingOrLimits) {
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* label;
        ViewWindow limits;
        float sx, sy;
        bool colour_set;
    };
    // Limits of a million each way at spacing 1 would mean about 1e12 dots. The not-a-number cases
    // matter because every ordered comparison with such a value is false, so a check has to be
    // written to reject them.
    const Case cases[] = {
        {"zero x spacing", {0, 0, 10, 10}, 0, 1, true},
        {"negative y spacing", {0, 0, 10, 10}, 1, -2, true},
        {"not-a-number spacing", {0, 0, 10, 10}, nan, 1, true},
        {"x_max below x_min", {10, 0, 0, 10}, 1, 1, true},
        {"too many dots to be a grid", {0, 0, 1e6f, 1e6f}, 1, 1, true},
        {"infinite limits", {-inf, 0, inf, 1}, 1, 1, true},
        {"not-a-number limits", {nan, nan, nan, nan}, 1, 1, true},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        f.info.limits = c.limits;
        f.info.grid_spacing_x = c.sx;
        f.info.grid_spacing_y = c.sy;
        draw_grid(f.ctx);
        EXPECT_TRUE(f.recorder.only(Op::Pixel).empty()) << c.label;
        // The colour step is recorded even for refused input, so it comes independently of the
        // spacing and limits checks.
        EXPECT_EQ(f.recorder.only(Op::Colour).size(), 1u) << c.label;
    }
}

TEST(DrawGrid, SpacingBelowTheFloatStepEndsInsteadOfSpinning) {
    RenderFixture f;
    // 1e10 + 1 is 1e10 in single precision: the walk cannot advance.
    f.info.limits = {1e10f, 0, 1e10f + 2000, 3};
    // Floats near 1e10 are 1024 apart, so adding 1 rounds back to the same x. The y walk from 0 to
    // 3 still advances, giving the four dots.
    f.info.grid_spacing_x = 1;
    f.info.grid_spacing_y = 1;
    draw_grid(f.ctx);
    EXPECT_EQ(f.recorder.only(Op::Pixel).size(), 4u) << "one column of four dots";
}

TEST(DrawGrid, LimitsSwappedInOneDirectionAreNotWalkedAtAll) {
    // One direction empty, the other as long as a float can make it: nothing to draw, and
    // walking the long one alone would take seconds.
    const ViewWindow cases[] = {{0, 10, 3.4e38f, 0}, {10, 0, 0, 3.4e38f}, {0, 0, 3.4e38f, -3.4e38f}};
    // The window's order is x_min, y_min, x_max, y_max, so the first and third cases are empty in
    // y and the second in x.
    for (const ViewWindow& limits : cases) {
        RenderFixture f;
        f.info.limits = limits;
        f.info.grid_spacing_x = f.info.grid_spacing_y = 1;
        const auto before = f.mouse.generation;
        draw_grid(f.ctx);
        EXPECT_TRUE(f.recorder.only(Op::Pixel).empty()) << limits.x_max << " " << limits.y_max;
        // An unchanged generation shows that the pointer was left alone as well.
        EXPECT_EQ(f.mouse.generation, before) << limits.x_max << " " << limits.y_max;
    }
}

// Visibility returns to its old value after a hide and show, so it cannot reveal that the pointer
// was touched; the generation can.
TEST(DrawGrid, PointerTouchedOnlyWhenTheLatticeIsWalked) {
    for (float spacing : {0.0f, 10.0f}) {
        RenderFixture f;
        f.info.grid_spacing_x = f.info.grid_spacing_y = spacing;
        const auto before = f.mouse.generation;
        draw_grid(f.ctx);
        EXPECT_EQ(f.mouse.generation != before, spacing > 0) << spacing;
    }
}

}  // namespace
}  // namespace zelk::test
