#include "render/extents.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "devices/display.h"
#include "devices/mouse.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "text/text.h"
#include "core/view_state.h"

namespace zelk {

void ExtentsCanvas::add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!found) {
        x_min = x_max = x;
        y_min = y_max = y;
        found = true;
        return;
    }
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
}

void ExtentsCanvas::move_to(double x, double y) {
    at_x_ = x;
    at_y_ = y;
}

void ExtentsCanvas::line_to(double x, double y) {
    add(at_x_, at_y_);
    add(x, y);
    at_x_ = x;
    at_y_ = y;
}

void ExtentsCanvas::fill_polygon(const double* xy, const int* sizes, int rings) {
    std::size_t at = 0;
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sizes[r]; ++i, ++at) add(xy[2 * at], xy[2 * at + 1]);
}

void ExtentsCanvas::text(const TextRecord& record, int, bool, const ScreenRect&, const ViewWindow&) {
    const double h = std::fabs(double(record.height));
    const double rot = std::isfinite(record.rotation) ? std::fmod(double(record.rotation), 360.0) : 0.0;
    const long quarter = ((std::lround(rot / 90.0) % 4) + 4) % 4;
    static constexpr int kDir[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double dx = kDir[quarter][0], dy = kDir[quarter][1];
    const double length = double(field_string(record.text).size()) * h;
    const double x = record.x, y = record.y;
    // Along the line by its length, across it (a quarter turn to the left) by the height.
    add(x, y);
    add(x + dx * length, y + dy * length);
    add(x - dy * h, y + dx * h);
    add(x + dx * length - dy * h, y + dy * length + dx * h);
}

void run_measuring_pass(WorldCanvas& canvas, const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags,
                        std::FILE* out_rdx, const std::string& block_directory) {
    // The pass wants a display, a mouse and a text state; none of them is drawn on.
    auto display = std::make_unique<Display>();
    MouseDriver mouse;
    TextState text;
    ViewState view;
    // Measured as fast display draws: polylines by their centre lines. A wide polyline that
    // turns sharply is drawn with a mitre point far out (the joins have no limit), which would
    // otherwise stretch the extents far beyond the drawing.
    DisplayFlags fast = flags;
    fast.bits |= DISPLAY_FAST;
    RenderContext ctx(*display, mouse, text, tables, info, fast, view);
    ctx.canvas = &canvas;
    ctx.block_directory = block_directory;
    std::rewind(out_rdx);
    draw_model_records(ctx, out_rdx, BATCH_VIEW);
    std::rewind(out_rdx);
}

void store_extents(const ExtentsCanvas& extents, DrawingInfo& info) {
    info.has_extents = extents.found;
    if (extents.found)
        info.extents = ViewWindow{float(extents.x_min), float(extents.y_min), float(extents.x_max),
                                  float(extents.y_max)};
}

void measure_extents(const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags,
                     std::FILE* out_rdx, const std::string& block_directory) {
    ExtentsCanvas extents;
    run_measuring_pass(extents, tables, info, flags, out_rdx, block_directory);
    store_extents(extents, info);
}

ViewWindow extents_window(const DrawingInfo& info) {
    if (!info.has_extents) return info.limits;
    const ViewWindow& e = info.extents;
    double w = double(e.x_max) - e.x_min, h = double(e.y_max) - e.y_min;
    const double cx = e.x_min + w / 2, cy = e.y_min + h / 2;
    // A drawing with no width or no height still needs a window with some: the other side's
    // size, or, for a single point, one drawing unit (or a little of the point's distance
    // from the origin, where single precision could not tell one unit from none).
    const double floor = std::max(1.0, (std::fabs(cx) + std::fabs(cy)) * 1e-5);
    if (w <= 0 && h <= 0) w = h = floor;
    if (w <= 0) w = h;
    if (h <= 0) h = w;
    double half_w = w / 2 * (1 + 2 * EXTENTS_MARGIN), half_h = h / 2 * (1 + 2 * EXTENTS_MARGIN);
    // The view set-up keeps a wide window's width and gives it the screen's shape, which
    // would cut the top and bottom off a window a little wider than high. So the window gets
    // the screen's shape here, around the extents, and the set-up leaves it as it is.
    const double screen = double(SCREEN_WIDTH) / SCREEN_HEIGHT;
    if (half_w < half_h * screen)
        half_w = half_h * screen;
    else
        half_h = half_w / screen;
    // Held where its width and height still fit a float, as the view set-up works them out.
    static constexpr double kReach = FLT_MAX / 2;
    auto held = [](double v) { return float(std::clamp(v, -kReach, kReach)); };
    return ViewWindow{held(cx - half_w), held(cy - half_h), held(cx + half_w), held(cy + half_h)};
}

}  // namespace zelk
