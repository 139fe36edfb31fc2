// The distance tool: a dashed rubber line from a picked start point to the pointer, with the
// end point, the offsets, the direction and the length in the status lines.
#pragma once

namespace zelk {

struct Display;
struct Viewer;

// What the readout shows for two world points, each value held as a float.
struct DistanceReadout {
    float x2, y2, dx, dy, angle, distance;
};
DistanceReadout distance_between(double wx1, double wy1, double wx2, double wy2);

// Modal: from a first left press to a second; the drawing and the view are not changed.
// Esc or a right click abandons it: the rubber line goes, and so do its figures.
void measure_distance(Viewer&);
// Blanks the distance readout's fields.
void clear_distance(Display&);
// The readout of a line between two pointer positions.
void show_distance(Display&, int x1, int y1, int x2, int y2);

}  // namespace zelk
