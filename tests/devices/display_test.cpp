// Pixel tests of the software display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "devices/display.h"
#include "devices/screen_font_data.inc"

namespace zelk {
namespace {

// Screen rows as strings of hex digits, one per pixel, for readable expectations.
std::string row_string(const Display& d, int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += "0123456789ABCDEF"[screen_pixel(d, x, y)];
    return s;
}

int count_colour(const Display& d, int colour, int x1 = 0, int y1 = 0, int x2 = SCREEN_WIDTH - 1,
                 int y2 = SCREEN_HEIGHT - 1) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += screen_pixel(d, x, y) == colour;
    return n;
}

// A busy background, so that XOR and replace differ everywhere.
void scribble(Display& d) {
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < PLANE_SIZE; ++i) d.planes[p][i] = static_cast<std::uint8_t>((i * 37 + p * 91) ^ (i >> 5));
}

TEST(DisplayLine, StyleMaskIsAppliedPixelByPixelTopBitFirst) {
    struct Case {
        std::uint16_t mask;
        int x1, y1, x2, y2;  // relative to a viewport at (0,0)
        int row;             // screen row read back
        int from, to;        // columns read back
        const char* expected;
    };
    const Case cases[] = {
        {0xFFFF, 0, 0, 19, 0, 0, 0, 19, "FFFFFFFFFFFFFFFFFFFF"},
        {0xF0F0, 0, 0, 19, 0, 0, 0, 19, "FFFF0000FFFF0000FFFF"},
        {0xCCCC, 0, 0, 19, 0, 0, 0, 19, "FF00FF00FF00FF00FF00"},
        {0x8000, 0, 0, 19, 0, 0, 0, 19, "F000000000000000F000"},
        // Drawn right to left, the pattern starts at the right-hand end.
        {0xF000, 17, 0, 0, 0, 0, 0, 17, "FF000000000000FFFF"},
        {0xF000, 0, 0, 17, 0, 0, 0, 17, "FFFF000000000000FF"},
        // A clipped start keeps the phase of the true start: pixels -4..-1 used up 0xF.
        {0xF000, -4, 0, 15, 0, 0, 0, 15, "000000000000FFFF"},
    };
    for (const Case& c : cases) {
        Display d;
        set_line_style(d, c.mask);
        move_to(d, c.x1, c.y1);
        line_to(d, c.x2, c.y2);
        EXPECT_EQ(row_string(d, c.row, c.from, c.to), c.expected) << std::hex << c.mask;
    }
    // Along a steep line the pattern counts pixels of the major axis.
    Display d;
    set_line_style(d, 0xAAAA);
    move_to(d, 5, 0);
    line_to(d, 7, 7);
    std::string column;
    for (int y = 0; y <= 7; ++y) column += (count_colour(d, 15, 0, y, 20, y) == 1) ? '1' : '0';
    EXPECT_EQ(column, "10101010");
}

TEST(DisplayLine, EndpointsAndCurrentPosition) {
    Display d;
    set_colour(d, 9);
    move_to(d, 10, 10);
    line_to(d, 20, 15);
    EXPECT_EQ(screen_pixel(d, 10, 10), 9);
    EXPECT_EQ(screen_pixel(d, 20, 15), 9);
    EXPECT_EQ(count_colour(d, 9), 11);  // one pixel per column of the major axis
    int x, y;
    current_position(d, x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 15);
}

// A run of bits sets the same pixels, with the same work, as one set_pixel per set bit: in
// every direction, across the viewport's edges, with bits above the width ignored; also in
// the screen's last bytes, where a run's bytes reach the end of the planes.
TEST(DisplayPixelRun, SetsWhatSetPixelWouldForEachSetBit) {
    struct Case {
        int x, y, sx, sy;
        std::uint32_t bits;
        int width;
    };
    const Case cases[] = {
        {5, 5, 1, 0, 0xA5u, 8},       {-3, 5, 1, 0, 0xFFu, 8},     {26, 7, 1, 0, 0xFFFFFFFFu, 32},
        {3, 0, 1, 0, 0x1234u, 13},    {20, 9, -1, 0, 0xB1u, 8},    {2, 9, -1, 0, 0xFFF0Fu, 20},
        {28, 3, -1, 0, 0x80000001u, 32}, {10, -2, 0, 1, 0x3Du, 6}, {10, 12, 0, -1, 0xF5u, 8},
        {0, 0, 1, 1, 0xFFu, 8},       {5, 5, 1, 0, 0xF00u, 8},      {5, 5, 1, 0, 0x5u, 0},
        {5, 11, 1, 0, 0xFFu, 8},      {5, -1, -1, 0, 0xFFu, 8},
    };
    // Left and top corners of a viewport of 30x11 pixels: within the screen, and at its end.
    const int corners[][2] = {{100, 100}, {610, 469}};
    for (const auto& at : corners)
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " step " << c.sx << "," << c.sy << " bits "
                                        << std::hex << c.bits << std::dec << " width " << c.width << " viewport at "
                                        << at[0] << "," << at[1]);
        Display run, single;
        for (Display* d : {&run, &single}) {
            set_viewport(*d, at[0], at[1], at[0] + 29, at[1] + 10);
            set_colour(*d, 13);
        }
        set_pixel_run(run, c.x, c.y, c.sx, c.sy, c.bits, c.width);
        for (int i = 0; i < c.width && i < 32; ++i)
            if ((c.bits >> (c.width - 1 - i)) & 1u) set_pixel(single, c.x + i * c.sx, c.y + i * c.sy);
        EXPECT_EQ(run.planes, single.planes);
        EXPECT_EQ(run.work, single.work);
    }
}

// A chain of world points draws what a move and a line to each point draw: the same pixels,
// work and current position, for chains inside the viewport, across its edges, from far out,
// through a point that is no number, and in a dashed style.
TEST(DisplayChain, DrawsAsMovesAndLinesPointByPoint) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> xy;
        std::uint16_t style;
    };
    const Case cases[] = {
        {"inside", {1, 1, 5, 2, 3.3, 4.7, 1, 1}, 0xFFFF},
        {"across the edges", {-2, 3, 12, 4, 5, -6, 5.5, 15}, 0xFFFF},
        {"dashed", {0.2, 0.3, 9.7, 6.1, 0.5, 7.2}, 0xF00F},
        {"far out", {1e30, 2, 5, 5, -1e300, -1e300, 3, 3}, 0xF18F},
        {"through no number", {1, 1, nan, 4, 6, 6, 8, inf}, 0xFFFF},
        {"one point", {4, 4}, 0xFFFF},
    };
    for (const Case& c : cases) {
        Display chained, single;
        for (Display* d : {&chained, &single}) {
            set_viewport(*d, 20, 30, 219, 179);
            set_world_window(*d, 0, 0, 10, 7.5);
            set_colour(*d, 12);
            set_line_style(*d, c.style);
        }
        const int n = int(c.xy.size() / 2);
        chain_w(chained, c.xy.data(), n);
        move_to_w(single, c.xy[0], c.xy[1]);
        for (int k = 1; k < n; ++k) line_to_w(single, c.xy[2 * k], c.xy[2 * k + 1]);
        EXPECT_EQ(chained.planes, single.planes) << c.name;
        EXPECT_EQ(chained.work, single.work) << c.name;
        double cx, cy, sx, sy;
        current_position_w(chained, cx, cy);
        current_position_w(single, sx, sy);
        EXPECT_TRUE((cx == sx || (std::isnan(cx) && std::isnan(sx))) && (cy == sy || (std::isnan(cy) && std::isnan(sy))))
            << c.name;
        int pcx, pcy, psx, psy;
        current_position(chained, pcx, pcy);
        current_position(single, psx, psy);
        EXPECT_EQ(pcx, psx) << c.name;
        EXPECT_EQ(pcy, psy) << c.name;
        // A line after the chain starts where the chain ended.
        line_to_w(chained, 2, 6);
        line_to_w(single, 2, 6);
        EXPECT_EQ(chained.planes, single.planes) << c.name << ", then a line";
    }
}

// A chain of a few pixels is drawn through a bit picture of its box: it must still set what
// a move and a line to each point set. One world unit is one pixel here (y upwards from the
// viewport's bottom), so each case sits where that picture has an edge: a box of 64 columns
// from a byte's first pixel and of 64 rows, or one more; ends rounding onto the viewport's
// edges, or halfway between pixels; the screen's last bytes; more points than the picture
// takes; dashes starting afresh at each segment, also on segments of one or two pixels; a
// picture already on the screen under the chain, and a chain in XOR mode.
TEST(DisplayChain, SmallChainsDrawAsMovesAndLines) {
    struct Case {
        const char* name;
        int vp_x1, vp_y1;  // a viewport of 80x80 pixels
        std::vector<double> xy;
        std::uint16_t style = 0xFFFF;
        WriteMode mode = WriteMode::Replace;
    };
    std::vector<double> many;
    for (int k = 0; k < 40; ++k) many.insert(many.end(), {10.0 + k % 7, 20.0 + k % 5});
    const Case cases[] = {
        {"a circle of a pixel", 16, 8, {5, 5, 5.2, 5.4, 4.9, 5.6, 4.6, 5.1, 5, 5}},
        {"64 columns from a byte's start", 16, 8, {0, 3, 63, 9, 30, 40, 0, 3}},
        {"65 columns", 16, 8, {0, 3, 64, 9, 30, 40, 0, 3}},
        {"from within a byte", 21, 8, {0, 3, 58, 9, 30, 40, 0, 3}},
        {"64 rows", 16, 8, {5, 0, 9, 63, 2, 30, 5, 0}},
        {"65 rows", 16, 8, {5, 0, 9, 64, 2, 30, 5, 0}},
        {"rounding onto the edges", 16, 8, {-0.49, -0.49, 79.49, 20, 40, 79.49, -0.49, -0.49}},
        {"just beyond an edge", 16, 8, {-0.5, 3, 20, 20, 10, 3, -0.5, 3}},
        {"halves", 16, 8, {2.5, 3.5, 10.5, 3.5, 6.5, 12.5, 2.5, 3.5}},
        {"the screen's last bytes", 560, 400, {70, 0, 79, 3, 79, 0, 75, 1, 70, 0}},
        {"more points than the picture takes", 16, 8, many},
        {"dashed", 16, 8, {3, 3, 40, 5, 20, 30, 3, 6, 3, 3}, 0xE4C3},
        {"steps of a pixel, every other dash", 16, 8, {5, 5, 6, 5, 6, 6, 6, 6, 5, 7, 5, 5}, 0xA5A5},
        {"steps of a pixel, the other dashes", 16, 8, {5, 5, 6, 5, 6, 6, 6, 6, 5, 7, 5, 5}, 0x5A5A},
        {"in XOR mode", 16, 8, {3, 3, 40, 5, 20, 30, 3, 3}, 0xFFFF, WriteMode::Xor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display chained, single;
        for (Display* d : {&chained, &single}) {
            set_viewport(*d, c.vp_x1, c.vp_y1, c.vp_x1 + 79, c.vp_y1 + 79);
            set_world_window(*d, 0, 0, 79, 79);
            // Something on the screen already, partly under the chain.
            set_colour(*d, 5);
            draw_rectangle(*d, true, 2, 50, 70, 79);
            set_colour(*d, 10);
            set_line_style(*d, c.style);
            set_write_mode(*d, c.mode);
        }
        const int n = int(c.xy.size() / 2);
        chain_w(chained, c.xy.data(), n);
        move_to_w(single, c.xy[0], c.xy[1]);
        for (int k = 1; k < n; ++k) line_to_w(single, c.xy[2 * k], c.xy[2 * k + 1]);
        EXPECT_EQ(chained.planes, single.planes);
        EXPECT_EQ(chained.work, single.work);
        EXPECT_GT(count_colour(chained, 10) + count_colour(chained, 15), 0);  // something was drawn
        int cx, cy, sx, sy;  // the current pixel, as a line in pixels goes on from it
        current_position(chained, cx, cy);
        current_position(single, sx, sy);
        EXPECT_EQ(cx, sx);
        EXPECT_EQ(cy, sy);
    }
}

// Rows of bits set in one call draw what one run per row draws, upright and upside down,
// clipped at every edge.
TEST(DisplayPixelRun, RowsSetWhatOneRunPerRowSets) {
    const std::uint32_t glyph[] = {0x81u, 0xFFu, 0x0u, 0x3Cu, 0x1F00u, 0x42u};
    struct Case {
        int x, y, c, width;
    };
    const Case cases[] = {{5, 2, 1, 8}, {-4, 7, 1, 8}, {25, -2, 1, 8}, {10, 8, -1, 8},
                          {2, 3, -1, 8}, {31, 12, -1, 13}, {12, 5, 1, 32}, {12, 5, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " c " << c.c << " width " << c.width);
        Display rows, runs;
        for (Display* d : {&rows, &runs}) {
            set_viewport(*d, 100, 100, 129, 110);
            set_colour(*d, 11);
        }
        set_pixel_rows(rows, c.x, c.y, c.c, glyph, 6, c.width);
        for (int i = 0; i < 6; ++i) set_pixel_run(runs, c.x, c.y + i * c.c, c.c, 0, glyph[i], c.width);
        EXPECT_EQ(rows.planes, runs.planes);
        EXPECT_EQ(rows.work, runs.work);
    }
}

TEST(DisplayXor, DrawingTwiceRestoresThePicture) {
    struct Shape {
        const char* name;
        void (*draw)(Display&);
    };
    const Shape shapes[] = {
        {"line", [](Display& d) { move_to(d, 3, 400); line_to(d, 600, 7); }},
        {"masked line", [](Display& d) { set_line_style(d, 0xF0F0); move_to(d, 0, 0); line_to(d, 639, 479); }},
        {"rectangle", [](Display& d) { draw_rectangle(d, false, 50, 60, 300, 200); }},
        {"thin rectangle", [](Display& d) { draw_rectangle(d, false, 50, 60, 51, 200); }},
        {"point rectangle", [](Display& d) { draw_rectangle(d, false, 9, 9, 9, 9); }},
        {"filled rectangle", [](Display& d) { draw_rectangle(d, true, 7, 5, 333, 71); }},
        {"ellipse", [](Display& d) { draw_ellipse(d, false, 100, 100, 300, 180); }},
        {"filled ellipse", [](Display& d) { draw_ellipse(d, true, 100, 100, 301, 181); }},
        {"clipped rectangle", [](Display& d) { draw_rectangle(d, false, -50, 60, 300, 500); }},
    };
    for (const Shape& s : shapes) {
        Display d;
        scribble(d);
        set_viewport(d, 0, 0, 639, 479);
        const auto before = d.planes;
        set_colour(d, 13);
        set_write_mode(d, WriteMode::Xor);
        s.draw(d);
        EXPECT_NE(d.planes, before) << s.name << " drew nothing";
        s.draw(d);
        EXPECT_EQ(d.planes, before) << s.name;
    }
}

TEST(DisplayViewport, IsTheOriginAndClipsEveryOperation) {
    Display d;
    set_viewport(d, 100, 200, 199, 249);
    set_colour(d, 4);
    set_pixel(d, 0, 0);
    EXPECT_EQ(screen_pixel(d, 100, 200), 4);
    EXPECT_EQ(get_pixel(d, 0, 0), 4);
    set_pixel(d, -1, 0);
    set_pixel(d, 100, 0);
    EXPECT_EQ(count_colour(d, 4), 1);

    // Everything drawn across the viewport stays inside it.
    set_colour(d, 15);
    move_to(d, -1000, -1000);
    line_to(d, 1000, 1000);
    move_to(d, -5, 25);
    line_to(d, 5000, 25);
    draw_rectangle(d, true, 90, 40, 300, 300);
    draw_ellipse(d, false, -30, -30, 130, 80);
    const int inside = count_colour(d, 15, 100, 200, 199, 249);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(count_colour(d, 15), inside);
    // The horizontal line covers the viewport's width exactly.
    EXPECT_EQ(row_string(d, 225, 99, 200), "0" + std::string(100, 'F') + "0");

    clear_viewport(d);
    EXPECT_EQ(count_colour(d, 0), SCREEN_WIDTH * SCREEN_HEIGHT);
}

TEST(DisplayWorld, MapsTheWindowOntoTheViewportWithYUpwards) {
    Display d;
    set_viewport(d, 1, 1, 574, 430);  // 573 x 429 pixels between the edges
    set_world_window(d, -10.0, 0.0, 563.0, 429.0);
    struct Case {
        double wx, wy;
        int px, py;
    };
    const Case cases[] = {
        {-10.0, 429.0, 0, 0},      // x_min at the left edge, y_max at the top
        {563.0, 0.0, 573, 429},    // x_max at the right edge, y_min at the bottom
        {0.0, 229.0, 10, 200},
        {0.4, 229.4, 10, 200},     // rounded to the nearest pixel
        {0.6, 228.4, 11, 201},
    };
    for (const Case& c : cases) {
        int px, py;
        world_to_pixel(d, c.wx, c.wy, px, py);
        EXPECT_EQ(px, c.px) << c.wx;
        EXPECT_EQ(py, c.py) << c.wy;
        double wx, wy;
        pixel_to_world(d, c.px, c.py, wx, wy);
        int bx, by;
        world_to_pixel(d, wx, wy, bx, by);
        EXPECT_EQ(bx, c.px);
        EXPECT_EQ(by, c.py);
    }
    // World drawing lands where the mapping says.
    set_colour(d, 2);
    set_pixel_w(d, 0.0, 229.0);
    EXPECT_EQ(screen_pixel(d, 11, 201), 2);
    move_to_w(d, -10.0, 429.0);
    line_to_w(d, 563.0, 429.0);
    EXPECT_EQ(count_colour(d, 2, 0, 1, 639, 1), 574);
    double cx, cy;
    current_position_w(d, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 563.0);
    EXPECT_DOUBLE_EQ(cy, 429.0);

    // A window of no size (degenerate limits) maps every point to the viewport's middle
    // instead of dividing by zero.
    set_world_window(d, 5.0, 5.0, 5.0, 5.0);
    int px, py;
    world_to_pixel(d, 123.0, -7.0, px, py);
    EXPECT_EQ(px, 287);  // 573 / 2, rounded
    EXPECT_EQ(py, 215);
    double wx, wy;
    pixel_to_world(d, 40, 40, wx, wy);
    EXPECT_DOUBLE_EQ(wx, 5.0);
    EXPECT_DOUBLE_EQ(wy, 5.0);
}

TEST(DisplayWorld, HugeInfiniteAndNanCoordinatesNeitherHangNorEscape) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double x1, y1, x2, y2;
        bool draws;
    };
    const Case cases[] = {
        {-1e300, 50.0, 1e300, 50.0, true},
        {-1e308, -1e308, 1e308, 1e308, true},
        {50.0, 50.0, 3e38, 50.0, true},
        {-inf, 50.0, 50.0, 50.0, true},  // a ray from (50, 50) to the left
        {-inf, 50.0, inf, 50.0, false},  // no finite end to start from
        {50.0, 50.0, inf, inf, false},   // no one direction
        {nan, 50.0, 60.0, 50.0, false},
        {50.0, nan, 60.0, 70.0, false},
        {1e200, 1e200, 2e200, 2e200, false},
    };
    for (const Case& c : cases) {
        Display d;
        set_viewport(d, 10, 10, 109, 109);
        set_world_window(d, 0.0, 0.0, 99.0, 99.0);
        set_colour(d, 7);
        move_to_w(d, c.x1, c.y1);
        line_to_w(d, c.x2, c.y2);
        const int inside = count_colour(d, 7, 10, 10, 109, 109);
        EXPECT_EQ(count_colour(d, 7), inside) << c.x1 << "," << c.x2;
        EXPECT_EQ(inside > 0, c.draws) << c.x1 << "," << c.x2;
    }
    // Pixels, rectangles and fills at points that are not numbers draw nothing.
    Display d;
    set_world_window(d, 0.0, 0.0, 99.0, 99.0);
    set_pixel_w(d, nan, 5.0);
    set_pixel_w(d, 5.0, inf);
    fill_rectangle_w(d, nan, 0.0, 50.0, 50.0);
    flood_fill_w(d, nan, 5.0, 7);
    flood_fill_w(d, 5.0, -inf, 7);
    EXPECT_EQ(count_colour(d, 0), SCREEN_WIDTH * SCREEN_HEIGHT);
    // A rectangle from minus to plus infinity covers the viewport, and no more.
    set_viewport(d, 10, 10, 19, 19);
    fill_rectangle_w(d, -inf, -inf, inf, inf);
    EXPECT_EQ(count_colour(d, 15), 100);
}

// Two displays drawn with one world line each; the full screen is the viewport.
struct LinePair {
    Display a, b;
    explicit LinePair(double x_min = -100.0, double y_min = -100.0, double x_max = 100.0, double y_max = 100.0) {
        for (Display* d : {&a, &b}) {
            set_world_window(*d, x_min, y_min, x_max, y_max);
            set_colour(*d, 14);
        }
    }
    static void line(Display& d, double x1, double y1, double x2, double y2) {
        move_to_w(d, x1, y1);
        line_to_w(d, x2, y2);
    }
    bool same() const { return a.planes == b.planes; }
};

TEST(DisplayWorld, HugeLinesThroughTheScreenLightTheSamePixelsAsNearOnes) {
    // A line between far symmetric points runs through the window's centre, so it crosses
    // the viewport exactly as the same line between points just beyond the window does.
    struct Direction {
        double dx, dy;  // the far end is scale * (dx, dy), the near one 1000 * (dx, dy)
        const char* name;
    };
    const Direction directions[] = {
        {1, 1, "diagonal"}, {1, -1, "other diagonal"}, {1, 0, "level"},
        {0, 1, "upright"},  {1, 0.25, "shallow"},      {-0.5, 1, "steep"},
    };
    const double scales[] = {1e15, 1e30, 1e38, 3.4e38, 1e300};
    for (const double scale : scales) {
        for (const Direction& dir : directions) {
            LinePair p;
            LinePair::line(p.a, -1000 * dir.dx, -1000 * dir.dy, 1000 * dir.dx, 1000 * dir.dy);
            LinePair::line(p.b, -scale * dir.dx, -scale * dir.dy, scale * dir.dx, scale * dir.dy);
            EXPECT_GE(count_colour(p.a, 14), 300) << dir.name;
            EXPECT_TRUE(p.same()) << dir.name << " at " << scale << ": " << count_colour(p.b, 14)
                                  << " pixels instead of " << count_colour(p.a, 14);
        }
    }
    // The diagonal of the window is the viewport's, corner to corner, one pixel per column;
    // here in single-precision coordinates widened, as the renderer hands them over.
    Display d;
    set_world_window(d, -100, -100, 100, 100);
    set_colour(d, 14);
    LinePair::line(d, double(-3.4e38f), double(-3.4e38f), double(3.4e38f), double(3.4e38f));
    EXPECT_EQ(count_colour(d, 14), SCREEN_WIDTH);
    EXPECT_EQ(screen_pixel(d, 0, SCREEN_HEIGHT - 1), 14);
    EXPECT_EQ(screen_pixel(d, SCREEN_WIDTH - 1, 0), 14);
}

TEST(DisplayWorld, ALineStartsWhereTheCurrentPointLiesUnderTheWindowNowInForce) {
    // The start of a world line is mapped when it is moved to; a window changed in between
    // must map it again.
    LinePair q(0, 0, 100, 100);
    set_world_window(q.a, 0, 0, 50, 50);
    LinePair::line(q.a, 10, 10, 40, 20);
    move_to_w(q.b, 10, 10);
    set_world_window(q.b, 0, 0, 50, 50);
    line_to_w(q.b, 40, 20);
    EXPECT_GT(count_colour(q.a, 14), 100);
    EXPECT_TRUE(q.same());
}

TEST(DisplayWorld, OneFarEndKeepsTheLineAndTheStylePhase) {
    struct Case {
        double far_x, near_x;  // the same line, from far_x or from near_x, to x = 100
        std::uint16_t style;
    };
    const Case cases[] = {
        {-2e6 - 5, -5, 0xF00F},     // the phase counts the pixels skipped off screen
        {-3e9 - 11, -11, 0xF18F},   // 3e9 is a multiple of 16, as 2e6 is
        {-1e15, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        // One world unit per pixel.
        LinePair p(0.0, 0.0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        set_line_style(p.a, c.style);
        set_line_style(p.b, c.style);
        LinePair::line(p.a, c.near_x, 100.0, 100.0, 100.0);
        LinePair::line(p.b, c.far_x, 100.0, 100.0, 100.0);
        EXPECT_GT(count_colour(p.a, 14), 30);
        EXPECT_TRUE(p.same()) << c.far_x;
    }
}

TEST(DisplayWorld, AnInfiniteEndDrawsARayFromTheFiniteOne) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x1, y1, x2, y2;  // with an infinite coordinate
        double rx1, ry1, rx2, ry2;  // the line it stands for, to beyond the window's edge
    };
    const Case cases[] = {
        {0, 0, inf, 0, 0, 0, 100, 0},
        {0, 0, inf, 30, 0, 0, 100, 0},   // ever farther out to the right: level in the limit
        {10, 20, 5, -inf, 10, 20, 10, -100},
        {-inf, 7, 30, 40, -100, 40, 30, 40},  // the infinite end may come first
    };
    for (const Case& c : cases) {
        LinePair p;
        LinePair::line(p.a, c.rx1, c.ry1, c.rx2, c.ry2);
        LinePair::line(p.b, c.x1, c.y1, c.x2, c.y2);
        EXPECT_GT(count_colour(p.a, 14), 50);
        EXPECT_TRUE(p.same()) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(DisplayShapes, RectanglesAndEllipsesIncludeBothCorners) {
    struct Case {
        int x1, y1, x2, y2;  // any order
    };
    const Case cases[] = {{3, 4, 10, 8}, {10, 8, 3, 4}, {10, 4, 3, 8}, {5, 5, 5, 9}, {2, 7, 9, 7}, {6, 6, 6, 6},
                          {0, 0, 15, 15}, {0, 0, 16, 11}};
    for (const Case& c : cases) {
        const int l = std::min(c.x1, c.x2), r = std::max(c.x1, c.x2);
        const int t = std::min(c.y1, c.y2), b = std::max(c.y1, c.y2);
        const int w = r - l + 1, h = b - t + 1;
        for (bool filled : {false, true}) {
            Display d;
            draw_rectangle(d, filled, c.x1, c.y1, c.x2, c.y2);
            const int expected = filled || w <= 2 || h <= 2 ? w * h : 2 * w + 2 * (h - 2);
            EXPECT_EQ(count_colour(d, 15), expected) << l << "," << t << " " << filled;
            EXPECT_EQ(screen_pixel(d, l, t), 15);
            EXPECT_EQ(screen_pixel(d, r, b), 15);

            Display e;
            draw_ellipse(e, filled, c.x1, c.y1, c.x2, c.y2);
            // Touches all four sides of the box and nothing outside it.
            EXPECT_GT(count_colour(e, 15, l, t, l, b), 0);
            EXPECT_GT(count_colour(e, 15, r, t, r, b), 0);
            EXPECT_GT(count_colour(e, 15, l, t, r, t), 0);
            EXPECT_GT(count_colour(e, 15, l, b, r, b), 0);
            EXPECT_EQ(count_colour(e, 15), count_colour(e, 15, l, t, r, b));
            // Symmetric about both axes of the box.
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= r; ++x) {
                    ASSERT_EQ(screen_pixel(e, x, y), screen_pixel(e, l + r - x, y)) << x << "," << y;
                    ASSERT_EQ(screen_pixel(e, x, y), screen_pixel(e, x, t + b - y)) << x << "," << y;
                }
        }
    }
    // The outline is closed: filling its inside does not leak out.
    Display d;
    draw_ellipse(d, false, 100, 100, 220, 160);
    const int outline = count_colour(d, 15);
    set_colour(d, 3);
    flood_fill(d, 160, 130, 15);
    EXPECT_EQ(count_colour(d, 3, 0, 0, 99, 479), 0);
    EXPECT_EQ(count_colour(d, 3, 221, 0, 639, 479), 0);
    Display filled;
    draw_ellipse(filled, true, 100, 100, 220, 160);
    EXPECT_EQ(count_colour(d, 3) + outline, count_colour(filled, 15));
}

TEST(DisplayFill, FloodFillCases) {
    struct Case {
        const char* name;
        void (*prepare)(Display&);
        int seed_x, seed_y;
        int expect_painted;  // pixels of colour 5 afterwards
    };
    const Case cases[] = {
        {"closed box", [](Display& d) { draw_rectangle(d, false, 10, 10, 19, 19); }, 15, 15, 8 * 8},
        {"seed on the boundary", [](Display& d) { draw_rectangle(d, false, 10, 10, 19, 19); }, 10, 15, 0},
        {"seed outside the viewport", [](Display& d) { set_viewport(d, 0, 0, 99, 99); }, 200, 200, 0},
        {"clipped to the viewport", [](Display& d) { set_viewport(d, 0, 0, 99, 49); }, 5, 5, 100 * 50},
        // The region already holds the fill colour in places: still one pass, still ends.
        {"region holding the fill colour",
         [](Display& d) {
             draw_rectangle(d, false, 10, 10, 19, 19);
             set_colour(d, 5);
             draw_rectangle(d, false, 12, 12, 17, 17);
             set_pixel(d, 14, 14);
             set_colour(d, 15);
         },
         15, 15, 8 * 8},
        // A gap in the outline lets the fill run out into the region around it, up to the
        // next boundary pixels: here a larger box.
        {"leak through a gap",
         [](Display& d) {
             draw_rectangle(d, false, 0, 0, 39, 39);
             set_line_style(d, 0xFF00);
             draw_rectangle(d, false, 10, 10, 25, 25);
             set_line_style(d, 0xFFFF);
         },
         15, 15, -1},
    };
    for (const Case& c : cases) {
        Display d;
        c.prepare(d);
        set_colour(d, 5);
        flood_fill(d, c.seed_x, c.seed_y, 15);
        if (c.expect_painted >= 0) {
            EXPECT_EQ(count_colour(d, 5), c.expect_painted) << c.name;
        } else {
            // Everything inside the large box that is not the dashed outline is painted.
            EXPECT_EQ(count_colour(d, 5) + count_colour(d, 15, 1, 1, 38, 38), 38 * 38) << c.name;
            EXPECT_EQ(count_colour(d, 5, 40, 0, 639, 479), 0) << c.name;
        }
    }
    // The whole screen, from any pixel.
    Display d;
    set_colour(d, 6);
    flood_fill(d, 639, 479, 15);
    EXPECT_EQ(count_colour(d, 6), SCREEN_WIDTH * SCREEN_HEIGHT);
    // Filling with the boundary colour itself paints the region once and stops.
    set_colour(d, 15);
    flood_fill(d, 3, 3, 15);
    EXPECT_EQ(count_colour(d, 15), SCREEN_WIDTH * SCREEN_HEIGHT);
}

// A fill held to a box paints what flood_fill paints when the region stays within the box,
// and nothing when the region runs on beyond it (through a gap, or because the seed missed
// the outline), nor for a seed outside the box. Beyond the viewport the box is clipped like
// any fill, so a shape cut by the viewport's edge still fills its visible part.
TEST(DisplayFill, FillHeldToABox) {
    struct Case {
        const char* name;
        void (*prepare)(Display&);
        int seed_x, seed_y;
        int box[4];
        bool painted;  // as flood_fill paints; otherwise nothing
    };
    auto closed = [](Display& d) { draw_rectangle(d, false, 10, 10, 19, 19); };
    auto gap = [](Display& d) {
        draw_rectangle(d, false, 10, 10, 19, 19);
        set_colour(d, 0);
        set_pixel(d, 19, 15);  // one pixel missing on the right side
        set_colour(d, 15);
    };
    const Case cases[] = {
        {"closed outline within the box", closed, 15, 15, {10, 10, 19, 19}, true},
        {"box given corners in any order", closed, 15, 15, {19, 19, 10, 10}, true},
        {"region beyond the box through a gap", gap, 15, 15, {10, 10, 19, 19}, false},
        {"seed in the box but beside the outline", closed, 11, 9, {8, 8, 21, 21}, false},
        {"seed outside the box", closed, 40, 40, {10, 10, 19, 19}, false},
        {"outline cut by the viewport's edge",
         [](Display& d) {
             set_viewport(d, 0, 0, 15, 99);
             draw_rectangle(d, false, 10, 10, 19, 19);
         },
         12, 15, {10, 10, 19, 19}, true},
    };
    for (const Case& c : cases) {
        Display held, plain;
        c.prepare(held);
        c.prepare(plain);
        set_colour(held, 5);
        set_colour(plain, 5);
        flood_fill_inside(held, c.seed_x, c.seed_y, 15, c.box[0], c.box[1], c.box[2], c.box[3]);
        flood_fill(plain, c.seed_x, c.seed_y, 15);
        if (c.painted) {
            EXPECT_EQ(held.planes, plain.planes) << c.name;
            EXPECT_GT(count_colour(held, 5), 0) << c.name;
        } else {
            EXPECT_EQ(count_colour(held, 5), 0) << c.name;
        }
    }
}

// A quad's fill from a seed beyond the viewport, as a shape zoomed into has, is seeded instead
// on the part of the quad that shows, so that part is painted and nothing else. A seed on the
// viewport fills from itself exactly as the box-held fill does, even one on the outline.
TEST(DisplayFill, QuadSeededBeyondTheViewportFillsThePartThatShows) {
    struct Case {
        const char* name;
        double quad[8];  // world corners in outline order
        double seed_x, seed_y;
        double inside_x, inside_y;  // a point of the quad on the viewport, or beyond it
        bool painted;
        bool line_through_middle;  // a boundary line across the part that shows, at x = 75
    };
    const Case cases[] = {
        {"bar into the view from the left, seed beside it on the screen", {-300, 40, 150, 40, 150, 60, -300, 60},
         -75, 50, 50, 50, true, false},
        {"bar down from far above, seed far off the screen", {80, 1e6, 120, 1e6, 120, 30, 80, 30}, 100, 5e5, 100,
         50, true, false},
        {"slanted quad through a corner of the view", {-60, 70, 40, 130, 60, 110, -40, 50}, -10, 90, 5, 95, true,
         false},
        {"part that shows split by a line through its middle", {-300, 40, 150, 40, 150, 60, -300, 60}, -75, 50, 50,
         50, true, true},
        {"quad wholly beyond the view", {-300, 40, -10, 40, -10, 60, -300, 60}, -150, 50, -50, 50, false, false},
        {"seed on the view, inside", {20, 20, 180, 20, 180, 80, 20, 80}, 60, 50, 100, 50, true, false},
        {"seed on the view, on the outline", {20, 20, 180, 20, 180, 80, 20, 80}, 20, 50, 100, 50, false, false},
    };
    for (const Case& c : cases) {
        Display shown, held;
        for (Display* d : {&shown, &held}) {
            set_viewport(*d, 100, 100, 299, 199);
            set_world_window(*d, 0, 0, 200, 100);
            set_colour(*d, 15);
            move_to_w(*d, c.quad[6], c.quad[7]);
            for (int k = 0; k < 4; ++k) line_to_w(*d, c.quad[2 * k], c.quad[2 * k + 1]);
            if (c.line_through_middle) move_to_w(*d, 75, 40), line_to_w(*d, 75, 60);
            set_colour(*d, 5);
        }
        flood_fill_quad_w(shown, c.seed_x, c.seed_y, 15, c.quad);
        double x1 = c.quad[0], y1 = c.quad[1], x2 = x1, y2 = y1;
        for (int k = 1; k < 4; ++k) {
            x1 = std::min(x1, c.quad[2 * k]), x2 = std::max(x2, c.quad[2 * k]);
            y1 = std::min(y1, c.quad[2 * k + 1]), y2 = std::max(y2, c.quad[2 * k + 1]);
        }
        flood_fill_inside_w(held, c.seed_x, c.seed_y, 15, x1, y1, x2, y2);
        const int painted = count_colour(shown, 5);
        EXPECT_EQ(count_colour(shown, 5, 100, 100, 299, 199), painted) << c.name << ": painted beyond the view";
        int px, py;
        world_to_pixel(shown, 198, 2, px, py);
        EXPECT_EQ(get_pixel(shown, px, py), 0) << c.name << ": painted outside the quad";
        if (!c.painted) {
            EXPECT_EQ(painted, 0) << c.name;
            continue;
        }
        EXPECT_GT(painted, 0) << c.name;
        if (c.line_through_middle) continue;  // either side of the line will do
        world_to_pixel(shown, c.inside_x, c.inside_y, px, py);
        EXPECT_EQ(get_pixel(shown, px, py), 5) << c.name;
        if (c.seed_x > 0 && c.seed_x < 200 && c.seed_y > 0 && c.seed_y < 100)
            EXPECT_EQ(shown.planes, held.planes) << c.name << ": a seed on the view filled otherwise";
        else
            EXPECT_EQ(count_colour(held, 5), 0) << c.name << ": the box-held fill alone should paint nothing";
    }
}

// A world window that maps world (x, y) onto the screen pixel whose centre is (x, 479 - y).
Display one_to_one() {
    Display d;
    set_world_window(d, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    return d;
}

// The scan-line fill paints the pixels whose centres lie inside the rings by the even-odd
// rule, whatever their order or direction, and nothing beyond the viewport.
TEST(DisplayPolygonFill, PaintsThePixelCentresInsideByTheEvenOddRule) {
    struct Case {
        const char* label;
        std::vector<double> xy;
        std::vector<int> sizes;
        int painted;
        int inside_x, inside_y, outside_x, outside_y;  // screen pixels painted and not
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    const Case cases[] = {
        // Centres 11..20 across and 11..20 up: ten by ten.
        {"a square", {10.2, 10.2, 20.2, 10.2, 20.2, 20.2, 10.2, 20.2}, {4}, 100, 15, 464, 25, 464},
        {"the same square the other way round", {10.2, 10.2, 10.2, 20.2, 20.2, 20.2, 20.2, 10.2}, {4}, 100, 11, 468,
         10, 468},
        {"a square with a square island",
         {0.5, 0.5, 40.5, 0.5, 40.5, 40.5, 0.5, 40.5, 10.5, 10.5, 30.5, 10.5, 30.5, 30.5, 10.5, 30.5}, {4, 4},
         40 * 40 - 20 * 20, 5, 474, 20, 459},
        {"an island inside the island is filled again",
         {0.5, 0.5, 40.5, 0.5, 40.5, 40.5, 0.5, 40.5, 10.5, 10.5, 30.5, 10.5, 30.5, 30.5, 10.5, 30.5, 15.5, 15.5, 25.5,
          15.5, 25.5, 25.5, 15.5, 25.5},
         {4, 4, 4}, 40 * 40 - 20 * 20 + 10 * 10, 20, 459, 12, 467},
        // A five-pointed star drawn in one stroke: its middle lies inside twice, so stays clear.
        {"a star crossing itself",
         {100, 100, 200, 100, 119.1, 158.8, 150, 63.7, 180.9, 158.8}, {5}, -1, 150, 479 - 80, 150, 479 - 120},
        {"a triangle reaching far off the screen", {0.5, 0.5, 1e300, 0.5, 0.5, 100.5}, {3}, -1, 300, 478, 300, 300},
        {"an infinite point leaves its ring out", {0.5, 0.5, inf, 0.5, 0.5, 100.5}, {3}, 0, 0, 0, 1, 478},
        {"so does one that is no number", {0.5, 0.5, nan, 0.5, 0.5, 100.5}, {3}, 0, 0, 0, 1, 478},
        {"fewer than three points bound nothing", {0.5, 0.5, 50.5, 50.5}, {2}, 0, 0, 0, 25, 454},
    };
    for (const Case& c : cases) {
        Display d = one_to_one();
        set_colour(d, 5);
        fill_polygon_w(d, c.xy.data(), c.sizes.data(), int(c.sizes.size()));
        if (c.painted >= 0) {
            EXPECT_EQ(count_colour(d, 5), c.painted) << c.label;
        }
        if (c.painted != 0) {
            EXPECT_EQ(screen_pixel(d, c.inside_x, c.inside_y), 5) << c.label;
        }
        EXPECT_EQ(screen_pixel(d, c.outside_x, c.outside_y), 0) << c.label;
    }
}

// Two areas that share an edge share no pixel and leave no gap between them; a fill is held
// to the viewport; and it counts as work what it paints.
TEST(DisplayPolygonFill, NeighboursMeetExactlyAndTheViewportClips) {
    Display d = one_to_one();
    const double left[] = {0.3, 0.3, 30.7, 0.3, 20.2, 50.9, 0.3, 50.9};
    const double right[] = {30.7, 0.3, 60.1, 0.3, 60.1, 50.9, 20.2, 50.9};
    const int four[] = {4};
    set_colour(d, 5);
    fill_polygon_w(d, left, four, 1);
    const int left_pixels = count_colour(d, 5);
    set_colour(d, 6);
    const std::uint64_t work = d.work;
    fill_polygon_w(d, right, four, 1);
    EXPECT_EQ(count_colour(d, 5), left_pixels) << "the right area painted none of the left one's pixels";
    const double both[] = {0.3, 0.3, 60.1, 0.3, 60.1, 50.9, 0.3, 50.9};
    Display whole = one_to_one();
    set_colour(whole, 5);
    fill_polygon_w(whole, both, four, 1);
    EXPECT_EQ(count_colour(d, 5) + count_colour(d, 6), count_colour(whole, 5)) << "nor left a gap";
    EXPECT_GE(d.work - work, DISPLAY_CALL_WORK + std::uint64_t(count_colour(d, 6)) / 8);

    Display v;
    set_viewport(v, 100, 100, 199, 149);
    set_world_window(v, 0, 0, 1, 1);
    set_colour(v, 7);
    const double huge[] = {-1e6, -1e6, 1e6, -1e6, 1e6, 1e6, -1e6, 1e6};
    fill_polygon_w(v, huge, four, 1);
    EXPECT_EQ(count_colour(v, 7), 100 * 50);
    EXPECT_EQ(count_colour(v, 7, 100, 100, 199, 149), 100 * 50);
}

TEST(DisplayWork, GrowsWithThePixelsSteppedOver) {
    struct Case {
        const char* name;
        void (*draw)(Display&);
        std::uint64_t min, max;
    };
    const Case cases[] = {
        {"a pixel", [](Display& d) { set_pixel(d, 5, 5); }, 1, 1},
        {"a pixel off the screen", [](Display& d) { set_pixel(d, -5, 5); }, 1, 1},
        {"a diagonal of 100 pixels", [](Display& d) { move_to(d, 0, 0), line_to(d, 99, 99); }, 100, 100},
        {"a dashed level line across", [](Display& d) {
             set_line_style(d, 0xF0F0);
             move_to(d, -50, 7), line_to(d, 5000, 7);
         }, 640, 640},
        // A flood fill paints a byte at a time: one unit per eight pixels and per run.
        {"a whole-screen flood fill", [](Display& d) { flood_fill(d, 3, 3, 15); },
         SCREEN_WIDTH * SCREEN_HEIGHT / 8, SCREEN_WIDTH * SCREEN_HEIGHT / 8 + 2 * SCREEN_HEIGHT + DISPLAY_CALL_WORK},
        // World lines and fills cost their set-up even where nothing is drawn.
        {"a world line wholly off the screen", [](Display& d) { move_to_w(d, -5, -5), line_to_w(d, -9, -9); },
         DISPLAY_CALL_WORK, DISPLAY_CALL_WORK},
        {"a flood fill seeded off the screen", [](Display& d) { flood_fill(d, -3, 3, 15); },
         DISPLAY_CALL_WORK, DISPLAY_CALL_WORK},
    };
    for (const Case& c : cases) {
        Display d;
        d.work = 1000;
        c.draw(d);
        EXPECT_GE(d.work - 1000, c.min) << c.name;
        EXPECT_LE(d.work - 1000, c.max) << c.name;
    }
}

TEST(DisplayImage, SaveHasTheBlockLayoutAndPutRestoresIt) {
    Display d;
    // Row 0 of a 10x2 rectangle at (5, 3): colours 0..9; row 1: 15 everywhere.
    for (int x = 0; x < 10; ++x) {
        set_colour(d, x);
        set_pixel(d, 5 + x, 3);
        set_colour(d, 15);
        set_pixel(d, 5 + x, 4);
    }
    ASSERT_EQ(image_size(5, 3, 14, 4), 4u + 4u * 2u * 2u);
    ASSERT_EQ(image_size(14, 4, 5, 3), image_size(5, 3, 14, 4));
    std::vector<std::uint8_t> block(image_size(5, 3, 14, 4), 0xAA);
    save_image(d, 14, 4, 5, 3, block.data());  // corners in any order
    const std::vector<std::uint8_t> expected = {
        10, 0, 2, 0,
        // row 0: plane 0 has bit 0 of 0..9 = 0101010101, then planes 1, 2, 3
        0x55, 0x40, 0x33, 0x00, 0x0F, 0x00, 0x00, 0xC0,
        // row 1: all planes full for the ten pixels, bits past the width clear
        0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
    EXPECT_EQ(block, expected);

    // Put it back somewhere unaligned, in replace and XOR modes.
    Display e;
    scribble(e);
    const auto before = e.planes;
    put_image(e, 101, 50, block.data(), block.size(), WriteMode::Replace);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(screen_pixel(e, 101 + x, 50), x);
        EXPECT_EQ(screen_pixel(e, 101 + x, 51), 15);
    }
    Display reference;
    scribble(reference);
    EXPECT_EQ(screen_pixel(e, 100, 50), screen_pixel(reference, 100, 50));  // left of the block
    EXPECT_EQ(screen_pixel(e, 111, 50), screen_pixel(reference, 111, 50));  // right of it
    EXPECT_EQ(screen_pixel(e, 101, 52), screen_pixel(reference, 101, 52));  // below it
    Display f;
    scribble(f);
    put_image(f, 203, 77, block.data(), block.size(), WriteMode::Xor);
    EXPECT_NE(f.planes, before);
    put_image(f, 203, 77, block.data(), block.size(), WriteMode::Xor);
    EXPECT_EQ(f.planes, before);

    // A round trip of a large unaligned rectangle through save and put.
    Display g;
    scribble(g);
    std::vector<std::uint8_t> big(image_size(13, 17, 333, 201));
    save_image(g, 13, 17, 333, 201, big.data());
    Display h;
    put_image(h, 13, 17, big.data(), big.size(), WriteMode::Replace);
    for (int y = 17; y <= 201; ++y) ASSERT_EQ(row_string(h, y, 13, 333), row_string(g, y, 13, 333)) << y;
    EXPECT_EQ(count_colour(h, 0, 0, 0, 12, 479), 13 * 480);
}

TEST(DisplayImage, TruncatedAndHostileBlocksAreSafe) {
    std::vector<std::uint8_t> block(image_size(0, 0, 15, 3));
    Display src;
    set_colour(src, 15);
    draw_rectangle(src, true, 0, 0, 15, 3);
    save_image(src, 0, 0, 15, 3, block.data());
    // Only whole rows that fit in the given size are drawn.
    Display d;
    put_image(d, 0, 0, block.data(), 4 + 2 * 4 * 2 + 3, WriteMode::Replace);
    EXPECT_EQ(count_colour(d, 15), 16 * 2);
    // A header claiming far more than the buffer holds draws only what is there.
    std::vector<std::uint8_t> hostile = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    put_image(d, -30000, -30000, hostile.data(), hostile.size(), WriteMode::Replace);
    put_image(d, 630, 470, hostile.data(), hostile.size(), WriteMode::Xor);
    put_image(d, 0, 0, hostile.data(), 3, WriteMode::Replace);
    put_image(d, 0, 0, nullptr, 100, WriteMode::Replace);
    EXPECT_EQ(count_colour(d, 15), 16 * 2);
    // A rectangle too large for the 16-bit fields has no block.
    EXPECT_EQ(image_size(0, 0, 70000, 1), 0u);
    // Saving off the screen gives zero pixels.
    std::vector<std::uint8_t> off(image_size(-8, -1, 7, 0));
    save_image(src, -8, -1, 7, 0, off.data());
    EXPECT_EQ(off[4 + 0], 0x00);  // row -1 is off the screen
    EXPECT_EQ(off[4 + 4 * 2 + 0], 0x00);  // columns -8..-1
    EXPECT_EQ(off[4 + 4 * 2 + 1], 0xFF);  // columns 0..7 of row 0
}

TEST(DisplayText, StringsLandInTheTextWindowCells) {
    Display d;
    scribble(d);
    set_text_window(d, 28, 1, 30, 70);
    set_text_position(d, 1, 2);
    set_text_colour(d, 10);
    output_text(d, "A");
    // Row 28 column 2 of the screen grid: pixels x 8..15, y 432..447.
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k) {
            const bool ink = (kScreenFont['A'][r] >> (7 - k)) & 1;
            ASSERT_EQ(screen_pixel(d, 8 + k, 432 + r), ink ? 10 : 0) << k << "," << r;
        }
    // A space clears its cell to the background.
    set_text_position(d, 3, 70);
    output_text(d, " ");
    EXPECT_EQ(count_colour(d, 0, 552, 464, 559, 479), 8 * 16);
    // Past the window's last column the text goes on at the start of the next row.
    Display e;
    set_text_window(e, 2, 3, 3, 4);
    set_text_position(e, 1, 2);
    output_text(e, "\xDB\xDB\xDB");  // blocks in the real font; nothing in the placeholder
    EXPECT_EQ(e.text_row, 2);
    EXPECT_EQ(e.text_col, 3);
    // Nothing outside the window's cells is touched.
    Display f;
    set_text_window(f, 5, 10, 6, 12);
    output_text(f, "ZZZZZZZZZZZZZZZZZZZZ");  // wraps and scrolls inside the window
    EXPECT_EQ(count_colour(f, 0) + count_colour(f, 15, 72, 64, 95, 95), SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_GT(count_colour(f, 15), 0);
}

TEST(DisplayPlanes, RegisterEmulationReadsAndWritesOnePlaneAtATime) {
    Display d;
    set_colour(d, 0b1010);
    set_pixel(d, 8, 1);  // byte 81, bit 7
    port_out(d, 0x3CE, 4);
    for (std::uint8_t p = 0; p < 4; ++p) {
        port_out(d, 0x3CF, p);
        EXPECT_EQ(video_read(d, 81), (0b1010 >> p) & 1 ? 0x80 : 0x00) << int(p);
    }
    port_out(d, 0x3C4, 2);
    port_out(d, 0x3C5, 0b0101);
    video_write(d, 82, 0xFF);
    EXPECT_EQ(screen_pixel(d, 16, 1), 0b0101);
    port_out(d, 0x3C5, 0x0F);
    // Offsets past the planes read 0 and write nothing.
    EXPECT_EQ(video_read(d, PLANE_SIZE), 0);
    video_write(d, 0xFFFFFFFFu, 0xFF);

    // The screen save of the pop-up windows, written with these registers, restores a band.
    Display s;
    scribble(s);
    const auto before = s.planes;
    const int x1 = 125, y1 = 140, x2 = 425, y2 = 340;
    const int left = x1 & ~7, right = (x2 % 8 == 0) ? x2 : (x2 | 7) + 1, b = (right - left) / 8;
    std::vector<std::uint8_t> band;
    for (int y = y1; y <= y2 + 1; ++y)
        for (int p = 0; p < 4; ++p) {
            port_out(s, 0x3CE, 4);
            port_out(s, 0x3CF, static_cast<std::uint8_t>(p));
            for (int i = 0; i < b; ++i) band.push_back(video_read(s, 80 * y + left / 8 + i));
        }
    set_colour(s, 3);
    draw_rectangle(s, true, x1, y1, x2, y2 + 1);
    std::size_t k = 0;
    for (int y = y1; y <= y2 + 1; ++y)
        for (int p = 0; p < 4; ++p) {
            port_out(s, 0x3C4, 2);
            port_out(s, 0x3C5, static_cast<std::uint8_t>(1 << p));
            for (int i = 0; i < b; ++i) video_write(s, 80 * y + left / 8 + i, band[k++]);
        }
    port_out(s, 0x3C5, 0x0F);
    EXPECT_EQ(s.planes, before);
}

TEST(DisplayMode, PaletteAndModeChanges) {
    Display d;
    EXPECT_EQ(d.palette[0].r, 0);
    EXPECT_EQ(d.palette[6].g, 21);  // brown, not dark yellow
    EXPECT_EQ(d.palette[14].b, 21);
    const auto g = d.generation;
    set_palette_entry(d, 0, 0x2C, 0x2C, 0x2C);
    EXPECT_EQ(d.palette[0].r, 0x2C);
    EXPECT_GT(d.generation, g);
    set_palette_entry(d, 16, 1, 1, 1);  // no such entry: ignored
    // Colour indexes keep their low four bits, as the hardware would.
    set_colour(d, 17);
    EXPECT_EQ(get_colour(d), 1);
    set_colour(d, -1);
    EXPECT_EQ(get_colour(d), 15);
    EXPECT_TRUE(enter_graphics_mode(d));
    EXPECT_TRUE(d.graphics_mode);
    EXPECT_EQ(d.palette[0].r, 0);  // setting the mode puts the palette back
    EXPECT_EQ(screen_width(d), 640);
    EXPECT_EQ(screen_height(d), 480);
    leave_graphics_mode(d);
    EXPECT_FALSE(d.graphics_mode);
    d.refuse_graphics = true;
    EXPECT_FALSE(enter_graphics_mode(d));
    EXPECT_FALSE(d.graphics_mode);
}

}  // namespace
}  // namespace zelk
