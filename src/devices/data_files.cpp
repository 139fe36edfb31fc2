// Data file lookup: current directory first (as the program always did), then the directory
// of the running executable (the build tree), then the installed data directory.
#include "devices/data_files.h"

#include <filesystem>
#include <system_error>

#ifndef ZELK_DATA_DIR
#define ZELK_DATA_DIR ""
#endif

namespace zelk {
namespace {

bool is_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::string executable_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

}  // namespace

std::string find_data_file_in(std::string_view name, std::string_view exe_dir,
                              std::string_view data_dir) {
    const std::filesystem::path file{std::string(name)};
    if (name.empty() || is_file(file)) return std::string(name);
    // A name with a directory part is taken as it is: only bare names are searched.
    if (file.has_parent_path()) return std::string(name);
    for (std::string_view dir : {exe_dir, data_dir}) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(std::string(dir)) / file;
        if (is_file(candidate)) return candidate.string();
    }
    return std::string(name);
}

std::string find_data_file(std::string_view name) {
    const std::string exe_dir = executable_dir();
    std::string found = find_data_file_in(name, exe_dir, ZELK_DATA_DIR);
    if (found != name || exe_dir.empty()) return found;
    // Installed under another prefix than the one configured: the data lies in share/zelk
    // beside the program's bin directory.
    const std::string beside = (std::filesystem::path(exe_dir).parent_path() / "share" / "zelk").string();
    return find_data_file_in(name, "", beside);
}

}  // namespace zelk
