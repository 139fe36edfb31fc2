// Everything one drawing pass works with, gathered so a test can build it fresh: the display
// and pointer, the text state, the drawing's tables and header values, the option bits, the
// view state, and the pass's own bookkeeping (the colour of the entity being drawn, the chain
// of open block files).
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/flags.h"
#include "records/tables.h"
#include "render/canvas.h"
#include "render/drawers.h"
#include "core/view_state.h"

namespace zelk {

struct Display;
struct MouseDriver;
struct TextState;

// A block that inserts itself, directly or through other blocks, is cut where its file is
// already open further up; this limit bounds the chain (and so the open block files) besides.
constexpr int MAX_INSERT_DEPTH = 32;
// Blocks of blocks multiply: a few small blocks each inserting the next ten times make a
// picture of billions of records. Drawing inside block files is counted in units: one per
// record (kind bytes, stray ones included), one per BLOCK_WORK_PIXELS pixels the display
// steps over for them, and one per BLOCK_WORK_CHARACTERS characters of a TEXT, whose
// glyphs are looked up even where nothing is drawn. Past the pass's budget further inserts
// are passed over, so a hostile file cannot hang the pass: a record count alone let a few
// kilobytes of nested texts, fills or long lines hold a pass for minutes. The budget is a
// fixed part, a few seconds of drawing at the worst, plus a part that grows with the DXF
// file (DrawingInfo::drawing_size), so that a large real drawing full of inserts is always
// drawn whole. It never grows with "out.rdx": what a drawing under a megabyte can make of
// it has no bearing on the budget (docs/performance.md has the measurements).
constexpr std::int64_t MAX_BLOCK_RECORDS_PER_PASS = 32'000'000;
constexpr std::int64_t BLOCK_BUDGET_BYTES_PER_UNIT = 2;  // one more unit per 2 bytes of the DXF file
// 8 rather than 16: long lines and circles were the dearest units, 5 s for a budget's worth.
constexpr std::uint64_t BLOCK_WORK_PIXELS = 8;
constexpr std::size_t BLOCK_WORK_CHARACTERS = 1;
// A Fill record (a hatch) costs besides BLOCK_WORK_FILL_UNITS units per pattern piece and per
// boundary point: each is a line clipped, or an edge sorted and crossed, even where nothing
// shows, and one hatch holds up to 20 000 pieces and 100 000 points.
constexpr std::int64_t BLOCK_WORK_FILL_UNITS = 3;
// Each copy of an array insert after the first: its map is worked out and its block looked up
// even where the block draws nothing.
constexpr std::int64_t BLOCK_WORK_COPY_UNITS = 4;

// Block files as read within one pass. Inserts of the same few blocks are many (a drawing
// inserts its door block at every door), and opening, reading and closing the file for each
// of them costs more than drawing it. So a pass reads each small block file once, at its
// first insert, and draws its later inserts from those bytes; the bytes are dropped when the
// pass ends, so every redraw still reads every record file from disk. A file too large for
// the bounds, and any file once the bounds are spent, is read from disk at each insert.
constexpr std::size_t BLOCK_CACHE_FILE_LIMIT = 256 * 1024;
constexpr std::size_t BLOCK_CACHE_TOTAL_LIMIT = 8 * 1024 * 1024;
constexpr std::size_t BLOCK_CACHE_NAME_LIMIT = 256;

struct BlockFileCache {
    enum class State { Missing, Held, TooLarge };
    struct Entry {
        State state = State::Missing;
        std::vector<std::uint8_t> bytes;
    };
    bool active = false;  // only inside draw_record_file
    std::size_t total_bytes = 0;
    std::size_t total_limit = BLOCK_CACHE_TOTAL_LIMIT;  // a pass drawn by several threads shares it
    std::unordered_map<std::string, Entry> entries;

    void start() {
        clear();
        active = true;
    }
    void clear() {
        entries.clear();
        total_bytes = 0;
        active = false;
    }
};

// The drawing pass spreads its records over this many threads at most when the context
// leaves the choice to it.
constexpr int MAX_PASS_THREADS = 8;
// A run of records handed to one of them: large enough that the threads rarely wait for one
// another, small enough that the picture starts to show soon and the runs in flight take
// little memory.
constexpr std::size_t PASS_RUN_BYTES = 512 * 1024;
constexpr int PASS_RUN_RECORDS = 4096;

// What a run of pointer shows and hides does to the driver's visibility count, for a part of
// a pass drawn away from the driver: v -> clamp(v + shift, low, high), as the count stays
// within -32768 and 0.
struct PointerCountEffect {
    static constexpr int kLowest = -32768, kHighest = 0;
    int shift = 0, low = kLowest, high = kHighest;

    void step(int by) {  // +1 a show, -1 a hide
        const int l = std::max(low + by, kLowest), h = std::min(high + by, kHighest);
        if (l > h) {
            low = high = high + by < kLowest ? kLowest : kHighest;
        } else {
            shift += by;
            low = l;
            high = h;
        }
    }
    int apply(int v) const { return std::clamp(v + shift, low, high); }
};

// A call to the host, through which a pass that runs for long keeps the window alive. Unset,
// it does nothing (a pass drawn without a window, and the tests).
struct HostLook {
    void (*look)(void* host) = nullptr;
    void* host = nullptr;
    void operator()() const {
        if (look) look(host);
    }
};

struct RenderContext {
    Display& display;
    MouseDriver& mouse;
    TextState& text;
    const DrawingTables& tables;
    const DrawingInfo& info;
    const DisplayFlags& flags;
    ViewState& view;

    DisplayCanvas display_canvas{display, text};
    WorldCanvas* canvas = &display_canvas;  // tests put a recording double here
    std::FILE* console = stdout;            // where the bell of a failed allocation goes
    // Prefix of every block file path, as the converter wrote them; empty: the current directory.
    std::string block_directory;
    // Lets the host look at its window while the pass runs (present the picture as it grows,
    // note a close); the viewer and the programs point it at their devices.
    HostLook host_look;
    // Set by the host when its window was closed: the pass stops between records, so a
    // long redraw does not hold the program up on its way out.
    const bool* stop_request = nullptr;
    // Threads a pass may draw with: 0 leaves it to the pass (one per core, at most
    // MAX_PASS_THREADS), 1 draws every record on the calling thread.
    int pass_threads = 0;
    // Where the pass cuts its runs; tests make them a record or two, so small drawings are
    // cut into many.
    std::size_t pass_run_bytes = PASS_RUN_BYTES;
    int pass_run_records = PASS_RUN_RECORDS;
    // The runs the last pass had drawn by its threads; 0 when it drew on the calling thread.
    std::size_t spread_runs = 0;
    // Set only in the contexts of a pass's drawing threads: the flag that stops them (they
    // never leave the program themselves), and where their pointer shows and hides are kept.
    const std::atomic<bool>* cancel = nullptr;
    PointerCountEffect* pointer_effect = nullptr;

    std::int16_t entity_colour = 0;  // colour of the entity being drawn; fills stop at it
    // The style in force for the records being drawn: the last style record of their file
    // (BYLAYER at the start of each file). And what an entity of colour or line type BYBLOCK
    // is drawn in: the enclosing insert's colour and line-style mask, white and solid for
    // the entities of "out.rdx" itself.
    StyleRecord entity_style;
    std::int16_t block_colour = 15;
    std::uint16_t block_line_style = 0xFFFF;
    // The layer the entities of layer "0" in the block being drawn are on: that of the
    // innermost enclosing insert not itself on "0"; empty for the entities of "out.rdx".
    char block_layer[32]{};
    // The line-style mask in force for the entity being drawn: the layer's, or under -E the
    // one the pass found. An outline drawn unbroken for a fill puts it back afterwards.
    std::uint16_t line_style = 0xFFFF;
    // The vertex slots of the polyline being drawn, and one more for a closing copy.
    std::array<VertexRecord, POLYLINE_SLOTS + 1> vertex_buffer{};
    // The quads of the polyline being drawn, one per segment of those vertices; a longer
    // vertex list (from a caller other than the pass) gets memory of its own.
    std::array<PolylineQuad, POLYLINE_SLOTS> quad_buffer{};
    // The Fill record being drawn, its bytes and what they hold, and the drawer's working
    // room, kept for the pass's next one.
    std::vector<std::uint8_t> fill_bytes;
    FillPayload fill_payload;
    std::vector<int> fill_sizes;
    std::vector<double> fill_xy, fill_chain;

    // Pass bookkeeping: the block files open right now, outermost first, and what is left of
    // the pass's budget of block records.
    std::vector<std::string> open_blocks;
    std::int64_t block_records_left = MAX_BLOCK_RECORDS_PER_PASS;
    // The fixed part of each pass's budget; tests make it small to stay quick.
    std::int64_t block_budget = MAX_BLOCK_RECORDS_PER_PASS;
    // The display's work counter up to which block drawing has been charged to the budget.
    std::uint64_t block_work_mark = 0;
    BlockFileCache block_cache;
    // The base points of the blocks whose base point is not the origin, by block file name:
    // taken off every point of the block before its insert's scales, rotation and move.
    // Gathered from the block table at the start of each pass.
    std::unordered_map<std::string, PointF> block_bases;

    RenderContext(Display& d, MouseDriver& m, TextState& t, const DrawingTables& tb,
                  const DrawingInfo& i, const DisplayFlags& f, ViewState& v)
        : display(d), mouse(m), text(t), tables(tb), info(i), flags(f), view(v) {}
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;
};

}  // namespace zelk
