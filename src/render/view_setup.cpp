#include "render/view_setup.h"

#include <cfloat>
#include <cstdio>

#include "core/program_exit.h"
#include "devices/display.h"
#include "devices/mouse.h"
#include "render/grid.h"
#include "render/render_context.h"

namespace zelk {

namespace {

// A fit widens one direction by up to a third: near the float range's ends that would be an
// infinite window, which maps the whole drawing onto one point and reads back as not-a-number.
float within_float_range(double v) { return v > FLT_MAX ? FLT_MAX : v < -FLT_MAX ? -FLT_MAX : float(v); }

void map_world(RenderContext& ctx, ViewWindow window) {
    const ViewWindow f =
        fitted_window(window, screen_width(ctx.display), screen_height(ctx.display));
    ctx.view.fitted_window = f;
    set_world_window(ctx.display, f.x_min, f.y_min, f.x_max, f.y_max);
}

void use_whole_screen(RenderContext& ctx) {
    Display& d = ctx.display;
    set_viewport(d, 0, 0, screen_width(d) - 1, screen_height(d) - 1);
    ctx.view.drawing_area = {1, 1, std::int16_t(screen_width(d) - 1), std::int16_t(screen_height(d) - 1)};
}

}  // namespace

ViewWindow fitted_window(ViewWindow request, int screen_width, int screen_height) {
    const double w = double(request.x_max) - request.x_min;
    const double h = double(request.y_max) - request.y_min;
    const double r = w / h;
    // The screen's ratio, not the drawing area's; a zero height counts as wide. A request
    // wider than the screen keeps its width, any other its height, so the whole request is
    // always shown (one between square and the screen's shape keeps its height too).
    const double s = double(screen_width) / screen_height;
    ViewWindow fitted = request;
    if (r > s) {
        const double c = request.y_min + h / 2, d = (w / 2) / s;
        fitted.y_min = within_float_range(c - d);
        fitted.y_max = within_float_range(c + d);
    } else {
        const double c = request.x_min + w / 2, d = (h / 2) * s;
        fitted.x_min = within_float_range(c - d);
        fitted.x_max = within_float_range(c + d);
    }
    return fitted;
}

void enter_display_mode(RenderContext& ctx) {
    if (!enter_graphics_mode(ctx.display)) {
        std::fputs("ZELK requires a 640x480x16 color VGA display.", ctx.console);
        std::fflush(ctx.console);
        throw ProgramExit{EXIT_NO_DISPLAY};
    }
}

void setup_batch_view(RenderContext& ctx, ViewWindow window) {
    Display& d = ctx.display;
    // Every batch pass sets the mode again: screen_ready stays 0.
    enter_display_mode(ctx);
    use_whole_screen(ctx);
    map_world(ctx, window);
    const ViewWindow& f = ctx.view.fitted_window;
    set_colour(d, ctx.view.background);
    fill_rectangle_w(d, f.x_min, f.y_min, f.x_max, f.y_max);
}

void setup_drawing_area(RenderContext& ctx, ViewWindow window) {
    if (ctx.view.screen_ready == 0) {
        enter_display_mode(ctx);
        use_whole_screen(ctx);
    }
    mouse_hide(ctx.mouse);
    clear_viewport(ctx.display);
    mouse_show(ctx.mouse);
    map_world(ctx, window);
    // The area was just cleared: a grid that is off has nothing to wipe.
    if (ctx.flags.has(DISPLAY_GRID)) draw_grid(ctx);
}

}  // namespace zelk
