/*
 * Draws panel buttons and engraved frames on a software display and compares single pixels with
 * colour indexes written out by hand. The geometry tests (bevel width, name length, hit area) need
 * no screen; the drawing tests share a fixture that enters graphics mode first. A button is made,
 * drawn and then pressed, and the state that press_button returns is stored in the button before
 * the next press. Pixels are read in absolute screen coordinates, whatever viewport is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/display.h"
#include "images/resource.h"
#include "support/temp_dir.h"
#include "viewer/panel.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PanelFixture : testing::Test {
    Display display;
    ResourceArchive archive;  // not open: pictures come back as the placeholder
    void SetUp() override { ASSERT_TRUE(enter_graphics_mode(display)); }
    void TearDown() override { close_resource_archive(archive); }
    int at(int x, int y) const { return screen_pixel(display, x, y); }
};

TEST(PanelButton, BevelWidthFollowsTheButtonSize) {
    struct Case { int height, width, bevel; };
    // The expected widths all fit the longer side divided by 12, rounded down and at least 1: 40 /
    // 12 gives 3, 30 / 12 gives 2, 60 / 12 gives 5, and a side of 0 still gives 1.
    const Case cases[] = {{30, 40, 3}, {10, 10, 1}, {20, 30, 2}, {0, 0, 1}, {60, 20, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(bevel_width(make_button(1, 0, 0, c.height, c.width, "")), c.bevel)
            << c.width << "x" << c.height;
}

TEST(PanelButton, MakeButtonCutsALongNameToThirteenCharacters) {
    const PanelButton b = make_button(3, 588, 20, 30, 40, "abcdefghijklmnopq");
    EXPECT_EQ(std::string(b.image_name), "abcdefghijklm");
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(b.height, 30);
    EXPECT_EQ(b.width, 40);
}

TEST(PanelButton, OnlyTheInsideOfTheFaceCounts) {
    const PanelButton b = make_button(3, 588, 20, 30, 40, "zoomo");
    struct Case { int x, y, inside; };
    // The face runs from (588, 20) to (628, 50) with both edges drawn, but a hit has to be
    // strictly between them: x 589 to 627, y 21 to 49.
    const Case cases[] = {
        {589, 21, 1}, {627, 49, 1}, {600, 30, 1},   // one pixel inside every corner, and the middle
        {588, 30, 0}, {628, 30, 0}, {600, 20, 0},   // the edge columns and rows
        {600, 50, 0}, {587, 30, 0}, {600, 51, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(button_contains(c.x, c.y, b), c.inside) << c.x << "," << c.y;
}

TEST_F(PanelFixture, PlainButtonIsAFilledFaceWithARaisedBevel) {
    set_colour(display, 5);
    const PanelButton b = make_button(6, 588, 370, 10, 10, "");
    draw_panel_button(display, archive, b);
    EXPECT_EQ(get_colour(display), 5) << "the caller's colour comes back";
    for (auto [x, y] : {std::pair{589, 371}, {597, 379}, {593, 375}}) EXPECT_EQ(at(x, y), 6) << x << "," << y;
    // A bevel of 1 is the face's own edge lines: light above and left, dark below and right.
    EXPECT_EQ(at(593, 369), 0) << "nothing above the face";
    // Width and height are distances, not pixel counts: a button 10 wide at x 588 has its right
    // edge line at x 598.
    EXPECT_EQ(at(592, 370), 7);
    EXPECT_EQ(at(588, 375), 7);
    EXPECT_EQ(at(593, 380), 8);
    EXPECT_EQ(at(598, 375), 8);
}

TEST_F(PanelFixture, PictureButtonTakesItsFaceFromTheArchive) {
    TempDir dir;
    Bytes res;
    // A 4 x 2 picture in colour 9, and a longer name that must not be mistaken for it.
    ASSERT_TRUE(append_resource_entry(res, "infox", image_block_from_pixels(4, 2, Bytes(8, 12))));
    // The longer name comes first in the archive, so a search that compared just the first four
    // letters would return the colour 12 picture.
    ASSERT_TRUE(append_resource_entry(res, "info", image_block_from_pixels(4, 2, Bytes(8, 9))));
    const auto path = dir.write("zelk.res", std::string(res.begin(), res.end()));
    ASSERT_EQ(open_resource_archive(archive, path), 0);

    draw_panel_button(display, archive, make_button(5, 100, 100, 30, 40, "info"));
    EXPECT_EQ(at(100, 100), 7) << "the bevel's first line runs over the picture's edge";
    EXPECT_EQ(at(101, 101), 9);
    EXPECT_EQ(at(103, 101), 9);
    EXPECT_EQ(at(104, 101), 0) << "the picture's own size decides what it covers";
    // Here the bevel is 3 wide and grows outwards from the edge: x 100, 99, 98 on the left and
    // 140, 141, 142 on the right.
    EXPECT_EQ(at(98, 110), 7) << "three lines of light bevel on the left";
    EXPECT_EQ(at(142, 110), 8) << "and of dark bevel on the right";
}

TEST_F(PanelFixture, PressSinksAndRaisesTheBevelAndLeavesTheFace) {
    const ScreenRect area{1, 1, 574, 430};
    set_viewport(display, area.x1, area.y1, area.x2, area.y2);
    PanelButton b = make_button(4, 588, 385, 10, 10, "");
    // The button starts at x 588, right of the area that ends at 574, so drawing it needs the
    // whole screen as viewport.
    set_viewport(display, 0, 0, 639, 479);
    draw_panel_button(display, archive, b);
    set_viewport(display, area.x1, area.y1, area.x2, area.y2);
    set_colour(display, 11);

    // The press depends on the stored state: from 0 it sinks the bevel and returns 1, from 1 it
    // raises it and returns 0.
    b.state = std::int16_t(press_button(display, b, area, 0));
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(at(592, 385), 8) << "sunken: dark above";
    EXPECT_EQ(at(593, 395), 7) << "and light below";
    EXPECT_EQ(at(593, 390), 4) << "the face is not touched";
    EXPECT_EQ(get_colour(display), 11);
    EXPECT_EQ(display.vp_x1, 1) << "the viewport is set back";
    EXPECT_EQ(display.vp_x2, 574);

    b.state = std::int16_t(press_button(display, b, area, 0));
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(at(592, 385), 7);
    EXPECT_EQ(at(593, 395), 8);
}

TEST_F(PanelFixture, FocusRectangleComesAndGoesWithTwoPresses) {
    const ScreenRect area{1, 1, 574, 430};
    PanelButton b = make_button(2, 588, 220, 30, 40, "");
    draw_panel_button(display, archive, b);
    // This block takes in the button, its bevel of 3 and a margin, so stray dots next to the
    // button would show as well.
    std::vector<int> before;
    for (int y = 215; y < 255; ++y)
        for (int x = 583; x < 634; ++x) before.push_back(at(x, y));

    b.state = std::int16_t(press_button(display, b, area, 1));
    // The dotted rectangle runs from (x + w/12, y + h/10) = (591, 223) to (625, 247), mask CCCC.
    EXPECT_NE(at(591, 223), 2) << "first dot of the focus rectangle";
    // CCCC is 1100 repeated: 591 and 592 are drawn, 593 and 594 are left as they were.
    EXPECT_EQ(at(593, 223), 2) << "the mask's gap";
    EXPECT_EQ(display.write_mode, WriteMode::Replace);
    EXPECT_EQ(display.line_style, 0xFFFF);

    b.state = std::int16_t(press_button(display, b, area, 1));
    EXPECT_EQ(b.state, 0);
    std::vector<int> after;
    for (int y = 215; y < 255; ++y)
        for (int x = 583; x < 634; ++x) after.push_back(at(x, y));
    EXPECT_EQ(after, before) << "two presses leave the button as it was drawn";
}

TEST_F(PanelFixture, FrameStylesEngraveTheirLineAtTheirInset) {
    struct Case { int style, colour, inset, left_top, right_bottom; };
    const Case cases[] = {
        {1, 2, 10, 8, 7}, {2, 1, 5, 8, 7}, {3, 3, 10, 7, 8}, {4, 5, 5, 7, 8},
        {1, 7, 10, 8, 15},   // a grey face gets white as its light colour
        {3, 8, 10, 7, 1},    // a dark grey face gets blue as its dark colour
        {0, 6, 0, 6, 6},     // no style: a plain rectangle
    };
    for (const Case& c : cases) {
        Display d;
        ASSERT_TRUE(enter_graphics_mode(d));
        set_colour(d, 13);
        draw_frame(d, 100, 100, 300, 200, c.style, c.colour);
        EXPECT_EQ(get_colour(d), 13) << "style " << c.style;
        const int i = c.inset;
        EXPECT_EQ(screen_pixel(d, 150, 100 + i), c.left_top) << "top line, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 100 + i, 150), c.left_top) << "left line, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 300 - i, 150), c.right_bottom) << "right line, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 150, 200 - i), c.right_bottom) << "bottom line, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 150, 150), c.colour) << "face, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 100, 100), c.colour) << "corner, style " << c.style;
        EXPECT_EQ(screen_pixel(d, 99, 100), 0) << "nothing outside, style " << c.style;
    }
}

}  // namespace
}  // namespace zelk
