// A pass drawn by several threads against the same pass drawn on one: the pictures, the block
// budget and every setting the records leave behind must be the same, for whole drawings in
// every view that draws no fills, batch and interactive, cut into runs of one record, a few,
// and the pass's own. Where the threads could not give the same picture (fills, a spent
// budget, a mark that changes the shadow colour) the pass must draw on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert_helper.h"
#include "support/record_files.h"
#include "test_drawings.h"
#include "core/interrupt.h"
#include "render/parallel_pass.h"
#include "render/pass.h"
#include "placed_drawings.h"
#include "text/text.h"
#include "support/corpus.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

// Everything a pass leaves that anything after it could see.
struct PassResult {
    std::uint64_t hash = 0, work = 0;
    std::int64_t budget_left = 0;
    int colour = 0, cur_x = 0, cur_y = 0, text_colour = 0, shadow_colour = 0, loaded_font = 0, current_font_rows = 0;
    int visibility = 0, entity_colour = 0;
    std::uint16_t line_style = 0, pass_line_style = 0;
    bool cur_world_exact = false;
    double cur_wx = 0, cur_wy = 0;
    bool operator==(const PassResult&) const = default;
};

std::string describe(const PassResult& r) {
    char s[400];
    std::snprintf(s, sizeof s,
                  "hash %016llx work %llu budget %lld colour %d style %04x at (%d, %d) exact %d (%g, %g) "
                  "text %d shadow %d font %d/%d pointer %d entity %d pass style %04x",
                  static_cast<unsigned long long>(r.hash), static_cast<unsigned long long>(r.work),
                  static_cast<long long>(r.budget_left), r.colour, r.line_style, r.cur_x, r.cur_y,
                  r.cur_world_exact, r.cur_wx, r.cur_wy, r.text_colour, r.shadow_colour, r.loaded_font,
                  r.current_font_rows, r.visibility, r.entity_colour, r.pass_line_style);
    return s;
}

PassResult result_of(const RenderFixture& f) {
    PassResult r;
    r.hash = picture_hash(f.display);
    r.work = f.display.work;
    r.budget_left = f.ctx.block_records_left;
    r.colour = f.display.colour;
    r.line_style = f.display.line_style;
    r.cur_x = f.display.cur_x, r.cur_y = f.display.cur_y;
    r.cur_world_exact = f.display.cur_world_exact;
    if (r.cur_world_exact) r.cur_wx = f.display.cur_wx, r.cur_wy = f.display.cur_wy;
    r.text_colour = f.text.text_colour;
    r.shadow_colour = f.text.shadow_colour;
    r.loaded_font = f.text.loaded_text_font;
    r.current_font_rows = f.text.font.rows;
    r.visibility = f.mouse.visibility;
    r.entity_colour = f.ctx.entity_colour;
    r.pass_line_style = f.ctx.line_style;
    return r;
}

// How a pass is spread: the threads and the records of a run (0: the pass's own).
struct Spread {
    const char* label;
    int threads;
    int run_records;
};
constexpr Spread kOneThread{"one thread", 1, 0};
constexpr Spread kSpreads[] = {
    {"3 threads, runs of one record", 3, 1},
    {"4 threads, runs of 7 records", 4, 7},
    {"as the pass chooses", 0, 0},
};

void spread(RenderFixture& f, const Spread& s) {
    f.ctx.pass_threads = s.threads;
    f.ctx.pass_run_records = s.run_records > 0 ? s.run_records : PASS_RUN_RECORDS;
}

struct View {
    const char* name;
    bool zoom;
    std::uint8_t bits;
};
constexpr View kViews[] = {
    {"limits", false, 0},
    {"limits fast", false, DISPLAY_FAST | DISPLAY_FILL},
    {"limits zoom 10x", true, 0},
};

// Converts the drawing (with -E when asked) and draws every view, batch and interactive, on
// one thread and spread; each spread pass must leave what the one-thread pass left. The
// fixture is kept from pass to pass as the viewer keeps its state from redraw to redraw.
void expect_same_as_one_thread(const fs::path& dxf, const std::string& name, bool entities_only) {
    ScratchDirectory dir;
    link_fonts(dir);
    RenderFixture one, many;
    int code_one, code_many;
    one.flags.entities_only = many.flags.entities_only = entities_only ? 1 : 0;
    std::FILE* rdx_one = convert_file(dxf.string(), dir.path.string() + "/", one, code_one);
    if (!rdx_one) return;  // refused drawings draw nothing
    std::FILE* rdx_many = std::fopen((dir.path / "out.rdx").string().c_str(), "rb");
    ASSERT_NE(rdx_many, nullptr);
    many.tables = one.tables;
    many.info = one.info;
    many.ctx.block_directory = one.ctx.block_directory;
    (void)code_many;
    for (RenderFixture* f : {&one, &many}) f->ctx.canvas = &f->ctx.display_canvas;
    std::fseek(rdx_many, 0, SEEK_END);
    const bool has_records = std::ftell(rdx_many) > 1;  // more than the end record
    spread(one, kOneThread);
    for (const View& v : kViews) {
        for (const PassKind batch : {BATCH_VIEW, INTERACTIVE_VIEW}) {
            const ViewWindow window = v.zoom ? zoomed_tenfold(one.info.limits) : one.info.limits;
            one.flags.bits = many.flags.bits = v.bits;
            for (const Spread& s : kSpreads) {
                std::rewind(rdx_one);
                draw_record_file(one.ctx, rdx_one, window, batch);
                spread(many, s);
                std::rewind(rdx_many);
                draw_record_file(many.ctx, rdx_many, window, batch);
                const PassResult a = result_of(one), b = result_of(many);
                EXPECT_EQ(one.ctx.spread_runs, 0u);
                if (v.bits == 0 && has_records) {
                    EXPECT_GT(many.ctx.spread_runs, 0u) << name << ": drawn by the threads";
                }
                EXPECT_EQ(a, b) << name << (entities_only ? " -E" : "") << ", " << v.name
                                << (batch == BATCH_VIEW ? ", batch, " : ", interactive, ") << s.label << "\n  one:    "
                                << describe(a) << "\n  spread: " << describe(b);
            }
        }
    }
    std::fclose(rdx_one);
    std::fclose(rdx_many);
}

TEST(ParallelPass, TheSampleIsDrawnAsOnOneThread) {
    for (const bool e : {false, true}) expect_same_as_one_thread(ZELK_SAMPLE_DXF, "house.dxf", e);
}

TEST(ParallelPass, EveryCorpusDrawingIsDrawnAsOnOneThread) {
    ZELK_REQUIRE_CORPUS(ZELK_CORPUS_DIR);
    const std::vector<fs::path> files = dxf_files_in(ZELK_CORPUS_DIR);
    EXPECT_GT(files.size(), 20u);
    for (const fs::path& p : files)
        for (const bool e : {false, true}) expect_same_as_one_thread(p, p.filename().string(), e);
}

TEST(ParallelPass, PlacedInsertsAreDrawnAsOnOneThread) {
    ScratchDirectory dir;
    int serial = 0;
    for (const PlacedCase& c : placed_cases()) {
        const fs::path path = dir.path / ("placed" + std::to_string(serial++) + ".dxf");
        std::ofstream(path, std::ios::binary) << c.with_blocks;
        expect_same_as_one_thread(path, c.rule, false);
    }
}

TEST(ParallelPass, AGeneratedDrawingIsDrawnAsOnOneThread) {
    ScratchDirectory dir;
    const std::string path = write_generated_drawing(dir.path, 0.1);
    ASSERT_FALSE(path.empty());
    for (const bool e : {false, true}) expect_same_as_one_thread(path, "generated 0.1 MB", e);
    const std::string hatched = write_hatched_drawing(dir.path, 300);
    ASSERT_FALSE(hatched.empty());
    expect_same_as_one_thread(hatched, "300 hatched rooms", false);
}

// Hand-made record files drawn over a 100 x 100 world on one thread and spread into runs of
// one record: what the two leave must agree.
struct Drawn {
    PassResult one, spread;
    std::size_t spread_runs = 0;
};

Drawn draw_both(const RecordBytes& r, std::uint8_t bits, const std::function<void(RenderFixture&)>& setup = {}) {
    Drawn d;
    for (const bool spread_out : {false, true}) {
        RenderFixture f;
        f.ctx.canvas = &f.ctx.display_canvas;
        f.flags.bits = bits;
        if (setup) setup(f);
        f.ctx.pass_threads = spread_out ? 3 : 1;
        f.ctx.pass_run_records = 1;
        OpenRecordFile file(r.bytes);
        draw_record_file(f.ctx, file.file, {0, 0, 100, 100}, BATCH_VIEW);
        (spread_out ? d.spread : d.one) = result_of(f);
        if (spread_out) d.spread_runs = f.ctx.spread_runs;
    }
    return d;
}

int pixel_at(const RecordBytes& r, std::uint8_t bits, const std::function<void(RenderFixture&)>& setup, float x,
             float y) {
    RenderFixture f;
    f.ctx.canvas = &f.ctx.display_canvas;
    f.flags.bits = bits;
    if (setup) setup(f);
    f.ctx.pass_threads = 3;
    f.ctx.pass_run_records = 1;
    OpenRecordFile file(r.bytes);
    draw_record_file(f.ctx, file.file, {0, 0, 100, 100}, BATCH_VIEW);
    int px, py;
    world_to_pixel(f.display, x, y, px, py);
    return get_pixel(f.display, px, py);
}

// The runs are cut as the pass reads: stray bytes are passed over, the end record ends the
// records even with more after it, a record cut short by the end of the file is not drawn, and
// a polyline stays whole with its vertex records.
TEST(ParallelPass, RunsAreCutAsThePassReads) {
    // The threads draw only where every text font can be read ahead, whatever the directory.
    ScratchDirectory dir;
    link_fonts(dir);
    auto vertex = [](float x, float y, float width) {
        VertexRecord v;
        v.x = x, v.y = y, v.width = width;
        return v;
    };
    const std::vector<VertexRecord> square = {vertex(10, 10, 2), vertex(90, 10, 2), vertex(90, 90, 0),
                                              vertex(10, 90, 0), vertex(10, 10, 2)};
    struct Case {
        const char* label;
        std::function<void(RecordBytes&)> records;
        std::size_t runs;
    };
    const Case cases[] = {
        {"stray bytes among the records",
         [](RecordBytes& b) { b.byte(0).line(0, 20, 100, 20).byte(11).byte(12).byte(200).line(0, 40, 100, 40); }, 2},
        {"an end record before more records", [](RecordBytes& b) { b.line(0, 20, 100, 20).end_of_file().line(0, 40, 100, 40); },
         1},
        {"a polyline between lines",
         [&](RecordBytes& b) { b.line(0, 20, 100, 20).polyline(square, 1).line(0, 40, 100, 40).end_of_file(); }, 3},
        {"a line cut short", [](RecordBytes& b) {
             b.line(0, 20, 100, 20).line(0, 40, 100, 40);
             b.bytes.resize(b.bytes.size() - 5);
         }, 1},
        {"a fill between lines",
         [&](RecordBytes& b) {
             b.line(0, 20, 100, 20).fill({{10, 10, 90, 10, 50, 90}}, {20, 20, 80, 20}, FILL_SOLID).line(0, 40, 100, 40);
         },
         3},
        {"a fill cut short", [&](RecordBytes& b) {
             b.line(0, 20, 100, 20).fill({{10, 10, 90, 10, 50, 90}}, {}, FILL_OUTLINE);
             b.bytes.resize(b.bytes.size() - 3);
         }, 1},
        {"a polyline whose vertices are cut short", [&](RecordBytes& b) {
             b.line(0, 20, 100, 20).polyline(square, 1);
             b.bytes.resize(b.bytes.size() - 7);
         }, 1},
    };
    for (const Case& c : cases) {
        RecordBytes r;
        c.records(r);
        const Drawn d = draw_both(r, 0);
        EXPECT_EQ(d.one, d.spread) << c.label << "\n" << describe(d.one) << "\n" << describe(d.spread);
        EXPECT_EQ(d.spread_runs, c.runs) << c.label;
    }
}

// A flood fill stops at what earlier records drew: a line in the solid's colour across its
// corner keeps the corner out of the fill. A layer drawn apart from that line would fill it.
TEST(ParallelPass, FillsAreDrawnOnOneThread) {
    RecordBytes r;
    r.line(10, 70, 30, 90, "RED");
    const float corners[4][2] = {{10, 10}, {90, 10}, {10, 90}, {90, 90}};
    r.solid(corners, "RED").end_of_file();
    auto layers = [](RenderFixture& f) { f.add_layer("RED", 4, "CONTINUOUS"); };
    const Drawn d = draw_both(r, DISPLAY_FILL, layers);
    EXPECT_EQ(d.one, d.spread) << describe(d.one) << "\n" << describe(d.spread);
    EXPECT_EQ(d.spread_runs, 0u);
    EXPECT_EQ(pixel_at(r, DISPLAY_FILL, layers, 13, 87), 0) << "the corner beyond the line is left";
    EXPECT_EQ(pixel_at(r, DISPLAY_FILL, layers, 50, 50), 4) << "the rest is filled";
    EXPECT_EQ(pixel_at(r, DISPLAY_FAST | DISPLAY_FILL, layers, 50, 50), 0) << "fast display fills nothing";
}

// A block costly enough that two of its inserts spend the budget: the pass drawn on one
// thread draws the first two and passes over the rest, which a run of its own, with the
// whole budget, would draw.
TEST(ParallelPass, APassThatSpendsItsBudgetIsDrawnOnOneThread) {
    ScratchDirectory dir;
    link_fonts(dir);
    RecordBytes block;
    for (int i = 0; i < 15; ++i) block.line(-50, float(i), 50, float(i));
    write_file("B.blx", block.end_block().bytes);
    RecordBytes r;
    for (int k = 0; k < 6; ++k) r.insert("B", 50, float(5 + 16 * k));
    r.end_of_file();
    // Each insert costs 15 lines of 480 pixels, about 15 * 32 units.
    auto budget = [](RenderFixture& f) { f.ctx.block_budget = 1200; };
    const Drawn d = draw_both(r, 0, budget);
    EXPECT_EQ(d.one, d.spread) << describe(d.one) << "\n" << describe(d.spread);
    EXPECT_LE(d.spread.budget_left, 0);
    EXPECT_EQ(d.spread_runs, 0u);
    EXPECT_EQ(pixel_at(r, 0, budget, 50, 10), 15) << "the first insert is drawn";
    EXPECT_EQ(pixel_at(r, 0, budget, 50, 90), 0) << "the last one is passed over";
    // Well within the budget the runs are drawn by the threads, and add up to the same.
    auto plenty = [](RenderFixture& f) { f.ctx.block_budget = 100000; };
    const Drawn all = draw_both(r, 0, plenty);
    EXPECT_EQ(all.one, all.spread) << describe(all.one) << "\n" << describe(all.spread);
    EXPECT_EQ(all.spread_runs, 6u);
    EXPECT_EQ(pixel_at(r, 0, plenty, 50, 90), 15);
}

// Colour marks in strings: the text colour starts again at every TEXT, the shadow colour
// carries over to every string drawn after it, the viewer's among them.
TEST(ParallelPass, MarksThatCarryOverAreDrawnOnOneThread) {
    ScratchDirectory dir;
    link_fonts(dir);
    RecordBytes r;
    r.text("A'*B", 10, 10);
    r.text("C'*D'+E", 10, 30);
    r.text("F'-'-G", 10, 50).end_of_file();
    const Drawn d = draw_both(r, 0);
    EXPECT_EQ(d.one, d.spread) << describe(d.one) << "\n" << describe(d.spread);
    EXPECT_EQ(d.spread.shadow_colour, 10) << "two marks up from 8";
    EXPECT_EQ(d.spread_runs, 0u);
    EXPECT_EQ(d.spread.text_colour, 13) << "the last text's colour, 15, two marks down";
    EXPECT_EQ(d.spread.loaded_font, 20) << "the last text's font is current";
}

// Sixteen layers use every colour, so a run's layer has no colour its records are not drawn
// in; black lines (colour 16 is index 0) crossing white ones drawn in earlier runs must
// still show black where they cross.
TEST(ParallelPass, EveryColourOverEarlierRunsShowsAsOnOneThread) {
    // The threads draw only where every text font can be read ahead, whatever the directory.
    ScratchDirectory dir;
    link_fonts(dir);
    RecordBytes r;
    for (int c = 1; c <= 16; ++c) r.line(5, float(5 * c), 95, float(5 * c), ("L" + std::to_string(c)).c_str());
    for (int c = 1; c <= 16; ++c) r.line(float(5 * c), 5, float(5 * c), 95, ("L" + std::to_string(17 - c)).c_str());
    r.end_of_file();
    auto layers = [](RenderFixture& f) {
        for (int c = 1; c <= 16; ++c) {
            LayerEntry row;
            set_field(row.name, "L" + std::to_string(c));
            row.colour = std::int16_t(c);
            set_field(row.linetype, "CONTINUOUS");
            row.visible = 1;
            ASSERT_TRUE(add_layer(f.tables.layers, row));
        }
    };
    const Drawn d = draw_both(r, 0, layers);
    EXPECT_EQ(d.one, d.spread) << describe(d.one) << "\n" << describe(d.spread);
    EXPECT_EQ(d.spread_runs, 32u);
    EXPECT_EQ(pixel_at(r, 0, layers, 5, 40), 0) << "the black upright line over the line of colour 8";
    EXPECT_EQ(pixel_at(r, 0, layers, 52, 40), 8) << "the line of colour 8 elsewhere";
}

// The fonts are read ahead only when all of them can be: a damaged one ends the run at the
// first text that needs it, with its message, after the records before it were drawn.
TEST(ParallelPass, ADamagedFontEndsTheRunAtItsText) {
    for (const int threads : {1, 3}) {
        ScratchDirectory dir;
        write_file("20x12.fon", {'x', ' ', '1', '\n'});  // found first, here
        RenderFixture f;
        f.ctx.canvas = &f.ctx.display_canvas;
        f.ctx.pass_threads = threads;
        f.ctx.pass_run_records = 1;
        std::FILE* console = std::tmpfile();
        f.text.console = console;
        RecordBytes r;
        r.line(0, 50, 100, 50);
        r.text("A", 10, 10).line(50, 0, 50, 100).end_of_file();
        OpenRecordFile file(r.bytes);
        int code = 0;
        try {
            draw_record_file(f.ctx, file.file, {0, 0, 100, 100}, BATCH_VIEW);
        } catch (const ProgramExit& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 7) << threads;
        std::rewind(console);
        char message[200] = {};
        EXPECT_GT(std::fread(message, 1, sizeof message - 1, console), 0u);
        EXPECT_NE(std::string(message).find("BAD FONT FILE"), std::string::npos) << message;
        std::fclose(console);
        int px, py;
        world_to_pixel(f.display, 20, 50, px, py);
        EXPECT_EQ(get_pixel(f.display, px, py), 15) << threads << ": the line before the text";
        world_to_pixel(f.display, 50, 20, px, py);
        EXPECT_EQ(get_pixel(f.display, px, py), 0) << threads << ": the line after it";
    }
}

// A signal ends a spread pass on the calling thread, through the exit routine's exception,
// once the threads have stopped.
TEST(ParallelPass, ASignalEndsASpreadPass) {
    RecordBytes r;
    for (int i = 0; i < 200; ++i) r.line(0, float(i % 100), 100, float(i % 100));
    r.end_of_file();
    RenderFixture f;
    f.ctx.canvas = &f.ctx.display_canvas;
    f.ctx.pass_threads = 3;
    f.ctx.pass_run_records = 5;
    OpenRecordFile file(r.bytes);
    pending_signal = SIGTERM;
    int code = 0;
    try {
        draw_record_file(f.ctx, file.file, {0, 0, 100, 100}, BATCH_VIEW);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    pending_signal = 0;
    EXPECT_EQ(code, SIGNAL_STATUS_BASE + SIGTERM);
}

}  // namespace
}  // namespace zelk::test
