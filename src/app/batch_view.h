// The batch view of the run's "out.rdx" on a given display: shared by zelk -V, zelk-render
// and the fuzz target. Needs no viewer.
#pragma once
#include "app/app.h"
#include "core/view_state.h"
#include "render/render_context.h"

namespace zelk {

struct Display;
struct MouseDriver;
struct TextState;

// One drawing pass over the run's "out.rdx" at its limits, as the batch view draws it.
// `look` lets a window host keep its picture fresh while the pass runs.
void draw_batch_view(Run& run, Display& display, MouseDriver& mouse, TextState& text, ViewState& view,
                     HostLook look = {});
// The same over another view window, such as the drawing's extents (`zelk-render --extents`).
void draw_batch_view(Run& run, Display& display, MouseDriver& mouse, TextState& text, ViewState& view,
                     ViewWindow window, HostLook look = {});

}  // namespace zelk
