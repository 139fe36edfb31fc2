// The snapshot and photo commands: the captures of images/ over the viewer's screen, with the
// camera pointer and the coordinate readout.
#include "devices/devices.h"
#include "viewer/capture_tools.h"
#include "viewer/pointer_shapes.h"
#include "viewer/readouts.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

CaptureScene capture_scene(Viewer& v) {
    Display& d = v.devices.display;
    return {v.devices,
            v.view.drawing_area,
            v.view.background,
            POINTER_CAMERA,
            [&d](int x, int y) { show_position(d, x, y); },
            v.capture_directory};
}

}  // namespace

void snapshot_tool(Viewer& v) {
    CaptureScene scene = capture_scene(v);
    take_snapshot(scene, v.captures);
}

void photo_tool(Viewer& v) {
    CaptureScene scene = capture_scene(v);
    take_photo(scene, v.captures);
}

}  // namespace zelk
