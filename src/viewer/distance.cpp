#include "viewer/distance.h"

#include <cmath>
#include <cstdio>

#include "devices/devices.h"
#include "viewer/pointer_shapes.h"
#include "viewer/readouts.h"
#include "viewer/viewer.h"
#include "viewer/zoom.h"

namespace zelk {

DistanceReadout distance_between(double wx1, double wy1, double wx2, double wy2) {
    DistanceReadout r{};
    r.x2 = float(wx2);
    r.y2 = float(wy2);
    r.dx = float(wx2 - wx1);
    r.dy = float(wy2 - wy1);
    const double dx = r.dx, dy = r.dy;
    r.distance = dx == 0 && dy == 0 ? 0.0f : float(std::sqrt(dx * dx + dy * dy));
    // The program's own pi, not a closer one.
    if (dx != 0) {
        double a = std::atan(dy / dx) * 180.0 / 3.1415927;
        if (dx < 0)
            a += 180.0;
        else if (dy < 0)
            a += 360.0;
        r.angle = float(a);
    } else {
        r.angle = dy >= 0 ? 90.0f : 270.0f;  // two equal points count as straight up
    }
    return r;
}

void show_distance(Display& d, int x1, int y1, int x2, int y2) {
    double wx1, wy1, wx2, wy2;
    pixel_to_world(d, x1, y1, wx1, wy1);
    pixel_to_world(d, x2, y2, wx2, wy2);
    const DistanceReadout r = distance_between(wx1, wy1, wx2, wy2);
    struct Item {
        int colour;
        const ReadoutField& field;
        const char* format;
        float value;
    };
    // E9 is the capital theta and F8 the degree sign of the display's character set.
    const Item items[] = {
        {14, END_X_FIELD, "x2= %10.4f", r.x2},           {14, END_Y_FIELD, "y2= %10.4f", r.y2},
        {13, DX_FIELD, "dx= %10.4f", r.dx},              {13, DY_FIELD, "dy= %10.4f", r.dy},
        {12, ANGLE_FIELD, "   \xE9 = %6.2f\xF8", r.angle}, {12, LENGTH_FIELD, "DIST = %.4f", r.distance},
    };
    for (const Item& i : items) write_field(d, i.field, i.colour, fitted_number(i.format, double(i.value), i.field.width));
}

void measure_distance(Viewer& v) {
    Display& d = v.devices.display;
    MouseDriver& m = v.devices.mouse;
    mouse_set_shape(m, POINTER_DISTANCE);
    bring_pointer_to_drawing(v);

    int sx = 0, sy = 0;
    if (!wait_for_first_press(v, sx, sy)) return;

    int ex = sx, ey = sy;
    start_rubber_band(d, v.view.background);
    auto rubber_line = [&] {
        move_to(d, sx, sy);
        line_to(d, ex, ey);
    };
    // Nothing is on the screen until the first move: taking away a line never drawn would
    // leave its start pixel lit in XOR.
    bool drawn = false, cancelled = false;
    // Until the pointer moves the measurement is of no length, and the readout says so
    // rather than keeping the last one's figures.
    show_distance(d, sx, sy, ex, ey);
    mouse_presses(m, 0);
    while (!(cancelled = pick_cancelled(v))) {
        const MouseState s = mouse_state(m);
        const bool moved = s.x != ex || s.y != ey;
        if (moved) {
            mouse_hide(m);
            if (drawn) rubber_line();  // XOR: the line drawn again is gone
            drawn = true;
            ex = s.x;
            ey = s.y;
            rubber_line();
            mouse_show(m);
            show_distance(d, sx, sy, ex, ey);
        }
        if (mouse_presses(m, 0).count != 0) break;
        if (!moved) wait_for_input(v);
    }
    mouse_hide(m);
    if (drawn) rubber_line();
    end_rubber_band(d);
    // An abandoned measurement leaves no figures behind.
    if (cancelled) clear_distance(d);
    mouse_presses(m, 0);  // the second press is no command
    mouse_show(m);
}

void clear_distance(Display& d) {
    for (const ReadoutField* f : {&END_X_FIELD, &END_Y_FIELD, &DX_FIELD, &DY_FIELD, &ANGLE_FIELD, &LENGTH_FIELD})
        write_field(d, *f, 15, "");
}

void distance_tool(Viewer& v) { measure_distance(v); }

}  // namespace zelk
