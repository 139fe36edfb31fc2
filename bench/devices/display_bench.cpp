// Speed of the software display, each figure beside its floor measured in the same run: a
// plain loop setting the same pixels straight into the planes.
//   bench_devices [seconds per figure, default 0.3]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "devices/display.h"

using namespace zelk;
using Clock = std::chrono::steady_clock;

namespace {

// Set at most once, by main before the first figure, and read by every timing.
double g_seconds = 0.3;

// Seconds per call of `f`, repeated for about g_seconds.
double time_per_call(const std::function<void()>& f) {
    // This call is not counted, so the cost of first touching the memory stays out of the figure.
    f();  // warm up
    long calls = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        // The clock is read once in eight calls, to keep its own cost out of very short ones. At
        // least eight calls are timed: with 0.3 s asked and 0.01 s a call, four rounds make 32
        // calls.
        for (int i = 0; i < 8; ++i) f();
        calls += 8;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < g_seconds);
    return elapsed / static_cast<double>(calls);
}

struct Pixel {
    int x, y;
};

// The floor: setting listed pixels to a colour, four plane read-modify-writes each.
void set_pixels(Display& d, const std::vector<Pixel>& px, int colour) {
    // No bounds are checked here, so every listed pixel must lie on the screen.
    std::uint8_t* p[4] = {d.planes[0].data(), d.planes[1].data(), d.planes[2].data(), d.planes[3].data()};
    for (const Pixel& q : px) {
        const std::size_t i = static_cast<std::size_t>(q.y) * PLANE_STRIDE + (q.x >> 3);
        // Eight pixels share a byte and the leftmost is the highest bit: x 10 is byte 1 of its
        // row, bit 0x20.
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (q.x & 7));
        // Bit k of the colour goes to plane k, and planes whose bit is 0 are cleared: colour 9
        // sets planes 0 and 3 and clears 1 and 2. All four are rewritten whatever the colour, so
        // the floor's work does not depend on it.
        for (int k = 0; k < 4; ++k) p[k][i] = ((colour >> k) & 1) ? (p[k][i] | bit) : (p[k][i] & ~bit);
    }
}

// The pixels a set of lines lit, read back from a display they were drawn on.
std::vector<Pixel> lit_pixels(const Display& d) {
    // Any colour but 0 counts as lit, so the display must hold nothing except what is being
    // measured.
    std::vector<Pixel> out;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (screen_pixel(d, x, y)) out.push_back({x, y});
    return out;
}

struct Line {
    int x1, y1, x2, y2;
};

void report(const char* what, double per_call, double floor_per_call, const char* unit, double units_per_call,
            double goal) {
    // A ratio of times, so above 1 is slower than the floor. If 128 lines take 64 microseconds and
    // the floor 32, this prints 2000000 lines/s beside 4000000, and 2.00x.
    const double ratio = per_call / floor_per_call;
    std::printf("%-34s %10.0f %s/s   floor %10.0f %s/s   %5.2fx floor", what, units_per_call / per_call, unit,
                units_per_call / floor_per_call, unit, ratio);
    // A goal of 0 means none is set, and no verdict is printed.
    if (goal > 0) std::printf("   goal <= %.0fx: %s", goal, ratio <= goal ? "met" : "NOT MET");
    std::printf("\n");
}

void bench_lines(const char* what, const std::vector<Line>& lines, std::uint16_t mask, double goal) {
    // Pixels are counted once per line, so that the floor sets exactly what the lines set.
    std::vector<Pixel> floor_pixels;
    for (const Line& l : lines) {
        // A fresh display for each line: on a shared one, a pixel where lines cross would be
        // listed again for every later line, along with all the earlier lines' pixels.
        Display one;
        set_line_style(one, mask);
        move_to(one, l.x1, l.y1);
        line_to(one, l.x2, l.y2);
        const auto lit = lit_pixels(one);
        floor_pixels.insert(floor_pixels.end(), lit.begin(), lit.end());
    }
    Display d;
    set_line_style(d, mask);
    // The display is not cleared between calls; each repeat draws over the same pixels.
    const double t = time_per_call([&] {
        for (const Line& l : lines) {
            move_to(d, l.x1, l.y1);
            line_to(d, l.x2, l.y2);
        }
    });
    Display f;
    // Colour 15 sets the bit in all four planes.
    const double tf = time_per_call([&] { set_pixels(f, floor_pixels, 15); });
    report(what, t, tf, "lines", static_cast<double>(lines.size()), goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        char* end = nullptr;
        const double s = std::strtod(argv[1], &end);
        // Text after the number stops *end from being zero, and writing the test as !(s > 0.0)
        // also turns away a NaN, for which every comparison is false.
        if (!end || *end || !(s > 0.0) || s > 60.0) {
            std::fprintf(stderr, "usage: %s [seconds per figure, above 0 and at most 60]\n", argv[0]);
            return 2;
        }
        g_seconds = s;
    }
    std::vector<Line> long_lines, short_lines;
    for (int i = 0; i < 64; ++i) {
        // The first line of each pair runs from the left edge to the right, the second from top to
        // bottom; the remainders keep every end within 640 x 480. Together they make 128 lines.
        long_lines.push_back({0, (i * 7) % 480, 639, 479 - (i * 13) % 480});
        long_lines.push_back({(i * 11) % 640, 0, 639 - (i * 5) % 640, 479});
    }
    for (int i = 0; i < 1024; ++i) {
        const int x = (i * 37) % 620 + 10, y = (i * 53) % 460 + 10;
        // Eight directions whose longer step is always 9, hence 10 pixels with both ends. Starts
        // lie from 10 to 629 across and 10 to 469 down, so no line leaves the screen.
        const int dx[8] = {9, 9, 0, -9, -9, -9, 0, 9}, dy[8] = {0, 6, 9, 6, 0, -6, -9, -6};
        short_lines.push_back({x, y, x + dx[i % 8], y + dy[i % 8]});
    }
    bench_lines("long lines, solid", long_lines, 0xFFFF, 3.0);
    bench_lines("long lines, masked 0xF0F0", long_lines, 0xF0F0, 0);
    bench_lines("short lines (10 px), solid", short_lines, 0xFFFF, 0);
    bench_lines("short lines (10 px), masked 0xCCCC", short_lines, 0xCCCC, 0);

    {
        // World lines as the renderer draws them: circles of 16 chords, 5 to 40 pixels across,
        // some beyond the screen's edges.
        std::vector<std::vector<std::pair<double, double>>> circles;
        for (int i = 0; i < 256; ++i) {
            // Centres run from -10 to 109 over a window of 0 to 100, so some circles are partly or
            // wholly outside; radii go from 0.5 to 4.
            const double cx = (i * 37) % 120 - 10, cy = (i * 53) % 120 - 10, r = 0.5 + (i % 8) * 0.5;
            std::vector<std::pair<double, double>> chain;
            // Seventeen points for sixteen chords: the step is an eighth of pi, so the last point
            // comes back to the first.
            for (int k = 0; k <= 16; ++k)
                chain.push_back({cx + r * std::cos(k * 0.39269908), cy + r * std::sin(k * 0.39269908)});
            circles.push_back(chain);
        }
        auto draw = [&](Display& d) {
            for (const auto& chain : circles) {
                move_to_w(d, chain[0].first, chain[0].second);
                for (std::size_t k = 1; k < chain.size(); ++k) line_to_w(d, chain[k].first, chain[k].second);
            }
        };
        // Here all circles share one display, so a pixel lit by several of them is in the floor
        // only once, unlike in bench_lines.
        Display one;
        set_world_window(one, 0, 0, 100, 100);
        draw(one);
        const std::vector<Pixel> lit = lit_pixels(one);
        Display d;
        set_world_window(d, 0, 0, 100, 100);
        const double t = time_per_call([&] { draw(d); });
        Display f;
        const double tf = time_per_call([&] { set_pixels(f, lit, 15); });
        report("world circles (16 chords)", t, tf, "circles", static_cast<double>(circles.size()), 0);

        // The default grid: 101 x 101 dots over a window of 100 x 100.
        Display g;
        set_world_window(g, 0, 0, 100, 100);
        auto grid = [&](Display& on) {
            // Whole numbers up to 100 are exact in a float, so the loop reaches 100 itself and
            // makes 101 steps each way.
            for (float x = 0; x <= 100; x += 1)
                for (float y = 0; y <= 100; y += 1) set_pixel_w(on, x, y);
        };
        Display shown;
        set_world_window(shown, 0, 0, 100, 100);
        grid(shown);
        const std::vector<Pixel> dots = lit_pixels(shown);
        const double tg = time_per_call([&] { grid(g); });
        const double tgf = time_per_call([&] { set_pixels(f, dots, 15); });
        report("grid of 101 x 101 world dots", tg, tgf, "grids", 1.0, 0);
    }

    {
        Display d;
        // Cycles through 1 to 14 and so never equals the 15 handed to flood_fill.
        int colour = 1;
        const double t = time_per_call([&] {
            set_colour(d, colour);
            colour = colour % 14 + 1;  // a new colour each time, so the whole screen is painted
            flood_fill(d, 320, 240, 15);
        });
        Display c;
        // A whole-screen clear is the stricter floor and carries the goal of 5; the same fill time
        // is then set beside painting every pixel singly.
        const double tc = time_per_call([&] { clear_viewport(c); });
        report("flood fill of the whole screen", t, tc, "fills", 1.0, 5.0);
        std::printf("%-34s (floor here: clearing the screen)\n", "");
        std::vector<Pixel> all;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) all.push_back({x, y});
        Display f;
        const double tf = time_per_call([&] { set_pixels(f, all, 6); });
        report("flood fill vs setting each pixel", t, tf, "fills", 1.0, 0);
    }

    {
        // The renderer's usual fill: the inside of a small outline.
        Display d;
        draw_rectangle(d, false, 100, 100, 119, 119);
        int colour = 1;
        const double t = time_per_call([&] {
            set_colour(d, colour);
            colour = colour % 14 + 1;
            flood_fill(d, 110, 110, 15);
        });
        // The outline covers 100 to 119, so its inside is 101 to 118 each way, 324 pixels.
        std::vector<Pixel> inside;
        for (int y = 101; y <= 118; ++y)
            for (int x = 101; x <= 118; ++x) inside.push_back({x, y});
        Display f;
        const double tf = time_per_call([&] { set_pixels(f, inside, 6); });
        report("flood fill of an 18x18 box", t, tf, "fills", 1.0, 0);
    }

    {
        // An unaligned 301 x 201 rectangle.
        const int x1 = 13, y1 = 17, x2 = 313, y2 = 217;
        // The planes get a varied byte pattern, different in each, so the saved image is not one
        // flat colour.
        Display d;
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < PLANE_SIZE; ++i) d.planes[p][i] = static_cast<std::uint8_t>(i * 31 + p * 7);
        std::vector<std::uint8_t> block(image_size(x1, y1, x2, y2));
        std::vector<Pixel> rect;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) rect.push_back({x, y});
        Display f;
        const double tf = time_per_call([&] { set_pixels(f, rect, 9); });
        // This must run before the puts below, since it fills the block they read.
        const double ts = time_per_call([&] { save_image(d, x1, y1, x2, y2, block.data()); });
        report("save image 301x201", ts, tf, "blocks", 1.0, 0);
        Display e;
        // The image is saved from x 13, five pixels into a byte, but put at x 16, on a byte
        // boundary, so source and target are aligned differently.
        const double tp = time_per_call([&] { put_image(e, x1 + 3, y1, block.data(), block.size(), WriteMode::Replace); });
        report("put image 301x201, replace", tp, tf, "blocks", 1.0, 0);
        // Every second XOR put undoes the one before, so the display flips between two states
        // while each call does the same work.
        const double tx = time_per_call([&] { put_image(e, x1 + 3, y1, block.data(), block.size(), WriteMode::Xor); });
        report("put image 301x201, XOR", tx, tf, "blocks", 1.0, 0);
    }
    return 0;
}
