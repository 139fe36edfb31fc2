// The drawings the whole-picture tests draw: the corpus's DXF files, a generated drawing, and
// the window of a 10x zoom.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gendxf.h"
#include "core/view.h"

namespace zelk::test {

// The ".dxf" files (any case) of a folder, sorted by name; none when it is missing.
inline std::vector<std::filesystem::path> dxf_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dxf") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Writes a generated drawing of about `megabytes` as "generated.dxf" in `folder`; its path,
// or an empty one when it cannot be written.
inline std::string write_generated_drawing(const std::filesystem::path& folder, double megabytes) {
    const std::string path = (folder / "generated.dxf").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return {};
    bench::generate_dxf(out, megabytes);
    std::fclose(out);
    return path;
}

// A plan of `rooms` rooms with pattern hatches, as the hatch benchmark generates it.
inline std::string write_hatched_drawing(const std::filesystem::path& folder, int rooms) {
    const std::string path = (folder / "hatched.dxf").string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return {};
    bench::generate_hatch_dxf(out, rooms, true);
    std::fclose(out);
    return path;
}

inline ViewWindow zoomed_tenfold(const ViewWindow& w) {
    const float cx = (w.x_min + w.x_max) / 2, cy = (w.y_min + w.y_max) / 2;
    const float hw = (w.x_max - w.x_min) / 20, hh = (w.y_max - w.y_min) / 20;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

}  // namespace zelk::test
