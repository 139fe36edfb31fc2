// zelk-bench-bounds: the worst drawings under a megabyte we know how to make, generated here,
// each converted and drawn as a batch pass at its limits and at a 10x zoom. For each: the DXF's size, what
// "out.rdx" makes of it, the conversion and the pass. Goals: "out.rdx" within 80 times the
// DXF file, and a pass within 5 seconds (the block budget bounds the work inside blocks,
// whatever "out.rdx" holds). Run by hand, not by ctest; the numbers are in
// docs/performance.md.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/display.h"
#include "devices/mouse.h"
#include "dxf/conversion.h"
#include "records/record_io.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTarget = 1000 * 1000 - 60 * 1000;  // bytes of each drawing, under 1 MB

struct Dxf {
    std::string text;
    void group(int code, const std::string& value) { text += std::to_string(code) + "\n" + value + "\n"; }
    void groups(std::initializer_list<std::pair<int, std::string>> gs) {
        for (const auto& [c, v] : gs) group(c, v);
    }
    void header(bool fill) {
        groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$LIMMIN"}, {10, "0"}, {20, "0"}, {9, "$LIMMAX"}, {10, "100"},
                {20, "75"}, {9, "$FILLMODE"}, {70, fill ? "1" : "0"}, {0, "ENDSEC"}});
    }
    void begin(const char* section) { groups({{0, "SECTION"}, {2, section}}); }
    void end_section() { group(0, "ENDSEC"); }
    void block(const std::string& name) { groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}); }
    void end_block() { group(0, "ENDBLK"); }
    void insert(const std::string& name, double x, double y) {
        groups({{0, "INSERT"}, {8, "0"}, {2, name}, {10, std::to_string(x)}, {20, std::to_string(y)}});
    }
    // An MTEXT of `body` in pieces of 250 characters, `width` wide at height 1.
    void mtext(const std::string& body, const char* width, double x = 1, double y = 70) {
        groups({{0, "MTEXT"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {40, "1"}, {41, width}});
        std::size_t at = 0;
        for (; body.size() - at > 250; at += 250) group(3, body.substr(at, 250));
        group(1, body.substr(at));
    }
    void text_entity(const std::string& value, double x, double y, double height) {
        groups({{0, "TEXT"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {40, std::to_string(height)},
                {1, value}});
    }
    void line(double x1, double y1, double x2, double y2) {
        groups({{0, "LINE"}, {8, "0"}, {10, std::to_string(x1)}, {20, std::to_string(y1)}, {11, std::to_string(x2)},
                {21, std::to_string(y2)}});
    }
    void solid(double x, double y, double w, double h) {
        groups({{0, "SOLID"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)},
                {11, std::to_string(x + w)}, {21, std::to_string(y)}, {12, std::to_string(x)},
                {22, std::to_string(y + h)}, {13, std::to_string(x + w)}, {23, std::to_string(y + h)}});
    }
    // A HATCH bounded by one polyline path of the points (x, y pairs), islands after it: solid,
    // or of one family of lines `spacing` apart with `dashes`.
    void hatch(const std::vector<std::vector<double>>& paths, bool solid, const std::string& spacing = "1",
               const std::vector<std::string>& dashes = {}) {
        groups({{0, "HATCH"}, {8, "0"}, {2, solid ? "SOLID" : "USER"}, {70, solid ? "1" : "0"}, {71, "0"},
                {91, std::to_string(paths.size())}});
        for (const std::vector<double>& p : paths) {
            groups({{92, "2"}, {72, "0"}, {73, "1"}, {93, std::to_string(p.size() / 2)}});
            for (std::size_t i = 0; i + 1 < p.size(); i += 2) groups({{10, std::to_string(p[i])}, {20, std::to_string(p[i + 1])}});
            group(97, "0");
        }
        groups({{75, "0"}, {76, "1"}});
        if (!solid) {
            groups({{78, "1"}, {53, "30"}, {43, "0"}, {44, "0"}, {45, "0"}, {46, spacing},
                    {79, std::to_string(dashes.size())}});
            for (const std::string& d : dashes) group(49, d);
        }
        group(98, "0");
    }
    void finish() { groups({{0, "EOF"}}); }
};

// 64 K characters of MTEXT, the most one entity keeps.
std::string repeated(const std::string& piece) {
    std::string s;
    while (s.size() + piece.size() <= 64 * 1024) s += piece;
    return s;
}

// Fills the ENTITIES section with MTEXT of `body` until the drawing is near the target.
void pad_with_mtext(Dxf& d, const std::string& body, const char* width) {
    while (d.text.size() + body.size() + 400 < kTarget) d.mtext(body, width);
}

// Levels of blocks, each inserting the one below ten times; `bottom` fills the lowest.
void nested_blocks(Dxf& d, int levels, const std::function<void(Dxf&)>& bottom) {
    d.block("L0");
    bottom(d);
    d.end_block();
    for (int i = 1; i < levels; ++i) {
        d.block("L" + std::to_string(i));
        for (int k = 0; k < 10; ++k) d.insert("L" + std::to_string(i - 1), k * 0.5, k * 0.3);
        d.end_block();
    }
}

struct Drawing {
    const char* name;
    std::function<std::string()> make;
};

std::string mtext_only(const std::string& piece, const char* width) {
    Dxf d;
    d.header(false);
    d.begin("ENTITIES");
    pad_with_mtext(d, repeated(piece), width);
    d.end_section();
    d.finish();
    return d.text;
}

// Inserts of nested blocks, then MTEXT that makes "out.rdx" as large as it can.
std::string nested(int levels, bool fill, const std::function<void(Dxf&)>& bottom) {
    Dxf d;
    d.header(fill);
    d.begin("BLOCKS");
    nested_blocks(d, levels, bottom);
    d.end_section();
    d.begin("ENTITIES");
    for (int k = 0; k < 10; ++k) d.insert("L" + std::to_string(levels - 1), k * 3.0, k * 2.0);
    pad_with_mtext(d, repeated("x\\P"), "0.001");
    d.end_section();
    d.finish();
    return d.text;
}

// A ring of n points round (50, 37), r across.
std::vector<double> ring(int n, double r) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        p.push_back(50 + r * std::cos(a));
        p.push_back(37 + r * 0.7 * std::sin(a) * (1 + 0.3 * std::sin(17 * a)));
    }
    return p;
}

// Pattern hatches whose lines have next to no spacing, round rings of many points, as many
// as the drawing holds: each is found too dense and kept as its boundary.
std::string dense_hatches_only() {
    Dxf d;
    d.header(false);
    d.begin("ENTITIES");
    const std::vector<double> points = ring(2000, 30);
    while (d.text.size() + 60 * 1000 < kTarget) d.hatch({points}, false, "1e-30", {"1e-30", "-1e-30"});
    d.end_section();
    d.finish();
    return d.text;
}

const Drawing kDrawings[] = {
    {"MTEXT, words of one letter, width 0.001", [] { return mtext_only("a ", "0.001"); }},
    {"MTEXT, one long word, width 0.001", [] { return mtext_only("abcdefghij", "0.001"); }},
    {"MTEXT, a paragraph per letter", [] { return mtext_only("x\\P", "0"); }},
    {"nested MTEXT blocks and MTEXT", [] {
         return nested(6, false, [](Dxf& d) { d.mtext(std::string(4000, 'W'), "0.001", 0, 74); });
     }},
    {"nested long texts and MTEXT", [] {
         return nested(7, false, [](Dxf& d) {
             for (int i = 0; i < 10; ++i) d.text_entity(std::string(79, 'M'), 0, i * 7.0, 6);
         });
     }},
    {"nested long lines and MTEXT", [] {
         return nested(7, false, [](Dxf& d) {
             for (int i = 0; i < 10; ++i) d.line(0, i * 7.0, 100, 75 - i * 7.0);
         });
     }},
    {"nested circles and MTEXT", [] {
         return nested(7, false, [](Dxf& d) {
             for (int i = 0; i < 10; ++i)
                 d.groups({{0, "CIRCLE"}, {8, "0"}, {10, "50"}, {20, "37"}, {40, std::to_string(36 - i)}});
         });
     }},
    {"nested wide polylines (fill on) and MTEXT", [] {
         return nested(7, true, [](Dxf& d) {
             d.groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {40, "20"}, {41, "20"}});
             for (int i = 0; i < 6; ++i)
                 d.groups({{0, "VERTEX"}, {8, "0"}, {10, std::to_string(i % 2 ? 95 : 5)}, {20, std::to_string(5 + i * 13)}});
             d.group(0, "SEQEND");
         });
     }},
    {"pattern hatches of no spacing, 2000 points each", dense_hatches_only},
    // At the piece bound: 100 x 75 units of lines 0.0045 apart at 30 degrees.
    {"nested dense pattern hatches and MTEXT", [] {
         return nested(7, false, [](Dxf& d) { d.hatch({{0, 0, 100, 0, 100, 75, 0, 75}}, false, "0.0045"); });
     }},
    {"nested solid hatches with islands (fill on) and MTEXT", [] {
         return nested(7, true, [](Dxf& d) { d.hatch({ring(3000, 45), ring(2000, 20), ring(1000, 8)}, true); });
     }},
    {"nested fills (fill on) and MTEXT", [] {
         return nested(7, true, [](Dxf& d) {
             d.solid(0, 0, 100, 75);
             d.solid(1, 1, 98, 73);
         });
     }},
};

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

int main() {
    const fs::path work = fs::temp_directory_path() / ("zelk-bench-bounds-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string dir = work.string() + "/";
    bool all_met = true;
    double worst_ratio = 0, worst_pass = 0;
    std::printf("%-42s %9s %10s %7s %9s %8s %8s\n", "drawing", "DXF KB", "out.rdx MB", "ratio", "convert s",
                "limits s", "zoom s");
    for (const Drawing& drawing : kDrawings) {
        const std::string text = drawing.make();
        const std::string dxf_path = dir + "drawing.dxf";
        if (std::FILE* f = std::fopen(dxf_path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        zelk::DrawingTables tables;
        zelk::DrawingInfo info;
        zelk::DisplayFlags flags;
        flags.bits = zelk::DISPLAY_QUIET;
        std::FILE* dxf = std::fopen(dxf_path.c_str(), "rb");
        std::FILE* rdx = std::fopen((dir + "out.rdx").c_str(), "w+b");
        if (!dxf || !rdx) {
            std::fprintf(stderr, "cannot open the drawing or the record file in %s\n", dir.c_str());
            return 1;
        }
        // As the program does: the DXF file's size sets the growing part of the budget.
        info.drawing_size = text.size();
        const auto t = Clock::now();
        {
            zelk::DxfInput input(dxf);
            zelk::DxfReader reader(input, tables, info, flags);
            reader.block_directory = dir;
            zelk::RecordWriter writer(rdx);
            zelk::convert_dxf(reader, writer);
            writer.flush();
        }
        const double convert_time = seconds_since(t);
        std::fclose(dxf);
        const double rdx_bytes = static_cast<double>(std::ftell(rdx));

        zelk::Display display;
        zelk::MouseDriver mouse;
        zelk::TextState text_state;
        zelk::ViewState view;
        zelk::RenderContext ctx(display, mouse, text_state, tables, info, flags, view);
        ctx.block_directory = dir;
        // At the limits, and zoomed 10 times into the corner where the texts begin.
        const zelk::ViewWindow zoomed{0, 67.5, 10, 75};
        double pass_time = 0, times[2] = {};
        int view_index = 0;
        bool spent = false;
        for (const zelk::ViewWindow& window : {info.limits, zoomed}) {
            double best = 1e300;
            for (int round = 0; round < 2; ++round) {
                const auto p = Clock::now();
                std::rewind(rdx);
                zelk::draw_record_file(ctx, rdx, window, zelk::BATCH_VIEW);
                best = std::min(best, seconds_since(p));
                spent = spent || ctx.block_records_left <= 0;
            }
            times[view_index++] = best;
            pass_time = std::max(pass_time, best);
        }
        std::fclose(rdx);
        const double ratio = rdx_bytes / static_cast<double>(text.size());
        std::printf("%-42s %9.0f %10.1f %6.1fx %9.3f %8.3f %8.3f%s\n", drawing.name, text.size() / 1000.0,
                    rdx_bytes / 1e6, ratio, convert_time, times[0], times[1], spent ? "  (block budget spent)" : "");
        worst_ratio = std::max(worst_ratio, ratio);
        worst_pass = std::max(worst_pass, pass_time);
        all_met = all_met && ratio <= 80 && pass_time <= 5;
        for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    }
    std::printf("goal: out.rdx within 80x the DXF file: worst %.1fx, %s\n", worst_ratio,
                worst_ratio <= 80 ? "met" : "NOT met");
    std::printf("goal: a pass within 5 s: worst %.2f s, %s\n", worst_pass, worst_pass <= 5 ? "met" : "NOT met");
    std::error_code ec;
    fs::remove_all(work, ec);
    return all_met ? 0 : 1;
}
