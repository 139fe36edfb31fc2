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

// The batch view hides the pointer for the whole pass. An interactive pass draws into the
// drawing area of the viewer's screen with the pointer shown, hiding it around each record,
// and the host looks at its window between records.
enum class PassKind { batch, interactive };
constexpr PassKind BATCH_VIEW = PassKind::batch;
constexpr PassKind INTERACTIVE_VIEW = PassKind::interactive;

// One full pass: sets up the view for `window` (view_setup.h: the batch view, or the drawing
// area), then reads `file` from where it stands (the callers rewind it) up to the end record
// 10, or the end of the file when that comes first.
void draw_record_file(RenderContext& ctx, std::FILE* file, ViewWindow window, PassKind pass_kind);

// The records part of a pass, without the view set-up and the pointer: `file` from
// where it stands up to the end record 10, with the pass's bookkeeping of block files. The
// extents are measured through it.
void draw_model_records(RenderContext& ctx, std::FILE* file, PassKind pass_kind);

// Draws the records of one open block file, up to its end record 12 or the end of the file,
// each carried into the enclosing drawing's coordinates by `insert`.
void draw_block_file(RenderContext& ctx, std::FILE* file, InsertRecord insert, PassKind pass_kind);

// Opens the block file named by `insert` and draws it, every copy of its columns and rows,
// the block's base point taken off first. A missing or unreadable file is passed
// over; so is a block whose file is already open further up the chain (a block inserting
// itself), one past MAX_INSERT_DEPTH, and any once the pass's block record budget is spent.
void draw_insert(RenderContext& ctx, InsertRecord insert, PassKind pass_kind);

// The base point of the block `insert` names, (0, 0) unless the block table gave another.
PointF block_base_point(const RenderContext& ctx, const InsertRecord& insert);
// Fills ctx.block_bases from the drawing's block table.
void gather_block_bases(RenderContext& ctx);

// The batch view's drawing: "out.rdx" rewound and drawn once over the drawing limits.
void run_batch_view(RenderContext& ctx, std::FILE* out_rdx);

}  // namespace zelk
