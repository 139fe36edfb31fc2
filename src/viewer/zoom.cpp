#include "viewer/zoom.h"

#include <cmath>
#include <utility>

#include "devices/devices.h"
#include "render/extents.h"
#include "viewer/pointer_shapes.h"
#include "viewer/readouts.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

// Each side moves by a quarter of the extent, outwards (sign 1) or inwards (sign -1).
ViewWindow stepped(const ViewWindow& w, double sign) {
    const double d = (double(w.x_max) - w.x_min) / ZOOM_STEP_DIVISOR * sign;
    const double e = (double(w.y_max) - w.y_min) / ZOOM_STEP_DIVISOR * sign;
    return {float(w.x_min - d), float(w.y_min - e), float(w.x_max + d), float(w.y_max + e)};
}

bool finite_window(const ViewWindow& w) {
    return std::isfinite(w.x_min) && std::isfinite(w.y_min) && std::isfinite(w.x_max) && std::isfinite(w.y_max);
}

// A step past the single-precision range would leave a view of infinities (then NaN, from
// which only O comes back), and one below its precision a view whose sides meet, which
// shows the whole drawing on one point and never grows again: such a step is not taken.
bool usable_step(const ViewWindow& from, const ViewWindow& to) {
    if (!finite_window(to)) return false;
    const bool had_width = from.x_max != from.x_min, had_height = from.y_max != from.y_min;
    const bool has_width = to.x_max != to.x_min, has_height = to.y_max != to.y_min;
    return (has_width || !had_width) && (has_height || !had_height);
}

void step(ViewWindow& w, double sign) {
    const ViewWindow next = stepped(w, sign);
    if (usable_step(w, next)) w = next;
}

}  // namespace

void zoom_in(ViewWindow& w) { step(w, -1.0); }

void zoom_out(ViewWindow& w) { step(w, 1.0); }

ViewWindow zoom_window_of(const ViewWindow& limits, double x1, double y1, double x2, double y2) {
    float wx1 = float(x1), wy1 = float(y1), wx2 = float(x2), wy2 = float(y2);
    if (wx1 > wx2) std::swap(wx1, wx2);
    if (wy1 > wy2) std::swap(wy1, wy2);
    // Only the width is compared; a window of no height is fitted by its width. Equal
    // columns are tested first so that limits of no width do not divide nothing by nothing.
    if (wx2 == wx1) return limits;
    // By size: limits given right to left (a header's corners swapped) keep the cap too.
    if (std::fabs(double(limits.x_max) - limits.x_min) / (double(wx2) - wx1) > MAX_ZOOM) return limits;
    return {wx1, wy1, wx2, wy2};
}

ViewWindow centred_window(const ViewWindow& view, double wx, double wy) {
    const double hw = (double(view.x_max) - view.x_min) / 2, hh = (double(view.y_max) - view.y_min) / 2;
    ViewWindow r{float(wx - hw), float(wy - hh), float(wx + hw), float(wy + hh)};
    // A centre so far out that the view would run past the number range keeps the view.
    if (!finite_window(r)) return view;
    if (r.x_min > r.x_max) std::swap(r.x_min, r.x_max);
    if (r.y_min > r.y_max) std::swap(r.y_min, r.y_max);
    return r;
}

void bring_pointer_to_drawing(Viewer& v) {
    MouseDriver& m = v.devices.mouse;
    const ScreenRect& a = v.view.drawing_area;
    if (mouse_state(m).x > a.x2) mouse_move_to(m, (a.x2 - a.x1) / 2, (a.y2 - a.y1) / 2);
    mouse_x_limits(m, 1, a.x2);
}

void wait_for_input(Viewer& v) { idle_host(v.devices); }

bool wait_for_first_press(Viewer& v, int& px, int& py) {
    MouseDriver& m = v.devices.mouse;
    mouse_presses(m, 0);
    bool first = true;
    int last_x = 0, last_y = 0;
    while (!quit_requested(v.devices)) {
        const MouseState s = mouse_state(m);
        if (first || s.x != last_x || s.y != last_y) {
            show_position(v.devices.display, s.x, s.y);
            last_x = s.x;
            last_y = s.y;
            first = false;
        }
        const MouseClicks c = mouse_presses(m, 0);
        if (c.count != 0) {
            px = c.x;
            py = c.y;
            return true;
        }
        wait_for_input(v);
    }
    return false;
}

namespace {

void outline(Display& d, int x1, int y1, int x2, int y2) { draw_rectangle(d, false, x1, y1, x2, y2); }

}  // namespace

ViewWindow pick_zoom_window(Viewer& v) {
    Display& d = v.devices.display;
    MouseDriver& m = v.devices.mouse;
    start_rubber_band(d, v.view.background);
    mouse_set_shape(m, POINTER_WINDOW);
    bring_pointer_to_drawing(v);

    ViewWindow result = v.view_window;
    int cx1 = 0, cy1 = 0;
    if (wait_for_first_press(v, cx1, cy1)) {
        int cx2 = cx1, cy2 = cy1;
        mouse_presses(m, 0);
        // No band stands before the first move; XOR over a band never drawn would leave
        // its corner pixel lit.
        bool drawn = false, done = false;
        while (!done && !quit_requested(v.devices)) {
            const MouseState s = mouse_state(m);
            if (s.x != cx2 || s.y != cy2) {
                // XOR: drawing the last band again takes it away.
                mouse_hide(m);
                if (drawn) outline(d, cx1, cy1, cx2, cy2);
                drawn = true;
                mouse_show(m);
                show_position(d, s.x, s.y);
                cx2 = s.x;
                cy2 = s.y;
                mouse_hide(m);
                outline(d, cx1, cy1, cx2, cy2);
                mouse_show(m);
            }
            if (mouse_presses(m, 0).count != 0)
                done = true;
            else if (s.x == cx2 && s.y == cy2)
                wait_for_input(v);
        }
        if (done) {
            double wx1, wy1, wx2, wy2;
            pixel_to_world(d, cx1, cy1, wx1, wy1);
            pixel_to_world(d, cx2, cy2, wx2, wy2);
            result = zoom_window_of(v.info.limits, wx1, wy1, wx2, wy2);
        }
    }
    end_rubber_band(d);
    mouse_hide(m);  // until the redraw that follows
    return result;
}

ViewWindow pick_centre(Viewer& v, ViewWindow view) {
    MouseDriver& m = v.devices.mouse;
    mouse_set_shape(m, POINTER_CENTRE);
    bring_pointer_to_drawing(v);
    mouse_releases(m, 0);
    ViewWindow result = view;
    int px = 0, py = 0;
    if (wait_for_first_press(v, px, py)) {
        double wx, wy;
        pixel_to_world(v.devices.display, px, py, wx, wy);
        result = centred_window(view, wx, wy);
    }
    mouse_x_limits(m, 1, FULL_POINTER_X_MAX);
    mouse_set_shape(m, POINTER_ARROW);
    return result;
}

// The commands. Each one that changes the view redraws and shows the new zoom.
namespace {

void show_view(Viewer& v) {
    redraw(v.pass, v.records, v.view_window);
    show_zoom(v.devices.display, v.info.limits, v.view_window);
}

}  // namespace

void zoom_in_step(Viewer& v) {
    zoom_in(v.view_window);
    show_view(v);
}

void zoom_out_step(Viewer& v) {
    zoom_out(v.view_window);
    show_view(v);
}

void zoom_to_limits(Viewer& v) {
    v.view_window = v.info.limits;
    show_view(v);
}

void zoom_to_extents(Viewer& v) {
    // Measured when asked for, not after every conversion: a pass that draws nothing costs
    // about what the redraw that follows costs, and it sees the layers as they are shown now.
    measure_extents(v.tables, v.info, v.flags, v.records, v.pass.block_directory);
    v.view_window = extents_window(v.info);
    show_view(v);
}

void zoom_window(Viewer& v) {
    v.view_window = pick_zoom_window(v);
    show_view(v);
}

void centre_view(Viewer& v) {
    v.view_window = pick_centre(v, v.view_window);
    show_view(v);
}

}  // namespace zelk
