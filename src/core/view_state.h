// The view state a drawing pass reads and writes: where the drawing goes on the screen, the
// world rectangle actually mapped onto it, whether the interactive screen is laid out, and
// the background colour. Plain data, shared by the renderer, the viewer and the text drawer.
#pragma once
#include <cstdint>

#include "core/view.h"

namespace zelk {

struct ViewState {
    ScreenRect drawing_area{};      // written by setup_view
    ViewWindow fitted_window{};     // rewritten by every pass
    std::int16_t screen_ready = 0;  // 1 once the interactive screen has been laid out
    std::int16_t background = 0;    // 0 black or 7 grey: the state of palette entry 0
};

}  // namespace zelk
