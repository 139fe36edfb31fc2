// The viewer's view set-up at the start of every redraw: on the first one the screen is laid
// out (the drawing area framed in yellow, the panel of buttons, the logo, the status lines'
// text window), then the drawing area is set up for the pass as render/view_setup.h does it.
#pragma once
#include "core/view.h"

namespace zelk {

struct RenderContext;
struct ResourceArchive;
struct PanelButtons;

// The screen of the interactive viewer, laid out once: the drawing area framed in yellow, the
// panel of buttons (pictures from `archive`) right of it with the logo below, the status
// lines below the area. When the display mode cannot be had it prints the display message
// and throws ProgramExit{EXIT_NO_DISPLAY}.
void lay_out_screen(RenderContext&, ResourceArchive& archive, PanelButtons& buttons);

// Lays out the screen when it is not yet, then clears the drawing area and maps `window`
// onto it, with the grid when it is on.
void setup_view(RenderContext&, ResourceArchive& archive, PanelButtons& buttons, ViewWindow window);

}  // namespace zelk
