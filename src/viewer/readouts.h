// The status lines' readouts: the world position under the pointer, the zoom factor, and
// "Wait..." around every redraw. Each readout owns a field of its row, up to where the next
// one starts, and writes the whole field: a short text leaves nothing of a longer one before
// it, and a long one never runs into its neighbour or wraps onto the next row.
#pragma once
#include <cstdio>
#include <string>

#include "core/view.h"

namespace zelk {

struct Display;
struct RenderContext;
struct Viewer;

// Row and column of the readouts inside the status lines, counted from 1.
constexpr int POSITION_COLUMN = 2, ZOOM_ROW = 3, WAIT_ROW = 3, WAIT_COLUMN = 30;

// A readout's place: its row, first column and the columns it may fill.
struct ReadoutField {
    int row, column, width;
};
// Rows 1 and 2: the position (columns 2-16), then the distance tool's end point (17-32),
// offsets (33-49) and angle and length (50-70, the status lines' end).
constexpr ReadoutField POSITION_X_FIELD{1, POSITION_COLUMN, 15}, POSITION_Y_FIELD{2, POSITION_COLUMN, 15};
constexpr ReadoutField END_X_FIELD{1, 17, 16}, END_Y_FIELD{2, 17, 16};
constexpr ReadoutField DX_FIELD{1, 33, 17}, DY_FIELD{2, 33, 17};
constexpr ReadoutField ANGLE_FIELD{1, 50, 21}, LENGTH_FIELD{2, 50, 21};
// Row 3: the zoom factor up to "Wait..." at column 30.
constexpr ReadoutField ZOOM_FIELD{ZOOM_ROW, POSITION_COLUMN, WAIT_COLUMN - POSITION_COLUMN};

// `format` (one floating conversion of `decimals` decimals, "%10.4f" and the like) applied to
// `value`. When the text would be wider than `width` the number loses decimals first, then
// takes the exponent form, so what the field shows is the value rounded, never its digits cut.
std::string fitted_number(const char* format, double value, int width);
// Writes `text` in the field, padded with blanks to its width and cut at its end.
void write_field(Display&, const ReadoutField&, int colour, const std::string& text);

// "x= %10.4f" and "y= %10.4f" of the world point under the pointer, in white. The pointer
// position goes to the pixel-to-world conversion as it is.
void show_position(Display&, int px, int py);
// "Zoom = %.3fx" in light green: the limits' width over the window's.
void show_zoom(Display&, const ViewWindow& limits, ViewWindow window);
// The zoom factor show_zoom writes; a window of zero width does not divide by zero.
float zoom_factor(const ViewWindow& limits, const ViewWindow& window);
// The viewer's redraw: rewinds its "out.rdx" and runs an interactive drawing pass over
// `window` (the screen laid out on the first), with "Wait..." in the status lines and the
// busy pointer for the whole pass.
void redraw(Viewer&, ViewWindow window);

}  // namespace zelk
