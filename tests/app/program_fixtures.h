// What the tests of the built programs share: a fresh directory to run in, drawings written
// as lines, and shell quoting.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "zelk-app-XXXXXX").string();
        if (mkdtemp(t.data()) != nullptr) path = t;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string dir() const { return path.string() + "/"; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    bool exists(const std::string& name) const { return fs::exists(path / name); }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

inline std::string lines(std::initializer_list<std::string_view> ls) {
    std::string s;
    for (std::string_view l : ls) (s += l) += '\n';
    return s;
}

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace zelk
