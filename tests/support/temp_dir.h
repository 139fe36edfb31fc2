// A fresh directory for one test, removed with everything in it when the test ends; made
// the current directory while it lives when asked (the programs, the drawing pass and the
// TEXT drawer open their files by name there).
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::test {

// A file's contents; empty when it is missing.
inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TempDir {
    static constexpr struct Enter {
    } enter{};

    std::filesystem::path path;
    std::filesystem::path previous;  // the current directory before, when entered

    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "zelk-test-XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("no scratch directory: " + t);
        path = t;
    }
    explicit TempDir(Enter) : TempDir() {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~TempDir() {
        std::error_code ec;
        if (!previous.empty()) std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's path with a '/' at its end, for joining names to it.
    std::string dir() const { return path.string() + "/"; }
    std::string file(const std::string& name) const { return (path / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path / name); }

    // Writes a file of the directory and returns its path.
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path / name, std::ios::binary) << content;
        return file(name);
    }
    // A file's contents; empty when it is missing.
    std::string read(const std::string& name) const { return file_text(path / name); }
    std::vector<std::uint8_t> bytes(const std::string& name) const {
        const std::string s = read(name);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    // The names of the directory's files, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace zelk::test
