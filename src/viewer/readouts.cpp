#include "viewer/readouts.h"

#include <cstdio>

#include "devices/display.h"
#include "devices/mouse.h"
#include "render/pass.h"
#include "render/render_context.h"

namespace zelk {

void show_position(Display& d, int px, int py) {
    double wx = 0, wy = 0;
    // The pointer is in absolute pixels and the mapping in the drawing area's: the readout
    // is one pixel off, as the program has always shown it.
    pixel_to_world(d, px, py, wx, wy);
    char line[400];
    std::snprintf(line, sizeof line, "x= %10.4f", wx);
    status_text(d, 1, POSITION_COLUMN, 15, line);
    std::snprintf(line, sizeof line, "y= %10.4f", wy);
    status_text(d, 2, POSITION_COLUMN, 15, line);
}

float zoom_factor(const ViewWindow& limits, const ViewWindow& window) {
    // The small addition keeps a window of zero width from dividing by zero.
    return float((double(limits.x_max) - limits.x_min) / (double(window.x_max) - window.x_min + 0.000001));
}

void show_zoom(Display& d, const ViewWindow& limits, ViewWindow window) {
    // 19 spaces first, so a shorter text leaves nothing of a longer one.
    status_text(d, ZOOM_ROW, POSITION_COLUMN, 10, "                   ");
    char line[400];
    std::snprintf(line, sizeof line, "Zoom = %.3fx", double(zoom_factor(limits, window)));
    status_text(d, ZOOM_ROW, POSITION_COLUMN, 10, line);
}

void redraw(RenderContext& ctx, std::FILE* file, ViewWindow window) {
    std::rewind(file);
    status_text(ctx.display, WAIT_ROW, WAIT_COLUMN, 15, "Wait...");
    draw_record_file(ctx, file, window, INTERACTIVE_VIEW);
    mouse_show(ctx.mouse);
    status_text(ctx.display, WAIT_ROW, WAIT_COLUMN, 15, "       ");
}

}  // namespace zelk
