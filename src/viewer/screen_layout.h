// The interactive screen's fixed parts: the ten panel buttons with their places, colours and
// pictures, their captions, the logo and the status lines' text window. Laid out once, by the
// first interactive pass.
#pragma once
#include <cstddef>
#include <iterator>

#include "viewer/panel.h"

namespace zelk {

struct Display;
struct ResourceArchive;
struct TextState;

// The panel's buttons, kept by the viewer; their `state` fields record what is pressed.
struct PanelButtons {
    PanelButton zoom_out_button, zoom_window_button, centre_button, info_button, distance_button,
        snapshot_button, quit_button, fill_button, grid_button, fast_button;
};

// The buttons in the panel's order, top to bottom.
constexpr PanelButton PanelButtons::*PANEL_ORDER[] = {
    &PanelButtons::zoom_out_button, &PanelButtons::zoom_window_button, &PanelButtons::centre_button,
    &PanelButtons::info_button,     &PanelButtons::distance_button,    &PanelButtons::snapshot_button,
    &PanelButtons::quit_button,     &PanelButtons::fill_button,        &PanelButtons::grid_button,
    &PanelButtons::fast_button};
constexpr std::size_t PANEL_BUTTON_COUNT = std::size(PANEL_ORDER);

// The records of the ten buttons for a drawing area, all up: x right of the area.
PanelButtons panel_layout(const ScreenRect& drawing_area);

// The text window of the three status lines: rows 28 to 30, columns 1 to 70.
constexpr int STATUS_ROW1 = 28, STATUS_ROW2 = 30, STATUS_COL1 = 1, STATUS_COL2 = 70;

// Draws the panel frame, the buttons (records filled into `buttons`), their captions in
// "8x5.fon" and the logo, on the whole screen. A missing font ends the program (code 7) as
// the font loader does; missing pictures show the archive's placeholder.
void draw_panel(Display&, ResourceArchive&, TextState&, PanelButtons& buttons, const ScreenRect& drawing_area);

}  // namespace zelk
