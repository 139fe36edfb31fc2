// Whole screens of the viewer on the sample drawing, run headless through the zelk program
// and compared pixel for pixel with pictures that were looked at once and kept. After a
// deliberate change of the picture, ZELK_UPDATE_GOLDEN=1 writes them again: look at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/png_reader.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

namespace fs = std::filesystem;

void expect_golden(const fs::path& shot, const std::string& golden) {
    const fs::path path = fs::path(ZELK_GOLDEN_DIR) / golden;
    if (const char* u = std::getenv("ZELK_UPDATE_GOLDEN"); u && std::string(u) == "1")
        fs::copy_file(shot, path, fs::copy_options::overwrite_existing);
    test::RgbImage a, b;
    ASSERT_TRUE(test::read_png(shot.string(), a)) << shot;
    ASSERT_TRUE(test::read_png(path.string(), b)) << path;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int wrong = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3)
        if ((a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) && wrong++ < 3)
            ADD_FAILURE() << golden << " differs at " << (i / 3) % std::size_t(a.width) << ","
                          << (i / 3) / std::size_t(a.width);
}

TEST(ViewerGolden, OpenedZoomWindowAndDistanceOnTheSample) {
    TempDir dir;
    fs::copy_file(ZELK_SAMPLE_DXF, dir.path / "house.dxf");
    dir.write("script.txt",
              "wait 3\nshot opened.png nopointer\n"
              "key w\nwait 3\nclick left 60 60\nmove 200 150\nwait 2\nmove 300 250\nwait 2\n"
              "click left 300 250\nwait 3\nshot zoom_window.png nopointer\n"
              "key d\nwait 3\nclick left 100 300\nmove 200 200\nwait 2\nmove 260 120\nwait 3\n"
              "shot distance.png\nclick left\nwait 3\nkey q\n");
    const std::string command = "cd '" + dir.path.string() + "' && ZELK_VIDEO=headless ZELK_INPUT=script.txt '" +
                                ZELK_EXE + "' -Q house.dxf >out.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    expect_golden(dir.path / "opened.png", "viewer_opened.png");
    expect_golden(dir.path / "zoom_window.png", "viewer_zoom_window.png");
    expect_golden(dir.path / "distance.png", "viewer_distance.png");
}

}  // namespace
}  // namespace zelk
