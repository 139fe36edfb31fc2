// Plain view rectangles shared by the renderer, the viewer and the text drawer.
// A ViewWindow is in drawing units with y upwards; a ScreenRect in pixels, both corners included.
#pragma once
#include <cstdint>

namespace zelk {

struct ViewWindow {
    float x_min = 0.0f;
    float y_min = 0.0f;
    float x_max = 0.0f;
    float y_max = 0.0f;
};

struct ScreenRect {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
};

}  // namespace zelk
