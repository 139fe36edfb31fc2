// The drawing information window: the DXF file's name and four header items (the release that
// wrote it, when it was created and last edited, the total editing time). Changes nothing.
#pragma once

namespace zelk {

struct PopupContext;
struct DrawingInfo;

constexpr int INFO_X1 = 125, INFO_Y1 = 140, INFO_X2 = 425, INFO_Y2 = 340;
constexpr int INFO_FACE_COLOUR = 2;

// Opens the window and waits for a key or a press on OK. When no screen save can be had the
// window is not shown.
void show_drawing_info(PopupContext&, const DrawingInfo&);

}  // namespace zelk
