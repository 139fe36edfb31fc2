// Everything one drawing pass works with, gathered so a test can build it fresh: the display
// and pointer, the text state, the drawing's tables and header values, the option bits, the
// view state, and the pass's own bookkeeping (the colour of the entity being drawn, the chain
// of open block files).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "records/flags.h"
#include "records/tables.h"
#include "render/canvas.h"
#include "viewer/view_state.h"

namespace zelk {

struct Display;
struct MouseDriver;
struct TextState;

// A block that inserts itself, directly or through other blocks, is cut where its file is
// already open further up; this limit bounds the chain (and so the open block files) besides.
constexpr int MAX_INSERT_DEPTH = 32;
// Blocks of blocks multiply: a few small blocks each inserting the next ten times make a
// picture of billions of records. Past this many records (kind bytes, stray ones included)
// read from block files in one pass, further inserts are passed over, so a hostile file
// cannot hang the pass.
constexpr std::int64_t MAX_BLOCK_RECORDS_PER_PASS = 20'000'000;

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

    std::int16_t entity_colour = 0;
    // The vertex slots of the polyline being drawn, and one more for a closing copy.
    std::array<VertexRecord, POLYLINE_SLOTS + 1> vertex_buffer{};  // colour of the entity being drawn; fills stop at it

    // Pass bookkeeping: the block files open right now, outermost first, and what is left of
    // the pass's budget of block records.
    std::vector<std::string> open_blocks;
    std::int64_t block_records_left = MAX_BLOCK_RECORDS_PER_PASS;

    RenderContext(Display& d, MouseDriver& m, TextState& t, const DrawingTables& tb,
                  const DrawingInfo& i, const DisplayFlags& f, ViewState& v)
        : display(d), mouse(m), text(t), tables(tb), info(i), flags(f), view(v) {}
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;
};

}  // namespace zelk
