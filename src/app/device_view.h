// Step 12 on the platform layer: the batch view on the software display (shown in a window
// or headless), or the check for a mouse and the interactive viewer. Also hooks the
// devices, the picture archive and the text font into the run's exit routine.
#pragma once
#include "app/app.h"
#include "app/batch_view.h"
#include "devices/devices.h"
#include "images/resource.h"
#include "text/text.h"
#include "core/view_state.h"

namespace zelk {

// What the viewing step owns for the whole run; lives in main beside the Run.
struct Session {
    Devices devices;
    bool devices_open = false;
    TextState text;
    ViewState view;
    ResourceArchive archive;
};

// Sets the Run's hooks (resources, key wait, video mode, view) to work on `session`.
void attach_session(Run& run, Session& session);

// The viewing step itself: opens the devices, then the batch view and its two keys, or,
// without -V, the mouse check and the viewer until the user quits.
void device_view_step(Run& run, Session& session);

}  // namespace zelk
