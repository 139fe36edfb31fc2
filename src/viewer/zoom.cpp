#include "viewer/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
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

// The float spacing at the larger magnitude of two coordinates.
double float_spacing(float a, float b) {
    const float m = std::max(std::fabs(a), std::fabs(b));
    return double(std::nextafter(m, std::numeric_limits<float>::infinity())) - m;
}

// A side that had an extent keeps one that single precision resolves.
bool resolvable(float from_lo, float from_hi, float lo, float hi) {
    if (from_lo == from_hi) return true;  // limits of no extent this way keep none
    return double(hi) - lo >= PRECISION_STEPS * float_spacing(lo, hi);
}

bool within_reach(const ViewWindow& w) {
    for (const float c : {w.x_min, w.y_min, w.x_max, w.y_max})
        if (!(std::fabs(c) <= VIEW_REACH)) return false;
    return double(w.x_max) - w.x_min <= VIEW_REACH && double(w.y_max) - w.y_min <= VIEW_REACH;
}

}  // namespace

bool zoom_in_within(const ViewWindow& limits, ViewWindow& w) {
    const ViewWindow next = stepped(w, -1.0);
    if (!usable_step(w, next)) return false;
    const double narrowest = std::fabs(double(limits.x_max) - limits.x_min) / MAX_ZOOM;
    if (w.x_max != w.x_min && double(next.x_max) - next.x_min < narrowest) return false;
    if (!resolvable(w.x_min, w.x_max, next.x_min, next.x_max) || !resolvable(w.y_min, w.y_max, next.y_min, next.y_max))
        return false;
    w = next;
    return true;
}

bool zoom_out_within(ViewWindow& w) {
    const ViewWindow next = stepped(w, 1.0);
    if (!usable_step(w, next) || !within_reach(next)) return false;
    w = next;
    return true;
}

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

bool pick_cancelled(Viewer& v) {
    if (mouse_presses(v.devices.mouse, 1).count != 0) return true;
    return take_escape_key(v.devices.keys) || quit_requested(v.devices);
}

bool wait_for_first_press(Viewer& v, int& px, int& py) {
    MouseDriver& m = v.devices.mouse;
    mouse_presses(m, 0);
    mouse_presses(m, 1);  // a right click from before the pick cancels nothing
    bool first = true;
    int last_x = 0, last_y = 0;
    while (!pick_cancelled(v)) {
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

std::optional<ViewWindow> pick_zoom_window(Viewer& v) {
    Display& d = v.devices.display;
    MouseDriver& m = v.devices.mouse;
    start_rubber_band(d, v.view.background);
    mouse_set_shape(m, POINTER_WINDOW);
    bring_pointer_to_drawing(v);

    std::optional<ViewWindow> result;
    int cx1 = 0, cy1 = 0;
    if (wait_for_first_press(v, cx1, cy1)) {
        int cx2 = cx1, cy2 = cy1;
        mouse_presses(m, 0);
        // No band stands before the first move; XOR over a band never drawn would leave
        // its corner pixel lit.
        bool drawn = false, done = false, cancelled = false;
        while (!done && !(cancelled = pick_cancelled(v))) {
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
        } else if (cancelled && drawn) {
            // Abandoned: the band goes, and the picture is as it was.
            mouse_hide(m);
            outline(d, cx1, cy1, cx2, cy2);
            mouse_show(m);
        }
    }
    end_rubber_band(d);
    if (result) mouse_hide(m);  // until the redraw that follows
    return result;
}

std::optional<ViewWindow> pick_centre(Viewer& v, ViewWindow view) {
    MouseDriver& m = v.devices.mouse;
    mouse_set_shape(m, POINTER_CENTRE);
    bring_pointer_to_drawing(v);
    mouse_releases(m, 0);
    std::optional<ViewWindow> result;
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

// The commands. Each one that changes the view redraws and shows the new zoom, and the
// position readout then tells the new view's coordinates under the pointer.
namespace {

void show_view(Viewer& v) {
    redraw(v, v.view_window);
    show_zoom(v.devices.display, v.info.limits, v.view_window);
    refresh_pointer(v);
}

// A step that is refused rings the bell and changes nothing on the screen.
void refuse(Viewer& v) {
    std::fputs("\a", v.pass.console);
    std::fflush(v.pass.console);
}

}  // namespace

void zoom_in_step(Viewer& v) {
    if (zoom_in_within(v.info.limits, v.view_window))
        show_view(v);
    else
        refuse(v);
}

void zoom_out_step(Viewer& v) {
    if (zoom_out_within(v.view_window))
        show_view(v);
    else
        refuse(v);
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
    if (const std::optional<ViewWindow> w = pick_zoom_window(v)) {
        v.view_window = *w;
        show_view(v);
    }
}

void centre_view(Viewer& v) {
    if (const std::optional<ViewWindow> w = pick_centre(v, v.view_window)) {
        v.view_window = *w;
        show_view(v);
    }
}

}  // namespace zelk
