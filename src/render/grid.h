// The grid: single dots over the drawing limits at the grid spacing, drawn in a colour that
// stands out from the background when the grid is on and in the background's own colour
// when it is off, so the same call shows and wipes it.
#pragma once
#include <cstdint>

namespace zelk {

struct RenderContext;

// A lattice of more dots than this is not drawn: at any zoom it would cover the screen, and
// with huge limits it would never end.
constexpr double GRID_POINT_LIMIT = 4.0 * 1024 * 1024;

// Sets the drawing colour (not entity_colour) and leaves it set.
void draw_grid(RenderContext& ctx);

}  // namespace zelk
