// One drawing pass over the record files: "out.rdx" record by record, each record to its
// drawer, an INSERT through its block file under the insert's scale, rotation and position.
// The record files are the display list: every redraw reads them again.
#pragma once
#include <cstdio>

#include "records/records.h"
#include "render/drawers.h"
#include "core/view.h"

namespace zelk {

struct RenderContext;

constexpr int BATCH_VIEW = 1;
constexpr int INTERACTIVE_VIEW = 0;

// One full pass: sets up the view for `window`, then reads `file` from where it stands (the
// callers rewind it) up to the end record 10, or the end of the file when that comes first.
// batch 1: no pointer during the pass; anything else: interactive, the hourglass while it runs.
void draw_record_file(RenderContext& ctx, std::FILE* file, ViewWindow window, int batch);

// The records part of a pass, without the view set-up and the pointer shapes: `file` from
// where it stands up to the end record 10, with the pass's bookkeeping of block files. The
// extents are measured through it.
void draw_model_records(RenderContext& ctx, std::FILE* file, int batch);

// Draws the records of one open block file, up to its end record 12 or the end of the file,
// each carried into the enclosing drawing's coordinates by `insert`.
void draw_block_file(RenderContext& ctx, std::FILE* file, InsertRecord insert, int batch);

// Opens the block file named by `insert` and draws it, every copy of its columns and rows,
// the block's base point taken off first. A missing or unreadable file is passed
// over; so is a block whose file is already open further up the chain (a block inserting
// itself), one past MAX_INSERT_DEPTH, and any once the pass's block record budget is spent.
void draw_insert(RenderContext& ctx, InsertRecord insert, int batch);

// The base point of the block `insert` names, (0, 0) unless the block table gave another.
PointF block_base_point(const RenderContext& ctx, const InsertRecord& insert);
// Fills ctx.block_bases from the drawing's block table.
void gather_block_bases(RenderContext& ctx);

// The batch view's drawing: "out.rdx" rewound and drawn once over the drawing limits.
void run_batch_view(RenderContext& ctx, std::FILE* out_rdx);

}  // namespace zelk
