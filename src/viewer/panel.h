// The panel's buttons and the framed rectangle that the panel and the pop-up windows share:
// plain button records, drawn, hit-tested and pressed through the display layer.
#pragma once
#include <cstdint>

#include "core/view.h"

namespace zelk {

struct Display;
struct ResourceArchive;

constexpr int BUTTON_IMAGE_NAME_SIZE = 14;

// Passed and stored by value. Height comes before width, as the panel's table gives them.
struct PanelButton {
    std::int16_t colour = 0;  // palette index of the face
    std::int16_t x = 0, y = 0;  // top-left pixel of the face
    std::int16_t height = 0, width = 0;
    std::int16_t state = 0;  // 0 up (raised bevel), 1 down (sunken bevel)
    char image_name[BUTTON_IMAGE_NAME_SIZE] = {};  // archive entry; empty for a plain face
};

// A button record with its name copied in (cut to 13 characters).
PanelButton make_button(int colour, int x, int y, int height, int width, const char* image_name);

// Width of the bevel: 3 for the 40x30 buttons, 1 for the 10x10 ones, 2 for 30x20.
int bevel_width(const PanelButton&);

// Face (picture from the archive, or a filled rectangle in `colour`) and raised bevel; the
// current colour is kept. Coordinates go to the display's pixel drawing as they are.
void draw_panel_button(Display&, ResourceArchive&, const PanelButton&);

// 1 when (px, py) lies strictly inside the face: its edge rows and columns do not count.
int button_contains(int px, int py, const PanelButton&);

// Flips the button's look between raised and sunken (the face is not touched), with the
// dotted focus rectangle drawn in XOR when `focus` is 1. Draws on the whole screen, then sets
// the viewport back to `restore`. Returns the new state; the caller stores it.
int press_button(Display&, PanelButton button, ScreenRect restore, int focus);

// A filled rectangle in `colour` with an engraved line inside it: styles 1 and 2 dark then
// light (inset 10 and 5), 3 and 4 light then dark (inset 10 and 5), anything else plain.
void draw_frame(Display&, int x1, int y1, int x2, int y2, int style, int colour);

}  // namespace zelk
