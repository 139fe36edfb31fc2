// zelk-bench-render [FILE.dxf] [MB]: converts a drawing, then times redrawing it (batch
// passes on the software display) at its limits, with fill on, at a 10x zoom on the limits'
// centre and in fast display, beside the conversion of the same drawing in the same run and
// the time to merely read "out.rdx" once through the record reader. Without FILE a drawing of
// MB megabytes (default 100) is generated in a temporary directory first. Each time is the
// best of three. Goals: a pass at the limits within 1.2x the conversion, one at a 10x zoom no
// slower than at the limits, one with fill on within 4x the conversion. Run by hand, not by
// ctest. A third argument, 1 to 6, runs only that one of the six passes (for a profiler).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "devices/display.h"
#include "devices/mouse.h"
#include "dxf/conversion.h"
#include "gendxf.h"
#include "records/record_io.h"
#include "render/parallel_pass.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The rings and pieces after a Fill record's header.
bool skip_fill_payload(zelk::RecordReader& reader, const std::uint8_t* header) {
    std::vector<std::uint8_t> payload(zelk::fill_payload_size(zelk::decode_fill_header(header)));
    return payload.empty() || reader.read_exact(payload.data(), payload.size());
}

// Reading "out.rdx" once, record by record, as a pass does but with no drawing at all.
std::uint64_t read_records(std::FILE* file) {
    std::rewind(file);
    zelk::RecordReader reader(file);
    std::vector<std::uint8_t> body(zelk::kPolylineRecordSize);
    std::uint64_t records = 0;
    for (int kind = reader.read_kind(); kind != -1 && kind != 10; kind = reader.read_kind()) {
        const std::size_t size = zelk::record_body_size(kind);
        if (size == 0) continue;
        if (!reader.read_exact(body.data(), size)) break;
        ++records;
        if (kind == 2) {
            const zelk::PolylineRecord p = zelk::decode_polyline(body.data());
            std::uint8_t v[zelk::kVertexRecordSize];
            for (int i = 0; i < p.vertex_count; ++i)
                if (!reader.read_exact(v, sizeof v)) return records;
        } else if (kind == int(zelk::RecordKind::Fill) && !skip_fill_payload(reader, body.data())) {
            return records;
        }
    }
    return records;
}

// Entities a full pass hands to the drawers: the records of a record file and, for each
// INSERT, those of its block file and the blocks it inserts, a block already open further up
// being cut as the pass cuts it. Counted once per block name.
std::uint64_t count_entities(const std::string& dir, std::FILE* file, int end_kind,
                             std::map<std::string, std::uint64_t>& memo, std::vector<std::string>& chain);

std::uint64_t count_block(const std::string& dir, const std::string& name,
                          std::map<std::string, std::uint64_t>& memo, std::vector<std::string>& chain) {
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) return 0;
    if (auto it = memo.find(name); it != memo.end()) return it->second;
    std::FILE* f = std::fopen((dir + name).c_str(), "rb");
    if (!f) return memo[name] = 0;
    chain.push_back(name);
    const std::uint64_t n = count_entities(dir, f, 12, memo, chain);
    chain.pop_back();
    std::fclose(f);
    return memo[name] = n;
}

std::uint64_t count_entities(const std::string& dir, std::FILE* file, int end_kind,
                             std::map<std::string, std::uint64_t>& memo, std::vector<std::string>& chain) {
    zelk::RecordReader reader(file);
    std::vector<std::uint8_t> body(zelk::kPolylineRecordSize);
    std::uint64_t n = 0;
    for (int kind = reader.read_kind(); kind != -1 && kind != end_kind; kind = reader.read_kind()) {
        const std::size_t size = zelk::record_body_size(kind);
        if (size == 0) continue;
        if (!reader.read_exact(body.data(), size)) break;
        ++n;
        if (kind == 2) {
            const zelk::PolylineRecord p = zelk::decode_polyline(body.data());
            std::uint8_t v[zelk::kVertexRecordSize];
            for (int i = 0; i < p.vertex_count; ++i)
                if (!reader.read_exact(v, sizeof v)) return n;
        } else if (kind == int(zelk::RecordKind::Fill)) {
            if (!skip_fill_payload(reader, body.data())) return n;
        } else if (kind == 9) {
            const zelk::InsertRecord ins = zelk::decode_insert(body.data());
            n += count_block(dir, zelk::block_file_name(zelk::field_string(ins.block_name)), memo, chain);
        }
    }
    return n;
}

// Takes every drawing operation and does nothing: what a pass costs without the rasteriser.
struct NullCanvas final : zelk::WorldCanvas {
    void set_colour(int) override {}
    void set_line_style(std::uint16_t) override {}
    void move_to(double, double) override {}
    void line_to(double, double) override {}
    void set_pixel(double, double) override {}
    void flood_fill(double, double, int) override {}
    void text(const zelk::TextRecord&, int, bool, const zelk::ScreenRect&, const zelk::ViewWindow&) override {}
};

template <class F>
double best_of(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        f();
        best = std::min(best, seconds_since(t));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::temp_directory_path() / ("zelk-bench-render-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string dir = work.string() + "/";
    std::string dxf_path = argc > 1 ? argv[1] : "";
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 100.0;
    if (dxf_path.empty() || dxf_path == "-") {
        dxf_path = dir + "generated.dxf";
        std::FILE* f = std::fopen(dxf_path.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", dxf_path.c_str());
            return 1;
        }
        const auto t = Clock::now();
        const std::uint64_t bytes = zelk::bench::generate_dxf(f, megabytes);
        std::fclose(f);
        std::printf("generated %.1f MB in %.2f s\n", bytes / 1e6, seconds_since(t));
    }

    zelk::DrawingTables tables;
    zelk::DrawingInfo info;
    zelk::DisplayFlags flags;
    flags.bits = zelk::DISPLAY_QUIET;
    std::FILE* rdx = nullptr;
    // Each round converts afresh into new record files.
    double convert_time = 1e300;
    for (int round = 0; round < 3; ++round) {
        if (rdx) std::fclose(rdx);
        tables = zelk::DrawingTables{};
        info = zelk::DrawingInfo{};
        flags.bits = zelk::DISPLAY_QUIET;
        std::FILE* dxf = std::fopen(dxf_path.c_str(), "rb");
        rdx = std::fopen((dir + "out.rdx").c_str(), "w+b");
        if (!dxf || !rdx) {
            std::fprintf(stderr, "cannot open %s or the record file\n", dxf_path.c_str());
            return 1;
        }
        const auto t = Clock::now();
        zelk::DxfInput input(dxf);
        zelk::DxfReader reader(input, tables, info, flags);
        reader.block_directory = dir;
        zelk::RecordWriter writer(rdx);
        zelk::convert_dxf(reader, writer);
        writer.flush();
        convert_time = std::min(convert_time, seconds_since(t));
        std::fclose(dxf);
    }
    std::printf("converted in %.3f s: out.rdx %.1f MB, %zu blocks\n", convert_time, std::ftell(rdx) / 1e6,
                tables.blocks.block_count);
    // As the program does: the block budget grows with the DXF file.
    std::error_code size_error;
    info.drawing_size = fs::file_size(dxf_path, size_error);

    std::uint64_t records = 0;
    const double read_time = best_of(3, [&] { records = read_records(rdx); });
    std::printf("read out.rdx once:      %8.3f s  (%llu records, %.1f M records/s)\n", read_time,
                static_cast<unsigned long long>(records), records / read_time / 1e6);

    std::uint64_t entities = 0;
    {
        std::map<std::string, std::uint64_t> memo;
        std::vector<std::string> chain;
        std::rewind(rdx);
        entities = count_entities(dir, rdx, 10, memo, chain);
        std::printf("a full pass draws %llu entities, %llu of them from blocks\n",
                    static_cast<unsigned long long>(entities), static_cast<unsigned long long>(entities - records));
    }

    zelk::Display display;
    zelk::MouseDriver mouse;
    zelk::TextState text;
    zelk::ViewState view;
    zelk::RenderContext ctx(display, mouse, text, tables, info, flags, view);
    ctx.block_directory = dir;

    const zelk::ViewWindow limits = info.limits;
    const float cx = (limits.x_min + limits.x_max) / 2, cy = (limits.y_min + limits.y_max) / 2;
    const float hw = (limits.x_max - limits.x_min) / 20, hh = (limits.y_max - limits.y_min) / 20;
    NullCanvas null_canvas;
    struct View {
        const char* name;
        zelk::ViewWindow window;
        std::uint8_t bits;
        zelk::WorldCanvas* canvas;
        int threads = 0;  // 0: as the pass chooses
    };
    const View views[] = {
        {"redraw at the limits:  ", limits, zelk::DISPLAY_QUIET, nullptr},
        {"pass, drawing nothing: ", limits, zelk::DISPLAY_QUIET, &null_canvas},
        {"redraw with fill on:   ", limits, zelk::DISPLAY_QUIET | zelk::DISPLAY_FILL, nullptr},
        {"redraw at a 10x zoom:  ", {cx - hw, cy - hh, cx + hw, cy + hh}, zelk::DISPLAY_QUIET, nullptr},
        {"redraw fast (-F):      ", limits, zelk::DISPLAY_QUIET | zelk::DISPLAY_FAST, nullptr},
        {"limits, one thread:    ", limits, zelk::DISPLAY_QUIET, nullptr, 1},
    };
    std::printf("the pass draws with %d threads (%u cores); fill on and the pass drawing nothing on one\n",
                zelk::pass_thread_count(ctx), std::thread::hardware_concurrency());
    const int only = argc > 3 ? std::atoi(argv[3]) : 0;
    double times[std::size(views)] = {};
    std::uint64_t hashes[std::size(views)] = {};
    for (const View& v : views) {
        if (only != 0 && only != &v - views + 1) continue;  // one outside 1 to 6 runs none
        flags.bits = v.bits;
        ctx.canvas = v.canvas ? v.canvas : &ctx.display_canvas;
        ctx.pass_threads = v.threads;
        bool budget_spent = false;
        const double t = best_of(3, [&] {
            std::rewind(rdx);
            zelk::draw_record_file(ctx, rdx, v.window, zelk::BATCH_VIEW);
            budget_spent = ctx.block_records_left <= 0;
        });
        times[&v - views] = t;
        hashes[&v - views] = zelk::picture_hash(display);
        std::printf("%s%8.3f s  %5.2fx the conversion  %5.1f M entities/s  picture %016llx%s\n", v.name, t,
                    t / convert_time, double(entities) / t / 1e6, static_cast<unsigned long long>(hashes[&v - views]),
                    budget_spent ? "  (block budget spent: inserts left out)" : "");
    }
    ctx.pass_threads = 0;
    if (times[0] > 0 && times[5] > 0)
        std::printf("at the limits with %d threads: %.2fx as fast as on one, %s\n", zelk::pass_thread_count(ctx),
                    times[5] / times[0], hashes[0] == hashes[5] ? "the same picture" : "PICTURES DIFFER");
    auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    if (times[0] > 0)
        std::printf("goal: at the limits within 1.2x the conversion: %.2fx, %s\n", times[0] / convert_time,
                    verdict(times[0] <= 1.2 * convert_time));
    if (times[2] > 0)
        std::printf("goal: fill on within 4x the conversion: %.2fx, %s\n", times[2] / convert_time,
                    verdict(times[2] <= 4 * convert_time));
    if (times[0] > 0 && times[3] > 0)
        std::printf("goal: a 10x zoom no slower than the limits: %.2fx the limits, %s\n", times[3] / times[0],
                    verdict(times[3] <= times[0]));

    std::fclose(rdx);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
