// The drawing pass spread over threads. The records of "out.rdx" are read on the calling
// thread as always and cut into runs of whole records; each run is drawn by a thread of the
// pass into a layer of its own, and the layers are put onto the display in file order. Every
// pixel the pass writes replaces the one below it, and nothing it draws depends on what is on
// the screen already, so the picture is the one the records drawn one after the other make.
// Whenever that is not certain the pass is drawn on the calling thread instead.
#pragma once
#include <cstdint>
#include <cstdio>

#include "render/pass.h"

namespace zelk {

struct RenderContext;

// The threads a pass in `ctx` draws with: its pass_threads, or when that is 0 one per core,
// at most MAX_PASS_THREADS. 1 means the calling thread alone.
int pass_thread_count(const RenderContext&);

// Whether a pass over `file` may be spread: more than one thread, the display as the canvas,
// replacing writes, no flood fills (they read the screen), and a file that can be read again
// from where it stands. The fonts are the caller's business (preload_text_fonts).
bool parallel_pass_possible(const RenderContext&, std::FILE* file);

// The records part of a pass, spread over threads; the pass's bookkeeping (block budget,
// block cache, loaded_text_font) is set up by the caller. True when the pass was drawn, or
// stopped by the host or a signal. False when the picture could differ from the one drawn on
// one thread (a pass that spends its block budget, say): the display and the pointer count
// are then as they were, `file` is back where it stood, and the caller draws the records.
bool draw_model_records_in_parallel(RenderContext&, std::FILE* file, PassKind pass_kind);

// From the pass itself: whole records of "out.rdx" held in memory (kind byte, body, and for a
// polyline its vertex records), drawn as the pass draws them from the file, and the number
// of vertex records that follow a polyline body.
void draw_memory_records(RenderContext&, const std::uint8_t* at, const std::uint8_t* end, PassKind pass_kind);
int polyline_vertex_records(const std::uint8_t* body);

}  // namespace zelk
