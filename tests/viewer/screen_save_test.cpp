#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/display.h"
#include "viewer/screen_save.h"

namespace zelk {
namespace {

// Every pixel a colour of its own position, so a byte saved or put back in the wrong place,
// plane or line shows.
void paint_pattern(Display& d) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            set_colour(d, (x * 7 + y * 3 + x / 8) % 16);
            set_pixel(d, x, y);
        }
}

using Planes = decltype(Display::planes);

// The first pixel where two sets of planes differ, or "none": keeps failures readable.
std::string first_difference(const Planes& a, const Planes& b) {
    Display da, db;
    da.planes = a;
    db.planes = b;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (screen_pixel(da, x, y) != screen_pixel(db, x, y))
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(screen_pixel(da, x, y)) +
                       " vs " + std::to_string(screen_pixel(db, x, y));
    return "none";
}

TEST(ScreenSave, SizeFollowsTheBandRule) {
    struct Case { int x1, y1, x2, y2; std::uint32_t size; };
    const Case cases[] = {
        {125, 140, 425, 340, 31516},  // the information window: 39 bytes, 202 lines
        {100, 100, 500, 340, 49372},  // the layer window: 51 bytes, 242 lines
        {0, 0, 8, 0, 4 + 4 * 1 * 2},  // x2 on a byte edge ends the band there
        {0, 0, 7, 0, 4 + 4 * 1 * 2},
        {1, 0, 9, 0, 4 + 4 * 2 * 2},  // x2 one past a byte edge takes the next byte
        {9, 5, 1, 0, 4 + 4 * 2 * 7},  // corners in any order
        {0, 0, 639, 479, 4 + 4 * 80 * 481},  // more than 16 bits can count
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen_save_size(c.x1, c.y1, c.x2, c.y2), c.size) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

TEST(ScreenSave, BandOfAByteEdgeX2IsOneBytePerPlaneAndLine) {
    Display d;
    ASSERT_TRUE(enter_graphics_mode(d));
    // Row 0, columns 0 to 8; column 8 lies beyond the band.
    const int row0[9] = {1, 2, 4, 8, 15, 0, 3, 5, 15};
    for (int x = 0; x < 9; ++x) {
        set_colour(d, row0[x]);
        set_pixel(d, x, 0);
    }
    set_colour(d, 6);  // row 1, the band's extra line: columns 0 and 7
    set_pixel(d, 0, 1);
    set_pixel(d, 7, 1);
    set_colour(d, 9);
    set_pixel(d, 3, 2);  // below the band

    std::vector<std::uint8_t> buf(screen_save_size(0, 0, 8, 0));
    ASSERT_EQ(buf.size(), 12u);
    save_screen_rect(d, 0, 0, 8, 0, buf.data());
    const std::vector<std::uint8_t> expected = {
        7, 0, 0, 0,                // width 8 - 1, height y2 - y1 = 0
        0x8B, 0x4A, 0x29, 0x18,    // line 0, planes 0 to 3
        0x00, 0x81, 0x81, 0x00,    // line 1: colour 6 is planes 1 and 2
    };
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(d.read_map, 0) << "plane 0 is read again afterwards";
}

TEST(ScreenSave, SaveDrawRestoreGivesTheSamePlanes) {
    struct Case { int x1, y1, x2, y2; };
    // The band covers the frame drawn one pixel right only while x2 is not at the end (7) or
    // the start (0) of a byte; both windows' x2 (425, 500) are well inside theirs.
    const Case cases[] = {{125, 140, 425, 340}, {100, 100, 500, 340}, {3, 0, 17, 5}, {600, 470, 638, 478}};
    for (const Case& c : cases) {
        Display d;
        ASSERT_TRUE(enter_graphics_mode(d));
        paint_pattern(d);
        const auto before = d.planes;
        std::vector<std::uint8_t> buf(screen_save_size(c.x1, c.y1, c.x2, c.y2));
        save_screen_rect(d, c.x1, c.y1, c.x2, c.y2, buf.data());
        // A window drawn one pixel right of and below the corners, as relative drawing puts it.
        set_viewport(d, 1, 1, 639, 479);
        set_colour(d, 3);
        draw_rectangle(d, true, c.x1, c.y1, c.x2, c.y2);
        set_viewport(d, 0, 0, 639, 479);
        ASSERT_NE(first_difference(d.planes, before), "none");
        restore_screen_rect(d, c.x1, c.y1, buf.data(), buf.size());
        EXPECT_EQ(first_difference(d.planes, before), "none") << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(d.map_mask, 0x0F) << "all planes are written again afterwards";
    }
}

TEST(ScreenSave, RestoreReadsOnlyItsBufferAndWritesOnlyTheScreen) {
    Display d;
    ASSERT_TRUE(enter_graphics_mode(d));
    paint_pattern(d);
    const auto before = d.planes;
    // The band's extra line lies below the screen: it is saved as 0 and not written back.
    std::vector<std::uint8_t> buf(screen_save_size(8, 478, 23, 479));
    save_screen_rect(d, 8, 478, 23, 479, buf.data());
    ASSERT_EQ(buf.size(), 4u + 4 * 2 * 3);
    for (std::size_t i = 4 + 2 * 4 * 2; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0) << i;

    set_colour(d, 0);
    draw_rectangle(d, true, 0, 470, 639, 479);
    // A buffer cut after its first line puts back that line and nothing more.
    restore_screen_rect(d, 8, 478, buf.data(), 4 + 4 * 2);
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        Display ref;
        ref.planes = before;
        const int expected_478 = (x >= 8 && x < 24) ? screen_pixel(ref, x, 478) : 0;
        EXPECT_EQ(screen_pixel(d, x, 478), expected_478) << x;
        EXPECT_EQ(screen_pixel(d, x, 479), 0) << x;
    }
    restore_screen_rect(d, 8, 478, buf.data(), 3);  // not even a header: nothing happens
    EXPECT_EQ(d.map_mask, 0x0F);
}

}  // namespace
}  // namespace zelk
