#include <gtest/gtest.h>

#include <filesystem>

#include "devices/data_files.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

TEST(FindDataFile, CurrentDirectoryThenExecutableThenDataDirectory) {
    TempDir cwd(TempDir::enter);
    TempDir exe, data;
    const std::string exe_dir = exe.path.string(), data_dir = data.path.string();

    EXPECT_EQ(find_data_file_in("zelk.res", exe_dir, data_dir), "zelk.res");  // nowhere: the name itself
    data.write("zelk.res", "d");
    EXPECT_EQ(find_data_file_in("zelk.res", exe_dir, data_dir), (data.path / "zelk.res").string());
    exe.write("zelk.res", "e");
    EXPECT_EQ(find_data_file_in("zelk.res", exe_dir, data_dir), (exe.path / "zelk.res").string());
    cwd.write("zelk.res", "c");
    EXPECT_EQ(find_data_file_in("zelk.res", exe_dir, data_dir), "zelk.res");

    // A directory of that name is not a data file; empty places are skipped.
    std::filesystem::create_directory(cwd.path / "8x5.fon");
    data.write("8x5.fon", "font");
    EXPECT_EQ(find_data_file_in("8x5.fon", "", data_dir), (data.path / "8x5.fon").string());
    // Names with a directory part are not searched for elsewhere.
    EXPECT_EQ(find_data_file_in("sub/8x5.fon", exe_dir, data_dir), "sub/8x5.fon");
    EXPECT_EQ(find_data_file("zelk.res"), "zelk.res");
}

}  // namespace
}  // namespace zelk
