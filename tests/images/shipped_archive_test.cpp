// The zelk.res the build makes from assets/pictures: every picture the panel asks for, at
// the size of its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "images/resource.h"

namespace zelk {
namespace {

TEST(ShippedArchive, HoldsEveryPanelPictureAtItsSize) {
    const std::string path = std::string(ZELK_BUILD_DIR) + "/zelk.res";
    ASSERT_TRUE(std::filesystem::exists(path)) << "the build writes " << path;
    ResourceArchive archive;
    ASSERT_EQ(open_resource_archive(archive, path), 0);
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"zoomo", 40, 30}, {"zoomw", 40, 30},    {"center", 40, 30}, {"info", 40, 30},
                          {"dist", 40, 30},  {"snapshot", 40, 30}, {"quit", 40, 30},   {"zelk", 64, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = load_resource(archive, c.name);
        ASSERT_TRUE(is_image_block(block));
        EXPECT_EQ(block[0] | (block[1] << 8), c.width);
        EXPECT_EQ(block[2] | (block[3] << 8), c.height);
    }
    close_resource_archive(archive);
}

}  // namespace
}  // namespace zelk
