// The status lines' readouts: the world position under the pointer, the zoom factor, and
// "Wait..." around every redraw. Each writes its text over what stands at its place.
#pragma once
#include <cstdio>

#include "records/view.h"

namespace zelk {

struct Display;
struct RenderContext;

// Row and column of the readouts inside the status lines, counted from 1.
constexpr int POSITION_COLUMN = 2, ZOOM_ROW = 3, WAIT_ROW = 3, WAIT_COLUMN = 30;

// "x= %10.4f" and "y= %10.4f" of the world point under the pointer, in white. The pointer
// position goes to the pixel-to-world conversion as it is.
void show_position(Display&, int px, int py);
// "Zoom = %.3fx" in light green: the limits' width over the window's.
void show_zoom(Display&, const ViewWindow& limits, ViewWindow window);
// The zoom factor show_zoom writes; a window of zero width does not divide by zero.
float zoom_factor(const ViewWindow& limits, const ViewWindow& window);
// Rewinds `file` and runs an interactive drawing pass over `window`, with "Wait..." in the
// status lines for the whole pass.
void redraw(RenderContext&, std::FILE* file, ViewWindow window);

}  // namespace zelk
