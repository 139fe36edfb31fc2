#include "render/parallel_pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "devices/display.h"
#include "devices/mouse.h"
#include "core/interrupt.h"
#include "records/records.h"
#include "core/worker.h"
#include "render/canvas.h"
#include "render/layers.h"
#include "render/render_context.h"
#include "text/text.h"

namespace zelk {

namespace {

// How often the calling thread, waiting for a run, lets the host look at its window.
constexpr auto BUSY_WAIT = std::chrono::milliseconds(10);

using Planes = std::array<std::vector<std::uint8_t>, 4>;

// The canvas of a drawing thread: its layer's display canvas, noting what the records did to
// the settings that outlast them.
struct LayerCanvas final : WorldCanvas {
    DisplayCanvas inner;
    bool colour_set = false, style_set = false, text_drawn = false, shadow_changed = false;

    LayerCanvas(Display& d, TextState& t) : inner(d, t) {}
    void set_colour(int index) override {
        colour_set = true;
        inner.set_colour(index);
    }
    void set_line_style(std::uint16_t mask) override {
        style_set = true;
        inner.set_line_style(mask);
    }
    void move_to(double x, double y) override { inner.move_to(x, y); }
    void line_to(double x, double y) override { inner.line_to(x, y); }
    void set_pixel(double x, double y) override { inner.set_pixel(x, y); }
    void chain(const double* xy, int n) override { inner.chain(xy, n); }
    void flood_fill(double x, double y, int boundary) override { inner.flood_fill(x, y, boundary); }
    void fill_polygon(const double* xy, const int* sizes, int rings) override { inner.fill_polygon(xy, sizes, rings); }
    void flood_fill_quad(double x, double y, int boundary, const double (&xy)[8]) override {
        inner.flood_fill_quad(x, y, boundary, xy);
    }
    void text(const TextRecord& record, int entity_colour, bool fast, const ScreenRect& area,
              const ViewWindow& fitted) override {
        // A mark in a string changes the shadow colour for every string after it: a run that
        // does so could not be drawn apart from the runs before it.
        const int shadow = inner.text_state.shadow_colour;
        inner.text(record, entity_colour, fast, area, fitted);
        text_drawn = true;
        shadow_changed = shadow_changed || inner.text_state.shadow_colour != shadow;
    }
    bool may_show(double x1, double y1, double x2, double y2) override { return inner.may_show(x1, y1, x2, y2); }
};

// What a run's records did besides their pixels, for the display and the pass after them.
struct RunOutcome {
    bool failed = false;
    std::int64_t consumed = 0;  // of the block budget
    std::uint64_t work = 0;
    std::uint16_t colours = 0;
    bool colour_set = false, style_set = false, text_drawn = false, shadow_changed = false;
    DisplayPen pen;  // what the run's records left on its layer
    std::int16_t entity_colour = 0;
    std::uint16_t pass_line_style = 0;
    int text_colour = 0;
    int font_class = 0;  // of the last text that chose a font, 0 for none
    PointerCountEffect pointer;
};

struct Run {
    std::vector<std::uint8_t> bytes;
    // The layer: its pixels over a blank colour the run's records were not drawn in, so a
    // pixel not of that colour was drawn. A run drawn in that colour after all is drawn once
    // more over the opposite colour: a pixel both layers agree on was drawn.
    Planes first, second;
    bool two_layers = false;
    bool done = false;  // under the queue's lock
    RunOutcome out;
};

// How the pass stood when it began, the same for every run.
struct PassStart {
    Display display;  // the settings; no planes
    int blank = 0;
    std::int64_t budget = 0;
    std::int16_t entity_colour = 0;
    std::uint16_t line_style = 0;
    int shadow_colour = 0;
    PassKind pass_kind = PassKind::batch;
};

struct Worker {
    Display layer;
    MouseDriver mouse;  // never shown: the shows and hides go to `pointer`
    TextState text;
    PointerCountEffect pointer;
    RenderContext ctx;
    LayerCanvas canvas;

    Worker(const RenderContext& main, const PassStart& start, const std::atomic<bool>& cancel,
           std::size_t cache_limit)
        : layer(start.display), text(main.text),
          ctx(layer, mouse, text, main.tables, main.info, main.flags, main.view), canvas(layer, text) {
        ctx.canvas = &canvas;
        ctx.console = main.console;
        ctx.block_directory = main.block_directory;
        ctx.block_bases = main.block_bases;
        ctx.pass_threads = 1;
        ctx.cancel = &cancel;
        ctx.pointer_effect = &pointer;
        ctx.block_cache.start();
        ctx.block_cache.total_limit = cache_limit;
    }

    // Draws the run's records over `planes` filled with colour `blank`.
    void draw(Run& run, Planes& planes, int blank, const PassStart& start) {
        for (int p = 0; p < 4; ++p) planes[p].assign(PLANE_SIZE, ((blank >> p) & 1) ? 0xFF : 0x00);
        layer = start.display;
        std::swap(layer.planes, planes);
        start_fresh_pen(layer);
        keep_current_text_font(text);
        text.shadow_colour = start.shadow_colour;
        canvas.colour_set = canvas.style_set = canvas.text_drawn = canvas.shadow_changed = false;
        pointer = {};
        ctx.entity_colour = start.entity_colour;
        ctx.line_style = start.line_style;
        ctx.open_blocks.clear();
        ctx.block_records_left = start.budget;
        ctx.block_work_mark = 0;

        draw_memory_records(ctx, run.bytes.data(), run.bytes.data() + run.bytes.size(), start.pass_kind);

        std::swap(layer.planes, planes);
        RunOutcome& o = run.out;
        o.consumed = start.budget - ctx.block_records_left;
        o.work = layer.work - start.display.work;
        o.colours = layer.colours_set;
        o.colour_set = canvas.colour_set;
        o.style_set = canvas.style_set;
        o.text_drawn = canvas.text_drawn;
        o.shadow_changed = canvas.shadow_changed;
        o.pen = pen_of(layer);
        o.entity_colour = ctx.entity_colour;
        o.pass_line_style = ctx.line_style;
        o.text_colour = text.text_colour;
        o.font_class = text.loaded_text_font;
        o.pointer = pointer;
    }

    void draw(Run& run, const PassStart& start) {
        run.out = {};
        run.two_layers = false;
        try {
            draw(run, run.first, start.blank, start);
            if ((run.out.colours >> start.blank) & 1) {
                run.two_layers = true;
                draw(run, run.second, start.blank ^ 15, start);
            }
        } catch (...) {
            run.out.failed = true;  // drawn again on the calling thread, which then meets it
        }
    }
};

// A colour no layer gives its entities, nor the pass's present colour, so that a run's
// records are seldom drawn in it; 0 when every colour is taken.
int blank_colour(const RenderContext& ctx) {
    unsigned used = (1u << (DEFAULT_LAYER_COLOUR & 15)) | (1u << 15) | (1u << (ctx.display.colour & 15));
    const LayerTable& table = ctx.tables.layers;
    const int rows = std::clamp<int>(table.layer_count, 0, int(table.entries.size()));
    for (int i = 0; i < rows; ++i) {
        const int c = table.entries[std::size_t(i)].colour;
        used |= (1u << (c & 15)) | (1u << std::clamp(c, 0, 15));
    }
    for (int c = 0; c < 16; ++c)
        if (!((used >> c) & 1)) return c;
    return 0;
}

// The run's pixels put over the display's where the run drew.
void merge_run(Display& d, const Run& run, int blank) {
    std::uint64_t m[4];
    for (int p = 0; p < 4; ++p) m[p] = ((blank >> p) & 1) ? ~0ULL : 0ULL;
    auto word = [](const std::vector<std::uint8_t>& plane, std::size_t i) {
        std::uint64_t v;
        std::memcpy(&v, plane.data() + i, 8);
        return v;
    };
    for (std::size_t i = 0; i < std::size_t(PLANE_SIZE); i += 8) {
        std::uint64_t a[4], drawn = 0;
        for (int p = 0; p < 4; ++p) a[p] = word(run.first[p], i);
        if (run.two_layers) {
            std::uint64_t differ = 0;
            for (int p = 0; p < 4; ++p) differ |= a[p] ^ word(run.second[p], i);
            drawn = ~differ;
        } else {
            for (int p = 0; p < 4; ++p) drawn |= a[p] ^ m[p];
        }
        if (drawn == 0) continue;
        for (int p = 0; p < 4; ++p) {
            const std::uint64_t v = (word(d.planes[p], i) & ~drawn) | (a[p] & drawn);
            std::memcpy(d.planes[p].data() + i, &v, 8);
        }
    }
}

enum class Outcome { Drawn, Stopped, Uncertain };

// The threads and the runs between them.
struct RunQueue {
    std::mutex lock;
    std::condition_variable work, finished;
    std::deque<Run*> waiting;
    bool closed = false;
    std::atomic<bool> cancel{false};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;

    void serve(Worker& w, const PassStart& start) {
        for (;;) {
            Run* run;
            {
                std::unique_lock<std::mutex> hold(lock);
                work.wait(hold, [&] { return !waiting.empty() || closed; });
                if (waiting.empty()) return;
                run = waiting.front();
                waiting.pop_front();
            }
            if (!cancel.load(std::memory_order_relaxed)) w.draw(*run, start);
            {
                std::lock_guard<std::mutex> hold(lock);
                run->done = true;
            }
            finished.notify_all();
        }
    }
    void push(Run* run) {
        {
            std::lock_guard<std::mutex> hold(lock);
            waiting.push_back(run);
        }
        work.notify_one();
    }
    // Stops the threads at their next record and waits for them.
    ~RunQueue() {
        cancel = true;
        {
            std::lock_guard<std::mutex> hold(lock);
            closed = true;
        }
        work.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

// The settings the records leave behind, taken from the last run that changed each.
struct Leftover {
    const RunOutcome* colour = nullptr;
    const RunOutcome* style = nullptr;
    const RunOutcome* position = nullptr;
    const RunOutcome* text = nullptr;
    const RunOutcome* font = nullptr;
    std::uint64_t work = 0;
    std::uint16_t colours = 0;
    std::int64_t consumed = 0;
};

struct ParallelPass {
    RenderContext& ctx;
    std::FILE* file;
    PassStart start;
    std::size_t limit;  // runs in flight
    // Runs outlive the threads that draw them: the queue below is destroyed first.
    std::deque<std::unique_ptr<Run>> in_flight;
    std::vector<std::unique_ptr<Run>> spare;
    std::vector<RunOutcome> merged;  // what each merged run left, in file order
    Leftover left;
    bool file_ended = false;
    RunQueue queue;

    ParallelPass(RenderContext& c, std::FILE* f, std::size_t runs) : ctx(c), file(f), limit(runs) {}

    std::unique_ptr<Run> fresh_run() {
        if (spare.empty()) {
            auto run = std::make_unique<Run>();
            run->bytes.reserve(std::min(ctx.pass_run_bytes, PASS_RUN_BYTES) + kPolylineRecordSize);
            return run;
        }
        std::unique_ptr<Run> run = std::move(spare.back());
        spare.pop_back();
        run->bytes.clear();
        run->done = false;
        return run;
    }

    // The host's look at its window while the calling thread waits; a close or a signal
    // stops the pass there.
    bool keep_going() {
        ctx.host_look();
        leave_if_interrupted();
        return !(ctx.stop_request && *ctx.stop_request);
    }

    // Waits for the oldest run in flight and puts it onto the display.
    Outcome merge_oldest() {
        Run& run = *in_flight.front();
        {
            std::unique_lock<std::mutex> hold(queue.lock);
            while (!run.done) {
                if (queue.finished.wait_for(hold, BUSY_WAIT, [&] { return run.done; })) break;
                hold.unlock();
                if (!keep_going()) return Outcome::Stopped;
                hold.lock();
            }
        }
        const RunOutcome& o = run.out;
        // Each run had the pass's whole block budget. While together they spend less than it,
        // the pass drawn on one thread would have passed over no insert for the budget's sake.
        left.consumed += o.consumed;
        if (o.failed || o.shadow_changed || left.consumed >= start.budget) return Outcome::Uncertain;
        merge_run(ctx.display, run, start.blank);
        planes_changed(ctx.display);
        set_pointer_visibility(ctx.mouse, o.pointer.apply(ctx.mouse.visibility));
        merged.push_back(o);
        spare.push_back(std::move(in_flight.front()));
        in_flight.pop_front();
        return keep_going() ? Outcome::Drawn : Outcome::Stopped;
    }

    Outcome submit(std::unique_ptr<Run>& run) {
        if (!run->bytes.empty()) {
            queue.push(run.get());
            in_flight.push_back(std::move(run));
            run = fresh_run();
        }
        while (in_flight.size() >= limit) {
            const Outcome o = merge_oldest();
            if (o != Outcome::Drawn) return o;
        }
        return Outcome::Drawn;
    }

    // Appends bytes of the file to `bytes` until it holds `size` (a little more when the file
    // has them); false when the file ends first.
    bool read_to(std::vector<std::uint8_t>& bytes, std::size_t size) {
        constexpr std::size_t kPiece = 64 * 1024;
        while (bytes.size() < size) {
            if (file_ended) return false;
            const std::size_t at = bytes.size(), want = std::max(size - at, kPiece);
            bytes.resize(at + want);
            const std::size_t got = std::fread(bytes.data() + at, 1, want, file);
            bytes.resize(at + got);
            if (got < want) file_ended = true;
        }
        return true;
    }

    // Reads "out.rdx" to its end record as the pass does, cutting it into runs of whole
    // records. The file is read a piece at a time straight into the runs; the bytes read past
    // a run's last record begin the next. Stray bytes stay in the runs (their threads pass
    // over them as the pass does); the end record, the end of the file, or a record cut short
    // by it end the records.
    Outcome read_and_draw() {
        std::unique_ptr<Run> run = fresh_run();
        std::vector<std::uint8_t> next;  // read past the run
        // The last style record read: a run cut after it begins with a copy, so that its
        // records are drawn in the style in force where they stand in the file.
        std::array<std::uint8_t, 1 + kStyleRecordSize> style{};
        bool styled = false;
        for (;;) {
            std::vector<std::uint8_t>& bytes = run->bytes;
            bytes.swap(next);
            next.clear();
            std::size_t at = 0;
            if (styled) {
                bytes.insert(bytes.begin(), style.begin(), style.end());
                at = style.size();
            }
            int records = 0;
            bool ended = false;
            for (;;) {
                if (at >= bytes.size() && !read_to(bytes, at + 1)) {
                    ended = true;
                    break;
                }
                const int kind = bytes[at];
                if (kind == int(RecordKind::EndOfFile)) {
                    ended = true;
                    break;
                }
                if (!is_entity_record(kind)) {  // stray bytes, one at a time
                    ++at;
                    continue;
                }
                leave_if_interrupted();
                std::size_t size = 1 + record_body_size(kind);
                bool whole = read_to(bytes, at + size);
                if (whole && kind == int(RecordKind::Polyline)) {
                    size += std::size_t(polyline_vertex_records(bytes.data() + at + 1)) * kVertexRecordSize;
                    whole = read_to(bytes, at + size);
                } else if (whole && kind == int(RecordKind::Fill)) {
                    size += fill_payload_size(decode_fill_header(bytes.data() + at + 1));
                    whole = read_to(bytes, at + size);
                }
                if (!whole) {
                    ended = true;
                    break;
                }
                if (kind == int(RecordKind::Style)) {
                    std::copy_n(bytes.begin() + std::ptrdiff_t(at), style.size(), style.begin());
                    styled = true;
                }
                at += size;
                // The host looks in before and after each record, as when the records were
                // drawn here one by one; a close ends the records at the one just read.
                if (start.pass_kind == PassKind::interactive) {
                    ctx.host_look();
                    ctx.host_look();
                }
                if (ctx.stop_request && *ctx.stop_request) {
                    ended = true;
                    break;
                }
                if (++records >= ctx.pass_run_records || at >= ctx.pass_run_bytes) break;
            }
            next.assign(bytes.begin() + std::ptrdiff_t(std::min(at, bytes.size())), bytes.end());
            bytes.resize(std::min(at, bytes.size()));
            const Outcome o = submit(run);
            if (o != Outcome::Drawn) return o;
            if (ended) break;
        }
        Outcome o = Outcome::Drawn;
        while (o == Outcome::Drawn && !in_flight.empty()) o = merge_oldest();
        return o;
    }

    // The settings the merged runs leave, as the records drawn one after the other leave them.
    void leave_settings() {
        Display& d = ctx.display;
        for (const RunOutcome& o : merged) {
            left.work += o.work;
            left.colours = static_cast<std::uint16_t>(left.colours | o.colours);
            if (o.colour_set) left.colour = &o;
            if (o.style_set) left.style = &o;
            if (o.pen.moved) left.position = &o;
            if (o.text_drawn) left.text = &o;
            if (o.font_class != 0) left.font = &o;
        }
        add_part_counts(d, left.work, left.colours);
        if (left.colour) {
            restore_pen_colour(d, left.colour->pen);
            ctx.entity_colour = left.colour->entity_colour;
        }
        if (left.style) {
            set_line_style(d, left.style->pen.line_style);
            ctx.line_style = left.style->pass_line_style;
        }
        if (const RunOutcome* p = left.position) restore_pen_position(d, p->pen);
        if (left.text) ctx.text.text_colour = left.text->text_colour;
        if (left.font) select_text_font(ctx.text, left.font->font_class);
        ctx.block_records_left = start.budget - left.consumed;
        ctx.spread_runs = merged.size();
    }
};

}  // namespace

int pass_thread_count(const RenderContext& ctx) {
    if (ctx.pass_threads > 0) return std::min(ctx.pass_threads, 64);
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<int>(int(cores), 1, MAX_PASS_THREADS);
}

bool parallel_pass_possible(const RenderContext& ctx, std::FILE* file) {
    const bool fills = ctx.flags.has(DISPLAY_FILL) && !ctx.flags.has(DISPLAY_FAST);
    return pass_thread_count(ctx) > 1 && !ctx.cancel && ctx.canvas == &ctx.display_canvas && !fills &&
           ctx.display.write_mode == WriteMode::Replace && std::ftell(file) >= 0;
}

bool draw_model_records_in_parallel(RenderContext& ctx, std::FILE* file, PassKind pass_kind) {
    const long offset = std::ftell(file);
    if (offset < 0) return false;
    const Planes saved = ctx.display.planes;
    const PointerSave saved_pointer = save_pointer(ctx.mouse);
    Outcome outcome = Outcome::Uncertain;
    try {
        const int threads = pass_thread_count(ctx);
        auto pass = std::make_unique<ParallelPass>(ctx, file, std::size_t(2 * threads + 1));
        PassStart& start = pass->start;
        start.display = ctx.display;
        for (auto& p : start.display.planes) std::vector<std::uint8_t>().swap(p);
        start.blank = blank_colour(ctx);
        start.budget = ctx.block_records_left;
        start.entity_colour = ctx.entity_colour;
        start.line_style = ctx.line_style;
        start.shadow_colour = ctx.text.shadow_colour;
        start.pass_kind = pass_kind;
        const std::size_t cache_limit = std::max<std::size_t>(ctx.block_cache.total_limit / std::size_t(threads), 1);
        RunQueue& queue = pass->queue;
        for (int i = 0; i < threads; ++i) {
            queue.workers.push_back(std::make_unique<Worker>(ctx, start, queue.cancel, cache_limit));
            Worker& w = *queue.workers.back();
            queue.threads.push_back(start_worker([&queue, &w, &start] { queue.serve(w, start); }));
        }
        outcome = pass->read_and_draw();
        if (outcome != Outcome::Uncertain) pass->leave_settings();
    } catch (const std::bad_alloc&) {
        outcome = Outcome::Uncertain;
    } catch (const std::system_error&) {  // no thread to be had
        outcome = Outcome::Uncertain;
    }
    if (outcome != Outcome::Uncertain) return true;
    replace_planes(ctx.display, saved);
    restore_pointer(ctx.mouse, saved_pointer);
    std::fseek(file, offset, SEEK_SET);
    return false;
}

}  // namespace zelk
