// The snapshot and photo commands' interactive half: the box or rectangle dragged with the
// pointer over the drawing area, the clicks and cancels, and the readouts; images/capture.h
// writes the file.
#include "viewer/capture_tools.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "devices/devices.h"
#include "images/capture.h"

namespace zelk {

namespace {

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};

Point pointer_position(const MouseDriver& m) {
    const MouseState s = mouse_state(m);
    return {s.x, s.y};
}

// Both commands start in the drawing area: a pointer over the panel goes to its middle.
void bring_pointer_into_drawing_area(CaptureScene& s) {
    const ScreenRect& a = s.drawing_area;
    if (pointer_position(s.devices.mouse).x > a.x2) mouse_move_to(s.devices.mouse, (a.x2 - a.x1) / 2, (a.y2 - a.y1) / 2);
}

// Pointer positions are absolute screen pixels, drawing is relative to the drawing area's
// corner: the box is drawn, and saved, where the pointer puts it, not a pixel right and below,
// so that its last column and row are never the frame's and its first can be the area's.
Point in_area(const CaptureScene& s, Point p) { return {p.x - s.drawing_area.x1, p.y - s.drawing_area.y1}; }

// Drawn in XOR: drawing the same outline again takes it away.
void outline(CaptureScene& s, Point a, Point b) {
    a = in_area(s, a);
    b = in_area(s, b);
    draw_rectangle(s.devices.display, false, a.x, a.y, b.x, b.y);
}

void snapshot_box(CaptureScene& s, Point c) {
    outline(s, {c.x - SNAPSHOT_HALF_SIZE, c.y - SNAPSHOT_HALF_SIZE}, {c.x + SNAPSHOT_HALF_SIZE, c.y + SNAPSHOT_HALF_SIZE});
}

bool quitting(const CaptureScene& s) { return quit_requested(s.devices); }

bool right_pressed(CaptureScene& s) { return mouse_presses(s.devices.mouse, 1).count != 0; }
bool left_pressed(CaptureScene& s) { return mouse_presses(s.devices.mouse, 0).count != 0; }
// A right click or Esc abandons the capture, as does the window closing.
bool cancelled(CaptureScene& s) { return right_pressed(s) || take_escape_key(s.devices.keys) || quitting(s); }


// Saves the rectangle a-b (corners in any order) under `name`. True when the file was written;
// otherwise one console line names the file, and the caller does not count the capture.
bool store_capture(CaptureScene& s, Point a, Point b, const std::string& name) {
    // Only drawing-area pixels: the rectangle held to the area, never onto its frame.
    const int right = s.drawing_area.x2 - s.drawing_area.x1, bottom = s.drawing_area.y2 - s.drawing_area.y1;
    a = in_area(s, a);
    b = in_area(s, b);
    for (Point* p : {&a, &b}) {
        p->x = std::clamp(p->x, 0, right);
        p->y = std::clamp(p->y, 0, bottom);
    }
    return save_capture(s.devices.display, a.x, a.y, b.x, b.y, s.directory, name);
}

void write_readout(CaptureScene& s, int colour, int column, const char* label, int count) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%3.3d", label, count);
    status_text(s.devices.display, 3, column, colour, text);
}


}  // namespace


CaptureResult take_snapshot(CaptureScene& s, CaptureCounts& counts) {
    if (refuse_when_full(counts.snapshot_count, "snapshots", "sshot")) return CaptureResult::Refused;
    const ScreenRect& a = s.drawing_area;
    mouse_set_shape(s.devices.mouse, s.pointer);
    bring_pointer_into_drawing_area(s);
    // The box's centre stays 50 pixels inside every edge, so the whole box is in the drawing area.
    mouse_x_limits(s.devices.mouse, a.x1 + SNAPSHOT_HALF_SIZE, a.x2 - SNAPSHOT_HALF_SIZE);
    mouse_y_limits(s.devices.mouse, a.y1 + SNAPSHOT_HALF_SIZE, a.y2 - SNAPSHOT_HALF_SIZE);

    start_rubber_band(s.devices.display, s.background);
    Point at = pointer_position(s.devices.mouse);
    mouse_hide(s.devices.mouse);
    snapshot_box(s, at);
    mouse_show(s.devices.mouse);
    // Clicks from before the command do not count.
    right_pressed(s);
    left_pressed(s);
    bool left = left_pressed(s);
    while (!left) {
        const Point now = pointer_position(s.devices.mouse);
        const bool moved = now != at;
        if (moved) {
            mouse_hide(s.devices.mouse);
            snapshot_box(s, at);
            at = now;
            snapshot_box(s, at);
            mouse_show(s.devices.mouse);
        }
        if (cancelled(s)) {
            mouse_hide(s.devices.mouse);
            snapshot_box(s, at);
            end_rubber_band(s.devices.display);
            mouse_y_limits(s.devices.mouse, a.y1, a.y2);
            return CaptureResult::Cancelled;
        }
        left = left_pressed(s);
        if (!left && !moved) idle_host(s.devices);
    }
    mouse_hide(s.devices.mouse);
    snapshot_box(s, at);
    end_rubber_band(s.devices.display);
    const bool written =
        store_capture(s, {at.x - SNAPSHOT_HALF_SIZE, at.y - SNAPSHOT_HALF_SIZE},
                      {at.x + SNAPSHOT_HALF_SIZE, at.y + SNAPSHOT_HALF_SIZE}, capture_name("sshot", counts.snapshot_count));
    mouse_y_limits(s.devices.mouse, a.y1, a.y2);
    if (!written) return CaptureResult::NotWritten;
    ++counts.snapshot_count;
    write_readout(s, 2, 55, "SnapShots:", counts.snapshot_count);
    return CaptureResult::Saved;
}

CaptureResult take_photo(CaptureScene& s, CaptureCounts& counts) {
    if (refuse_when_full(counts.photo_count, "photos", "photo")) return CaptureResult::Refused;
    const ScreenRect& a = s.drawing_area;
    start_rubber_band(s.devices.display, s.background);
    mouse_set_shape(s.devices.mouse, s.pointer);
    bring_pointer_into_drawing_area(s);
    // Any rectangle inside the drawing area may be saved, so the pointer limits are the only
    // bound on its size (the vertical ones are the command loop's own, set again here).
    mouse_x_limits(s.devices.mouse, a.x1, a.x2);
    mouse_y_limits(s.devices.mouse, a.y1, a.y2);
    left_pressed(s);
    MouseClicks press = mouse_presses(s.devices.mouse, 0);
    Point corner = pointer_position(s.devices.mouse);
    // The first corner: Esc or a right click abandons the photo here too.
    right_pressed(s);  // a right click from before the command cancels nothing
    while (press.count == 0) {
        if (cancelled(s)) {
            mouse_hide(s.devices.mouse);
            end_rubber_band(s.devices.display);
            return CaptureResult::Cancelled;
        }
        const Point now = pointer_position(s.devices.mouse);
        if (s.show_position) s.show_position(now.x, now.y);
        press = mouse_presses(s.devices.mouse, 0);
        if (press.count == 0 && now == corner) idle_host(s.devices);
        corner = now;
    }
    // The corner is where the button went down: a window host may report a move and the
    // press after it together, after the pointer was last read.
    corner = {press.x, press.y};
    bool left = false;
    Point b = corner;
    mouse_hide(s.devices.mouse);
    outline(s, corner, b);
    mouse_show(s.devices.mouse);
    right_pressed(s);
    left_pressed(s);
    left = left_pressed(s);
    while (!left) {
        const Point now = pointer_position(s.devices.mouse);
        const bool moved = now != b;
        if (moved) {
            mouse_hide(s.devices.mouse);
            outline(s, corner, b);
            mouse_show(s.devices.mouse);
            if (s.show_position) s.show_position(now.x, now.y);
            b = now;
            mouse_hide(s.devices.mouse);
            outline(s, corner, b);
            mouse_show(s.devices.mouse);
        }
        if (cancelled(s)) {
            mouse_hide(s.devices.mouse);
            outline(s, corner, b);
            end_rubber_band(s.devices.display);
            return CaptureResult::Cancelled;
        }
        left = left_pressed(s);
        if (!left && !moved) idle_host(s.devices);
    }
    mouse_hide(s.devices.mouse);
    outline(s, corner, b);
    end_rubber_band(s.devices.display);
    if (!store_capture(s, corner, b, capture_name("photo", counts.photo_count))) return CaptureResult::NotWritten;
    ++counts.photo_count;
    write_readout(s, 3, 42, "Photos:", counts.photo_count);
    return CaptureResult::Saved;
}

}  // namespace zelk
