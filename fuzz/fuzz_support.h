// Helpers shared by the fuzz targets: a scratch directory made once per process and removed
// at its end, writing an input's bytes to a file there, and a console that swallows messages.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zelk::fuzz {

[[noreturn]] inline void fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline void check(bool ok, const char* target, const char* what) {
    if (!ok) fail(target, what);
}

class ScratchDir {
public:
    explicit ScratchDir(const char* prefix) {
        std::string t = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(t.data()) == nullptr) fail(prefix, "cannot make a scratch directory");
        path_ = t;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The directory with a trailing slash, as the program's directory prefixes are given.
    std::string prefix() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("fuzz", "cannot write a scratch file");
    if (size > 0 && std::fwrite(data, 1, size, f) != size) fail("fuzz", "cannot write a scratch file");
    if (std::fclose(f) != 0) fail("fuzz", "cannot write a scratch file");
}

inline std::FILE* null_console() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    if (f == nullptr) fail("fuzz", "cannot open /dev/null");
    return f;
}

}  // namespace zelk::fuzz
