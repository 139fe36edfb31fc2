// Snapshots and photos: the two viewer commands that save part of the drawing area as a PCX
// file in the directory "album" (images/capture.h writes it). Everything they need comes in a
// CaptureScene; the counts of one run are a CaptureCounts that the caller keeps (a test makes
// a fresh one).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "devices/devices.h"
#include "images/capture.h"
#include "core/view.h"

namespace zelk {

constexpr int SNAPSHOT_HALF_SIZE = 50;  // the snapshot box is 101 x 101 pixels

struct CaptureCounts {
    std::int16_t snapshot_count = 0;  // snapshots written in this run
    std::int16_t photo_count = 0;     // photos written in this run
};

struct CaptureScene {
    Devices& devices;                    // the display, the mouse, and the host to wait on
    ScreenRect drawing_area;             // pointer positions are checked against it
    std::int16_t background = 0;         // 0 black or 7 grey: picks the rubber band's colour
    const PointerShape& pointer;         // the camera
    std::function<void(int, int)> show_position;  // the coordinate readout, at a pointer position
    std::filesystem::path directory;     // "album" goes below it; empty for the current directory
};

enum class CaptureResult { Saved, Cancelled, NotWritten, Refused };

// F9 and the snapshot button: a 101 x 101 box follows the pointer, a left click saves it as
// "album/sshotNNN.pcx", a right click or Esc (or the window closing) cancels. The box is drawn
// and saved where the pointer puts it, and only drawing-area pixels are saved. Leaves the
// pointer hidden with the camera shape.
CaptureResult take_snapshot(CaptureScene&, CaptureCounts&);

// F10: two left clicks open a rectangle, saved as "album/photoNNN.pcx"; a right click or Esc
// cancels, before the first corner or after it, and so does the window closing. Any rectangle
// inside the drawing area is allowed, up to the whole of it. Leaves the pointer hidden with
// the camera shape.
CaptureResult take_photo(CaptureScene&, CaptureCounts&);
}  // namespace zelk
