/*
 * Draws the run's record file in one pass on a display the caller supplies, at the run's limits or
 * over a given window. Both overloads need the conversion done and run.records still open.
 */
#include "app/batch_view.h"

#include <cstdio>

#include "render/pass.h"

namespace zelk {

void draw_batch_view(Run& run, Display& display, MouseDriver& mouse, TextState& text, ViewState& view,
                     HostLook look) {
    RenderContext ctx(display, mouse, text, run.tables, run.info, run.flags, view);
    ctx.console = run.console;
    ctx.block_directory = run.block_directory;
    ctx.host_look = look;
    run_batch_view(ctx, run.records);
}

void draw_batch_view(Run& run, Display& display, MouseDriver& mouse, TextState& text, ViewState& view,
                     ViewWindow window, HostLook look) {
    RenderContext ctx(display, mouse, text, run.tables, run.info, run.flags, view);
    ctx.console = run.console;
    ctx.block_directory = run.block_directory;
    ctx.host_look = look;
    // The stream stands wherever its last use left it, so reading starts again at the first byte.
    std::rewind(run.records);
    draw_record_file(ctx, run.records, window, BATCH_VIEW);
}

}  // namespace zelk
