// The viewer as a user drives it: sessions of keys, moves and clicks, judged by what the status
// lines show (decoded from their character cells) and by the pixels of the drawing area.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/temp_dir.h"
#include "viewer/pointer_shapes.h"

#include "viewer/distance.h"
#include "viewer/readouts.h"
#include "viewer/zoom.h"
#include "viewer_rig.h"

namespace zelk {
namespace {

using test::pixels;
using test::RecordBytes;
using test::status_line;
using test::ViewerRig;

RecordBytes diagonal(const ViewWindow& l) {
    RecordBytes r;
    r.line(l.x_min, l.y_min, l.x_max, l.y_max);
    return r;
}

std::vector<int> area_pixels(const Display& d) { return pixels(d, 1, 1, 574, 430); }

// A readout field as it stands: `text` and then blanks only, to the field's end.
void expect_field(const Display& d, const ReadoutField& f, const std::string& text) {
    const std::string shown = status_line(d, f.row, f.column, f.width);
    EXPECT_EQ(shown, text + std::string(std::size_t(f.width) - text.size(), ' ')) << "row " << f.row << ", column " << f.column;
}

std::string number(const char* format, double v) {
    char s[64];
    std::snprintf(s, sizeof s, format, v);
    return s;
}

// Polls until the script has played out and the viewer has left.
void run_to_end(ViewerRig& rig) {
    for (int i = 0; i < 100000 && poll_viewer(rig.v()); ++i) {
    }
}

TEST(Session, AShortReadoutAfterALongOneKeepsNoDigitOfIt) {
    ViewerRig rig(diagonal({-10000, -10000, 10000, 10000}));
    rig.info.limits = {-10000, -10000, 10000, 10000};
    enter_viewer(rig.v());
    Display& d = rig.display();
    // A position left of -10000 (eleven characters), then one near the middle.
    mouse_host_move(rig.mouse(), 1, 200);
    poll_viewer(rig.v());
    double wx, wy;
    pixel_to_world(d, 1, 200, wx, wy);
    ASSERT_EQ(number("%10.4f", wx).size(), 11u);
    mouse_host_move(rig.mouse(), 290, 215);
    poll_viewer(rig.v());
    pixel_to_world(d, 290, 215, wx, wy);
    expect_field(d, POSITION_X_FIELD, number("x= %10.4f", wx));
    expect_field(d, POSITION_Y_FIELD, number("y= %10.4f", wy));

    // A long measurement, then one of five pixels.
    rig.play("wait 10\nclick left 20 400\nmove 560 10\nwait 3\nclick left\nwait 3\n");
    rig.key('D');
    poll_viewer(rig.v());
    const std::size_t long_length =
        status_line(d, LENGTH_FIELD.row, LENGTH_FIELD.column, LENGTH_FIELD.width).find_last_not_of(' ') + 1;
    rig.play("wait 10\nclick left 200 200\nmove 203 204\nwait 3\nclick left\nwait 3\n");
    rig.key('D');
    poll_viewer(rig.v());
    double x1, y1, x2, y2;
    pixel_to_world(d, 200, 200, x1, y1);
    pixel_to_world(d, 203, 204, x2, y2);
    const DistanceReadout r = distance_between(x1, y1, x2, y2);
    ASSERT_GT(long_length, number("DIST = %.4f", r.distance).size()) << "the first measurement is the longer";
    expect_field(d, LENGTH_FIELD, number("DIST = %.4f", r.distance));
    expect_field(d, DX_FIELD, number("dx= %10.4f", r.dx));
    expect_field(d, END_X_FIELD, number("x2= %10.4f", r.x2));
    expect_field(d, ANGLE_FIELD, number("   \xE9 = %6.2f\xF8", r.angle));
}

TEST(Session, AZoomShowsTheNewViewsPositionWithoutAMove) {
    for (const bool over_panel : {false, true}) {
        SCOPED_TRACE(over_panel ? "pointer resting on the panel" : "pointer over the drawing");
        ViewerRig rig(diagonal({0, 0, 100, 100}));
        enter_viewer(rig.v());
        mouse_host_move(rig.mouse(), 100, 100);
        poll_viewer(rig.v());
        if (over_panel) {
            mouse_host_move(rig.mouse(), 610, 250);
            poll_viewer(rig.v());
        }
        for (int key : {'+', '+', '-'}) {
            rig.key(key);
            poll_viewer(rig.v());
            double wx, wy;
            pixel_to_world(rig.display(), 100, 100, wx, wy);
            expect_field(rig.display(), POSITION_X_FIELD, number("x= %10.4f", wx));
            expect_field(rig.display(), POSITION_Y_FIELD, number("y= %10.4f", wy));
        }
    }
}

TEST(Session, BothClicksOnOnePixelMeasureNothing) {
    ViewerRig rig(diagonal({0, 0, 100, 100}));
    enter_viewer(rig.v());
    rig.play("wait 10\nclick left 100 300\nmove 400 100\nwait 3\nclick left\nwait 3\n");
    rig.key('D');
    poll_viewer(rig.v());
    ASSERT_NE(status_line(rig.display(), 2, 50, 13), "DIST = 0.0000");
    rig.play("wait 10\nclick left 150 150\nwait 3\nclick left\nwait 3\n");
    rig.key('D');
    poll_viewer(rig.v());
    const Display& d = rig.display();
    expect_field(d, LENGTH_FIELD, "DIST = 0.0000");
    expect_field(d, ANGLE_FIELD, "   \xE9 =  90.00\xF8");
    expect_field(d, DX_FIELD, "dx=     0.0000");
    expect_field(d, DY_FIELD, "dy=     0.0000");
}

// Thirty presses of + end at the narrowest view the numbers hold: the factor stops, every
// refused press rings the bell and redraws nothing, and a 45 degree line is still drawn at 45.
TEST(Session, ZoomInStopsWithTheBellWhereTheNumbersStillHold) {
    struct Case {
        const char* what;
        ViewWindow limits;
        int taken;  // presses before the bound
    };
    const Case cases[] = {
        // 100 / 2^9 is 0.195, the next 0.098 is under a thousandth of the limits.
        {"near the origin: a thousandth of the limits", {0, 0, 100, 100}, 9},
        // Floats are 1/128 apart near 100 000: a view spans 1024 of them, 8 units, at least.
        {"far out: single precision", {100000, 100000, 100100, 100100}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerRig rig(diagonal(c.limits));
        rig.info.limits = c.limits;
        std::FILE* console = std::tmpfile();
        rig.v().pass.console = console;
        enter_viewer(rig.v());
        Display& d = rig.display();
        std::string zoom_at_bound;
        std::vector<int> picture_at_bound;
        for (int press = 1; press <= 30; ++press) {
            rig.key('+');
            poll_viewer(rig.v());
            if (press == c.taken) {
                zoom_at_bound = status_line(d, ZOOM_FIELD.row, ZOOM_FIELD.column, ZOOM_FIELD.width);
                set_colour(d, 12);
                set_pixel(d, 3, 3);  // stays only while nothing is redrawn
                picture_at_bound = area_pixels(d);
            }
        }
        EXPECT_EQ(status_line(d, ZOOM_FIELD.row, ZOOM_FIELD.column, ZOOM_FIELD.width), zoom_at_bound);
        EXPECT_EQ(area_pixels(d), picture_at_bound) << "a refused press draws nothing";
        const double width = double(rig.v().view_window.x_max) - rig.v().view_window.x_min;
        EXPECT_NEAR(width, (double(c.limits.x_max) - c.limits.x_min) / std::pow(2.0, c.taken), 1e-3);
        std::rewind(console);
        int bells = 0;
        for (int ch = std::fgetc(console); ch != EOF; ch = std::fgetc(console)) bells += ch == '\a';
        std::fclose(console);
        EXPECT_EQ(bells, 30 - c.taken);
        // The diagonal through the view's centre: every lit pixel on one 45 degree line.
        int lit = 0, off = 0, sum = -1;
        for (int y = 1; y <= 430; ++y)
            for (int x = 1; x <= 574; ++x) {
                if (screen_pixel(d, x, y) != 15) continue;
                ++lit;
                if (sum < 0) sum = x + y;
                off += std::abs(x + y - sum) > 2;
            }
        EXPECT_GT(lit, 400) << "the line crosses the area";
        EXPECT_EQ(off, 0) << "drawn straight, at 45 degrees";
    }
}

TEST(Session, ZoomOutStopsWithTheBellBeforeTheNumbersRunOut) {
    ViewerRig rig(diagonal({-1e37f, -1e37f, 1e37f, 1e37f}));
    rig.info.limits = {-1e37f, -1e37f, 1e37f, 1e37f};
    std::FILE* console = std::tmpfile();
    rig.v().pass.console = console;
    enter_viewer(rig.v());
    for (int press = 0; press < 30; ++press) {
        rig.key('-');
        poll_viewer(rig.v());
    }
    const ViewWindow w = rig.v().view_window;
    EXPECT_TRUE(std::isfinite(w.x_min) && std::isfinite(w.x_max) && std::isfinite(w.y_min) && std::isfinite(w.y_max));
    EXPECT_GT(w.x_max, 1e37f * 1.5f * 1.5f) << "some steps were taken";
    EXPECT_TRUE(std::isfinite(rig.view.fitted_window.x_min) && std::isfinite(rig.view.fitted_window.y_max));
    std::rewind(console);
    int bells = 0;
    for (int ch = std::fgetc(console); ch != EOF; ch = std::fgetc(console)) bells += ch == '\a';
    std::fclose(console);
    EXPECT_GT(bells, 20);
    EXPECT_LT(bells, 30);
}

// A border drawn on limits 100 wide and 80 high: all four sides are on the screen.
TEST(Session, ALimitsBorderOfTheScreensShapeOrNarrowerShowsWhole) {
    for (const ViewWindow limits : {ViewWindow{0, 0, 100, 80}, ViewWindow{0, 0, 100, 76}, ViewWindow{0, 0, 100, 100}}) {
        SCOPED_TRACE(limits.y_max);
        RecordBytes border;
        const float x0 = limits.x_min, y0 = limits.y_min, x1 = limits.x_max, y1 = limits.y_max;
        border.line(x0, y0, x1, y0).line(x1, y0, x1, y1).line(x1, y1, x0, y1).line(x0, y1, x0, y0);
        ViewerRig rig(border);
        rig.info.limits = limits;
        enter_viewer(rig.v());
        const Display& d = rig.display();
        // Lit pixels of the top and bottom rows and left and right columns the border lies on.
        int top = 430, bottom = 1, left = 574, right = 1, lit = 0;
        for (int y = 1; y <= 430; ++y)
            for (int x = 1; x <= 574; ++x)
                if (screen_pixel(d, x, y) == 15) {
                    ++lit;
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        int top_row = 0, bottom_row = 0;
        for (int x = 1; x <= 574; ++x) {
            top_row += screen_pixel(d, x, top) == 15;
            bottom_row += screen_pixel(d, x, bottom) == 15;
        }
        // The sides run along the whole width: the top and bottom rows are lines, not the
        // ends of the left and right sides cut off by the screen's edge.
        EXPECT_GT(top_row, (right - left) * 9 / 10);
        EXPECT_GT(bottom_row, (right - left) * 9 / 10);
        EXPECT_GT(lit, 1000);
    }
}

// Esc or a right click, at either click of W and D or at C's one: the band or line goes, the
// view stays, nothing is redrawn, and the loop runs on as before.
TEST(Session, EscAndARightClickAbandonAPick) {
    struct Case {
        int key;
        const char* before;  // what the pick is shown first
        const char* end;
    };
    const char* first = "wait 10\nmove 150 150\nwait 3\n";
    const char* second = "wait 10\nclick left 100 100\nmove 200 160\nwait 3\nmove 250 180\nwait 3\n";
    const Case cases[] = {
        {'W', first, "key esc"},  {'W', first, "click right"},  {'W', second, "key esc"}, {'W', second, "click right"},
        {'C', first, "key esc"},  {'C', first, "click right"},  {'D', first, "key esc"},  {'D', first, "click right"},
        {'D', second, "key esc"}, {'D', second, "click right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)) + ", " + c.end + (c.before == second ? " after the first click" : ""));
        ViewerRig rig(diagonal({0, 0, 100, 100}));
        enter_viewer(rig.v());
        Display& d = rig.display();
        set_colour(d, 12);
        set_pixel(d, 3, 3);  // stays only while nothing is redrawn
        const std::vector<int> before = area_pixels(d);
        const ViewWindow view = rig.v().view_window;
        rig.play(std::string(c.before) + c.end + "\nwait 3\n");
        rig.key(c.key);
        ASSERT_TRUE(poll_viewer(rig.v()));
        EXPECT_EQ(area_pixels(d), before);
        EXPECT_EQ(rig.v().view_window.x_min, view.x_min);
        EXPECT_EQ(rig.v().view_window.x_max, view.x_max);
        EXPECT_EQ(rig.v().view_window.y_min, view.y_min);
        EXPECT_EQ(rig.v().view_window.y_max, view.y_max);
        EXPECT_EQ(d.write_mode, WriteMode::Replace);
        EXPECT_EQ(d.line_style, 0xFFFF);
        EXPECT_TRUE(rig.devices.keys.codes.empty()) << "the Esc was taken";
        EXPECT_EQ(status_line(d, LENGTH_FIELD.row, LENGTH_FIELD.column, 4), "    ") << "no figures of a measurement";
        // The loop goes on: the next command is a plain zoom in.
        rig.key('+');
        ASSERT_TRUE(poll_viewer(rig.v()));
        EXPECT_FLOAT_EQ(rig.v().view_window.x_min, 25);
    }
}

// A PCX file's pixels as colour indexes, row by row (16 colours in four planes, run-length coded).
std::vector<int> pcx_pixels(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    width = height = 0;
    if (b.size() < 128) return {};
    width = (b[8] | b[9] << 8) - (b[4] | b[5] << 8) + 1;
    height = (b[10] | b[11] << 8) - (b[6] | b[7] << 8) + 1;
    const int planes = b[65], per_line = b[66] | b[67] << 8;
    std::vector<std::uint8_t> raw;
    for (std::size_t i = 128; i < b.size() && raw.size() < std::size_t(per_line * planes * height);) {
        int count = 1;
        std::uint8_t v = b[i++];
        if ((v & 0xC0) == 0xC0 && i < b.size()) {
            count = v & 0x3F;
            v = b[i++];
        }
        raw.insert(raw.end(), std::size_t(count), v);
    }
    std::vector<int> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int index = 0;
            for (int p = 0; p < planes; ++p) {
                const std::size_t at = std::size_t((y * planes + p) * per_line + x / 8);
                if (at < raw.size()) index |= ((raw[at] >> (7 - x % 8)) & 1) << p;
            }
            out.push_back(index);
        }
    return out;
}

// The largest photo, corner to corner of the drawing area, holds the whole area and nothing
// of its yellow frame; the largest snapshot at the bottom right holds no frame either.
TEST(Session, TheLargestCapturesHoldTheDrawingAreaAndNoFrame) {
    struct Case {
        const char* what;
        int key;
        const char* script;
        const char* file;
        int width, height;
    };
    const Case cases[] = {
        {"photo", 0x4400, "wait 10\nmove 0 0\nwait 3\nclick left\nwait 5\nmove 639 479\nwait 3\nclick left\nwait 3\n",
         "photo000.pcx", 574, 430},
        {"snapshot at the bottom right", 0x4300, "wait 10\nmove 639 479\nwait 3\nclick left\nwait 3\n", "sshot000.pcx", 101,
         101},
        {"snapshot at the top left", 0x4300, "wait 10\nmove 0 0\nwait 3\nclick left\nwait 3\n", "sshot000.pcx", 101, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A square round the whole drawing area (the limits' view is 133 wide and 100 high), so
        // its edges lie in the area's outermost columns and rows.
        RecordBytes border;
        const float x0 = -100.0f / 6, x1 = 100 + 100.0f / 6;
        border.line(x0, 0, x1, 0).line(x1, 0, x1, 100).line(x1, 100, x0, 100).line(x0, 100, x0, 0);
        test::TempDir dir;
        ViewerRig rig(border);
        rig.v().capture_directory = dir.path;
        enter_viewer(rig.v());
        rig.play(c.script);
        rig.key(c.key);
        ASSERT_TRUE(poll_viewer(rig.v()));
        int width = 0, height = 0;
        const std::vector<int> p = pcx_pixels(dir.path / "album" / c.file, width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        int frame = 0, lines = 0;
        for (int v : p) {
            frame += v == 14;
            lines += v == 15;
        }
        EXPECT_EQ(frame, 0) << "no pixel of the yellow frame";
        // The border's pixels in the capture's outer rows and columns: what the area shows there.
        EXPECT_GT(lines, 0);
        if (c.width == 574) {
            const Display& d = rig.display();
            for (int y = 0; y < height; y += 43)
                for (int x = 0; x < width; x += 41) EXPECT_EQ(p[std::size_t(y * width + x)], screen_pixel(d, x + 1, y + 1));
            EXPECT_EQ(p[0], screen_pixel(d, 1, 1)) << "from the area's first column and row";
            EXPECT_EQ(p.back(), screen_pixel(d, 574, 430)) << "to its last";
        }
    }
}

// A script's "shot" right after a "move", with no wait between them, and right after a click on
// a toggle, shows the pointer the program gives that place: the hand over a button, the arrow
// over the drawing.
TEST(Session, AShotShowsThePointerTheProgramShowsThere) {
    test::TempDir dir;
    const std::string hand = (dir.path / "hand.png").string(), arrow = (dir.path / "arrow.png").string(),
                      after_fill = (dir.path / "fill.png").string();
    ViewerRig rig(diagonal({0, 0, 100, 100}),
                  "wait 10\nmove 600 35\nshot " + hand + "\nmove 300 200\nshot " + arrow + "\nclick left 593 375\nwait 2\nshot " +
                      after_fill + "\nwait 5\n");
    enter_viewer(rig.v());
    run_to_end(rig);
    struct Case {
        const std::string& file;
        int x, y;
        const PointerShape& shape;
    };
    for (const Case& c : {Case{hand, 600, 35, POINTER_HAND}, Case{arrow, 300, 200, POINTER_ARROW},
                          Case{after_fill, 593, 375, POINTER_HAND}}) {
        SCOPED_TRACE(c.file);
        test::RgbImage shot;
        ASSERT_TRUE(test::read_png(c.file, shot));
        MouseDriver m;
        m.x = c.x, m.y = c.y, m.shape = c.shape, m.visibility = 0;
        std::vector<std::uint8_t> expected;
        compose_frame(rig.display(), &m, expected);
        int wrong = 0;
        for (int y = c.y - 16; y < c.y + 16; ++y)
            for (int x = c.x - 16; x < c.x + 16; ++x) {
                const std::size_t i = std::size_t(shot.index_of(x, y));
                wrong += shot.rgb[i] != expected[i] || shot.rgb[i + 1] != expected[i + 1] || shot.rgb[i + 2] != expected[i + 2];
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace zelk
