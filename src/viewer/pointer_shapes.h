// The pointer shapes the viewer, the drawing pass and the capture commands install.
#pragma once
#include "devices/mouse.h"

namespace zelk {

extern const PointerShape POINTER_ARROW;     // default: over the drawing, after a pass
extern const PointerShape POINTER_HAND;      // over a button
extern const PointerShape POINTER_WINDOW;    // zoom window
extern const PointerShape POINTER_DISTANCE;  // distance tool
extern const PointerShape POINTER_CENTRE;    // centre pick
extern const PointerShape POINTER_CAMERA;    // snapshot and photo
extern const PointerShape POINTER_BUSY;      // during an interactive drawing pass

}  // namespace zelk
