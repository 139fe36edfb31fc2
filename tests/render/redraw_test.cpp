// The redraw's shortcuts must not change what is drawn: block files held in memory for one
// pass, and curves and centre lines passed over when the display would clip all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/drawers.h"
#include "render/pass.h"
#include "support/record_files.h"
#include "recording_canvas.h"
#include "render/view_setup.h"

namespace zelk::test {
namespace {

constexpr ViewWindow kWindow{0, 0, 100, 100};

void run_pass(RenderFixture& f, const RecordBytes& records) {
    OpenRecordFile file(records.bytes);
    draw_record_file(f.ctx, file.file, kWindow, BATCH_VIEW);
}

std::vector<double> pixel_xs(const RecordingCanvas& c) {
    std::vector<double> xs;
    for (const Step& s : c.only(Op::Pixel)) xs.push_back(s.x);
    return xs;
}

TEST(BlockFiles, EveryPassReadsThemAgainAndKeepsNothing) {
    ScratchDirectory dir;
    RecordBytes block;
    block.point(1, 0).end_block();
    write_file("B.blx", block.bytes);
    RecordBytes r;
    r.insert("B", 0, 0).insert("B", 10, 0).insert("GONE", 0, 0).insert("B", 20, 0).end_of_file();

    RenderFixture f;
    run_pass(f, r);
    EXPECT_EQ(pixel_xs(f.recorder), (std::vector<double>{1, 11, 21}));
    EXPECT_TRUE(f.ctx.block_cache.entries.empty());

    // The block changes between passes, and a missing one turns up: the next pass shows both.
    RecordBytes changed, gone;
    changed.point(2, 0).end_block();
    gone.point(5, 5).end_block();
    write_file("B.blx", changed.bytes);
    write_file("GONE.blx", gone.bytes);
    f.recorder.steps.clear();
    run_pass(f, r);
    EXPECT_EQ(pixel_xs(f.recorder), (std::vector<double>{2, 12, 5, 22}));
}

// Watches how much of the block files the pass holds whenever the drawers draw.
struct HoldingProbe final : WorldCanvas {
    const BlockFileCache* cache = nullptr;
    std::size_t most_held = 0;
    int read_from_disk = 0;
    std::vector<double> xs;
    void set_colour(int) override {}
    void set_line_style(std::uint16_t) override {}
    void move_to(double, double) override {}
    void line_to(double, double) override {}
    void set_pixel(double x, double) override {
        xs.push_back(x);
        most_held = std::max(most_held, cache->total_bytes);
        int disk = 0;
        for (const auto& [name, entry] : cache->entries) disk += entry.state == BlockFileCache::State::TooLarge;
        read_from_disk = std::max(read_from_disk, disk);
    }
    void flood_fill(double, double, int) override {}
    void text(const TextRecord&, int, bool, const ScreenRect&, const ViewWindow&) override {}
};

TEST(BlockFiles, PastTheBoundsTheyAreReadFromDiskAtEachInsert) {
    ScratchDirectory dir;
    // Each block: a polyline on a hidden layer whose extra vertex records (read past, never
    // drawn) make the file large, then one point. Enough blocks to pass the total bound, and
    // one block larger than a file may be.
    const std::size_t file_size = BLOCK_CACHE_FILE_LIMIT * 3 / 4;
    const int blocks = int(BLOCK_CACHE_TOTAL_LIMIT / file_size) + 3;
    auto block_bytes = [](int vertices, float x) {
        RecordBytes b;
        b.polyline({}, 0, "OFF", vertices);
        b.bytes.resize(b.bytes.size() + std::size_t(vertices) * kVertexRecordSize);
        return b.point(x, 0).end_block();
    };
    RecordBytes r;
    std::vector<double> expected;
    for (int i = 0; i <= blocks; ++i) {
        const bool huge = i == blocks;
        const int vertices = int((huge ? BLOCK_CACHE_FILE_LIMIT + 1000 : file_size) / kVertexRecordSize);
        write_file("K" + std::to_string(i) + ".blx", block_bytes(vertices, float(i)).bytes);
        r.insert(("K" + std::to_string(i)).c_str(), 0, 0).insert(("K" + std::to_string(i)).c_str(), 1000, 0);
        expected.push_back(i);
        expected.push_back(1000 + i);
    }
    r.end_of_file();

    RenderFixture f;
    f.add_layer("OFF", 1, "", false);
    HoldingProbe probe;
    probe.cache = &f.ctx.block_cache;
    f.ctx.canvas = &probe;
    run_pass(f, r);
    EXPECT_EQ(probe.xs, expected);
    EXPECT_LE(probe.most_held, BLOCK_CACHE_TOTAL_LIMIT);
    EXPECT_GT(probe.most_held, BLOCK_CACHE_TOTAL_LIMIT / 2);
    EXPECT_GE(probe.read_from_disk, 2) << "the blocks past the total and the one too large";
}

// Forwards to the real display but never lets a drawer skip anything.
struct NoShortcuts final : WorldCanvas {
    DisplayCanvas& real;
    explicit NoShortcuts(DisplayCanvas& c) : real(c) {}
    void set_colour(int i) override { real.set_colour(i); }
    void set_line_style(std::uint16_t m) override { real.set_line_style(m); }
    void move_to(double x, double y) override { real.move_to(x, y); }
    void line_to(double x, double y) override { real.line_to(x, y); }
    void set_pixel(double x, double y) override { real.set_pixel(x, y); }
    void flood_fill(double x, double y, int b) override { real.flood_fill(x, y, b); }
    void text(const TextRecord& r, int c, bool fast, const ScreenRect& a, const ViewWindow& w) override {
        real.text(r, c, fast, a, w);
    }
};

// Counts the boxes the real display rules out.
struct CountingShortcuts final : WorldCanvas {
    DisplayCanvas& real;
    int skipped = 0;
    explicit CountingShortcuts(DisplayCanvas& c) : real(c) {}
    void set_colour(int i) override { real.set_colour(i); }
    void set_line_style(std::uint16_t m) override { real.set_line_style(m); }
    void move_to(double x, double y) override { real.move_to(x, y); }
    void line_to(double x, double y) override { real.line_to(x, y); }
    void set_pixel(double x, double y) override { real.set_pixel(x, y); }
    void flood_fill(double x, double y, int b) override { real.flood_fill(x, y, b); }
    void text(const TextRecord& r, int c, bool fast, const ScreenRect& a, const ViewWindow& w) override {
        real.text(r, c, fast, a, w);
    }
    bool may_show(double x1, double y1, double x2, double y2) override {
        const bool show = real.may_show(x1, y1, x2, y2);
        skipped += !show;
        return show;
    }
};

TEST(Shortcuts, CurvesAndLinesNearTheEdgesDrawAsWithoutThem) {
    // Windows one unit to ten pixels, and one so close up that single precision steps by
    // many pixels, where the rounding of the points matters most.
    const ViewWindow windows[] = {{0, 0, 64, 48}, {1000.0f, 1000.0f, 1000.0064f, 1000.0048f}};
    for (const ViewWindow& w : windows) {
        RenderFixture with, without;
        for (RenderFixture* f : {&with, &without}) {
            f->add_layer("0", 14, "");
            setup_batch_view(f->ctx, w);
        }
        CountingShortcuts counting(with.ctx.display_canvas);
        NoShortcuts plain(without.ctx.display_canvas);
        with.ctx.canvas = &counting;
        without.ctx.canvas = &plain;
        const float span_x = w.x_max - w.x_min, span_y = w.y_max - w.y_min;
        const float r = span_x / 64;  // ten pixels
        // Centres a radius out from each edge, give or take a few pixels in quarter pixels,
        // and then farther out.
        std::vector<float> pixels;
        for (int k = -20; k <= 20; ++k) pixels.push_back(float(k) / 4);
        for (float p : {8.0f, 12.0f, 20.0f, 50.0f, 150.0f, 250.0f, 400.0f, 1000.0f}) pixels.push_back(p);
        for (const float p : pixels) {
            const float off = r + p * span_x / 640;
            const float mid_x = w.x_min + span_x / 2, mid_y = w.y_min + span_y / 2;
            const float centres[4][2] = {{w.x_min - off, mid_y}, {w.x_max + off, mid_y},
                                         {mid_x, w.y_min - off}, {mid_x, w.y_max + off}};
            for (const auto& c : centres) {
                for (RenderFixture* f : {&with, &without}) {
                    CircleRecord circle;
                    circle.x = c[0], circle.y = c[1], circle.radius = r;
                    set_field(circle.layer, "0");
                    draw_circle(f->ctx, circle);
                    ArcRecord arc;
                    arc.x = c[0], arc.y = c[1], arc.radius = r * 1.5f;
                    arc.start_angle = 300, arc.end_angle = 60;
                    set_field(arc.layer, "0");
                    draw_arc(f->ctx, arc);
                    VertexRecord v[3];
                    v[0].x = c[0] - r, v[0].y = c[1];
                    v[1].x = c[0], v[1].y = c[1] + r;
                    v[2].x = c[0] + r, v[2].y = c[1] - r;
                    draw_polyline_vertices(f->ctx, "0", 0, v, 3);
                }
            }
        }
        EXPECT_GT(counting.skipped, 8) << "the shortcut was taken";
        EXPECT_GT(std::count_if(with.display.planes[1].begin(), with.display.planes[1].end(),
                                [](std::uint8_t b) { return b != 0; }),
                  100);
        EXPECT_TRUE(with.display.planes == without.display.planes) << w.x_min;
    }
}

}  // namespace
}  // namespace zelk::test
