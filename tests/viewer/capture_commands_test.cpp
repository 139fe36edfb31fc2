#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/pointer_shapes.h"
#include "viewer_rig.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

namespace fs = std::filesystem;
using test::pixels;
using test::RecordBytes;
using test::status_line;
using test::ViewerRig;

RecordBytes cross() {
    RecordBytes r;
    r.line(10, 10, 90, 90).line(10, 90, 90, 10);
    return r;
}


// Width and height a PCX file's header gives.
std::pair<int, int> pcx_size(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 128 || b[0] != 10) return {0, 0};
    return {(b[8] | (b[9] << 8)) + 1, (b[10] | (b[11] << 8)) + 1};
}

// The entry and the first polls use a few queries; the waits keep the clicks for the command.
const char* kSnapshotScript = "wait 20\nmove 200 150\nwait 10\nclick left\nwait 100000\n";
const char* kPhotoScript = "wait 20\nmove 100 100\nwait 5\nclick left\nwait 5\nmove 160 140\nwait 5\nclick left\nwait 100000\n";

TEST(CaptureCommands, F9AndTheSnapshotButtonSaveANumberedSnapshot) {
    struct Case { const char* what; bool button; };
    for (const Case c : {Case{"F9", false}, Case{"the snapshot button", true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ViewerRig rig(cross(), kSnapshotScript);
        rig.v().capture_directory = dir.path;
        enter_viewer(rig.v());
        const std::vector<int> area = pixels(rig.display(), 0, 0, 575, 431);
        const std::vector<int> panel = pixels(rig.display(), 576, 0, 639, 479);
        if (c.button) {
            const PanelButton& b = rig.v().buttons.snapshot_button;
            rig.click(b.x + b.width / 2, b.y + b.height / 2);
        } else {
            rig.key(0x4300);
        }
        ASSERT_TRUE(poll_viewer(rig.v()));
        EXPECT_EQ(pcx_size(dir.path / "album" / "sshot000.pcx"), std::make_pair(101, 101));
        EXPECT_EQ(rig.v().captures.snapshot_count, 1);
        int colour = -1;
        EXPECT_EQ(status_line(rig.display(), 3, 55, 13, &colour), "SnapShots:001");
        EXPECT_EQ(colour, 2);
        EXPECT_EQ(pixels(rig.display(), 0, 0, 575, 431), area) << "no box left behind";
        EXPECT_EQ(pixels(rig.display(), 576, 0, 639, 479), panel) << "the button is up again";
        EXPECT_EQ(rig.v().buttons.snapshot_button.state, 0);
        // The command leaves the pointer hidden, already in the shape of its place (the arrow
        // over the drawing, the hand over the button); the next poll shows it in the loop's limits.
        EXPECT_FALSE(mouse_visible(rig.mouse()));
        EXPECT_EQ(rig.mouse().shape.cursor_mask[5], POINTER_ARROW.cursor_mask[5]);
        ASSERT_TRUE(poll_viewer(rig.v()));
        EXPECT_TRUE(mouse_visible(rig.mouse()));
        EXPECT_EQ(rig.mouse().x_min, 1);
        EXPECT_EQ(rig.mouse().x_max, 638);
        EXPECT_EQ(rig.mouse().y_max, 430);
    }
}

TEST(CaptureCommands, F10SavesAPhotoBesideTheSnapshotReadout) {
    TempDir dir;
    ViewerRig rig(cross(), kPhotoScript);
    rig.v().capture_directory = dir.path;
    rig.v().captures.snapshot_count = 7;  // counts live for the run, in the viewer
    enter_viewer(rig.v());
    rig.key(0x4400);
    ASSERT_TRUE(poll_viewer(rig.v()));
    EXPECT_EQ(pcx_size(dir.path / "album" / "photo000.pcx"), std::make_pair(61, 41));
    int colour = -1;
    EXPECT_EQ(status_line(rig.display(), 3, 42, 10, &colour), "Photos:001");
    EXPECT_EQ(colour, 3);
    // The coordinate readout followed the pointer: it shows the second corner's world point.
    const std::string x_line = status_line(rig.display(), 1, 2, 13);
    double wx = 0, wy = 0;
    pixel_to_world(rig.display(), 160, 140, wx, wy);
    char expected[32];
    std::snprintf(expected, sizeof expected, "x= %10.4f", wx);
    EXPECT_EQ(x_line, expected);
    EXPECT_EQ(rig.v().captures.snapshot_count, 7);
    EXPECT_FALSE(fs::exists(dir.path / "album" / "sshot007.pcx"));
}

}  // namespace
}  // namespace zelk
