// The view a drawing pass draws into: the display mode, the requested window fitted to the
// screen's shape and mapped onto the drawing area, and either the batch view (the whole screen
// in the background colour) or the drawing area of the viewer's screen (cleared, with the
// grid). Laying out that screen is the viewer's; a pass only draws into the area it is given.
#pragma once
#include "core/view.h"

namespace zelk {

struct RenderContext;

// The rectangle actually mapped onto the screen for a requested window: the request widened
// in one axis to the screen's ratio (kept x range when the request is wider than high).
ViewWindow fitted_window(ViewWindow request, int screen_width, int screen_height);

// Enters the 640x480 16-colour mode. When it cannot be had it prints the display message on
// the console and throws ProgramExit{EXIT_NO_DISPLAY}.
void enter_display_mode(RenderContext&);

// The batch view: every batch pass sets the mode again and maps `window` onto the whole
// screen, filled with the background colour.
void setup_batch_view(RenderContext&, ViewWindow window);

// An interactive pass: the drawing area, whose viewport the viewer's screen layout set,
// cleared (the pointer hidden meanwhile), `window` mapped onto it, and the grid when it is on.
// A screen nobody laid out (the pass's own tests) gets the mode and the whole screen first.
void setup_drawing_area(RenderContext&, ViewWindow window);

}  // namespace zelk
