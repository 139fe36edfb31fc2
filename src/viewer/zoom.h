// The commands that change the requested view: zoom in and out by a step, back to the
// limits, a zoom window picked with a rubber band, and centring on a picked point.
#pragma once
#include <optional>

#include "core/view.h"

namespace zelk {

struct Viewer;

constexpr double ZOOM_STEP_DIVISOR = 4.0;
// The largest accepted ratio of the limits' width to a zoom window's width.
constexpr double MAX_ZOOM = 1000;

// Each side moves by a quarter of the extent: half as wide and high around the same centre.
// A step whose view would not be finite, or whose sides would meet, leaves the view as it was.
void zoom_in(ViewWindow&);
// The same quarter the other way: 1.5 times as wide and high, under the same guard.
void zoom_out(ViewWindow&);

// The view commands' own bounds on a step. Zoom in is refused once the view would be
// narrower than the zoom window may be (1/MAX_ZOOM of the limits' width) or than single
// precision can resolve where the view lies: a view must span PRECISION_STEPS of the float
// spacing at its coordinates in each direction, or its corners, rounded to floats, no longer
// keep its shape and the picture is drawn askew. Zoom out is refused before the view, or the
// wider one it is fitted to, would run past the float range.
constexpr double PRECISION_STEPS = 1024;  // about two float steps to a pixel of the drawing area
constexpr double VIEW_REACH = 3.4028234663852886e38 / 4;  // a quarter of the largest float
// True, with `w` stepped, when the step is within those bounds; false, `w` as it was, when not.
bool zoom_in_within(const ViewWindow& limits, ViewWindow& w);
bool zoom_out_within(ViewWindow& w);

// The zoom window of two corner pixels, in any order; the limits when it is narrower than a
// thousandth of theirs or has no width.
ViewWindow zoom_window_of(const ViewWindow& limits, double wx1, double wy1, double wx2, double wy2);
// The view of the same size centred on (wx, wy); the view itself when that one would not be finite.
ViewWindow centred_window(const ViewWindow& view, double wx, double wy);

// Modal picks: they end with a left press, which gives the new view, or are abandoned by
// Esc, a right click or a quit of the host, which give none and leave the screen as it was.
// The zoom window's last rubber band stays for the redraw to clear.
std::optional<ViewWindow> pick_zoom_window(Viewer&);
std::optional<ViewWindow> pick_centre(Viewer&, ViewWindow view);

// The pointer goes to the middle of the drawing area when it is over the panel, and is held
// left of the panel while a pick or the distance tool waits.
void bring_pointer_to_drawing(Viewer&);
// Lets the host wait for the next event when a modal wait found nothing new.
void wait_for_input(Viewer&);
// Esc waiting among the keys, a right click, or the host quitting: a pick or the distance
// tool is to stop. The Esc and the right click are taken; other keys wait for the loop.
bool pick_cancelled(Viewer&);
// The first click of a pick or the distance tool: pending presses dropped, then the position
// shown as the pointer moves until a left press, whose place it gives. False when the pick
// was cancelled instead.
bool wait_for_first_press(Viewer&, int& px, int& py);

}  // namespace zelk
