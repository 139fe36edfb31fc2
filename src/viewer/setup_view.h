// View set-up at the start of every drawing pass: the video mode, the drawing area, the
// requested window fitted to the screen's shape, the world-to-screen mapping, and (for an
// interactive pass) the cleared drawing area and the grid.
#pragma once
#include <cstdint>

#include "core/view.h"

namespace zelk {

struct RenderContext;

constexpr int VIDEO_MODE_VGA_HI = 18;  // 640x480, 16 colours

// The rectangle actually mapped onto the screen for a requested window: the request widened
// in one axis to the screen's ratio (kept x range when the request is wider than the screen,
// kept y range otherwise), so all of the request shows.
ViewWindow fitted_window(ViewWindow request, int screen_width, int screen_height);

// Returns 1 after a batch set-up, 0 after an interactive one. When the display mode cannot be
// set it prints the display message on the console and throws ProgramExit{5}.
int setup_view(RenderContext& ctx, int mode, ViewWindow window, int batch);

}  // namespace zelk
