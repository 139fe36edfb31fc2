// A fresh directory per test, removed afterwards; optionally the current directory while
// the test runs (the TEXT drawer looks for its fonts there first).
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

struct TempDir {
    std::filesystem::path path;
    std::filesystem::path previous;
    explicit TempDir(bool enter = false) {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("zelk-text-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
        if (enter) {
            previous = std::filesystem::current_path();
            std::filesystem::current_path(path);
        }
    }
    ~TempDir() {
        if (!previous.empty()) std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string write(const std::string& name, const std::string& content) const {
        const auto p = path / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
};
