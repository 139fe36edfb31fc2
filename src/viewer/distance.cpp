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
    char line[400];
    struct Item {
        int colour, row, column;
        const char* format;
        float value;
    };
    // E9 is the capital theta and F8 the degree sign of the display's character set.
    const Item items[] = {
        {14, 1, 17, "x2= %10.4f", r.x2},          {14, 2, 17, "y2= %10.4f", r.y2},
        {13, 1, 33, "dx= %10.4f", r.dx},          {13, 2, 33, "dy= %10.4f", r.dy},
        {12, 1, 50, "   \xE9 = %6.2f\xF8", r.angle}, {12, 2, 50, "DIST = %.4f", r.distance},
    };
    for (const Item& i : items) {
        std::snprintf(line, sizeof line, i.format, double(i.value));
        status_text(d, i.row, i.column, i.colour, line);
    }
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
    bool drawn = false;
    mouse_presses(m, 0);
    while (!quit_requested(v.devices)) {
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
    mouse_presses(m, 0);  // the second press is no command
    mouse_show(m);
}

void distance_tool(Viewer& v) { measure_distance(v); }

}  // namespace zelk
