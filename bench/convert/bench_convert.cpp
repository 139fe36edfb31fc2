// zelk-bench-convert [FILE.dxf] [MB]: times the conversion of a drawing against merely reading the
// same file and counting its white-space-separated tokens, and reports the peak memory. Without
// FILE, a drawing of MB megabytes (default 100) is generated in a temporary directory first.
// Both are timed twice: inside this program, and as whole processes, the way a user meets
// them: `zelk -Q -V FILE` with no display (it converts, then ends with code 5 when graphics
// mode cannot be had) beside `zelk-bench-convert --count-tokens FILE`.
// Goals: conversion within 2.2x of the token count, peak memory under 16 MB. (2x before the
// converter read every value as its whole line, wrote anonymous blocks and entity styles, and
// drew bulges as arcs.)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dxf/conversion.h"
#include "gendxf.h"
#include "records/record_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The conversion's time at most this many times the token count's.
constexpr double kGoalRatio = 2.2;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The baseline: read the file through a buffer and count the tokens.
std::uint64_t count_tokens(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t tokens = 0;
    bool in_token = false;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = buffer[i];
            const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
            if (!space && !in_token) ++tokens;
            in_token = !space;
        }
    }
    std::fclose(f);
    return tokens;
}

// The converter's token reader alone, without the readers behind it.
std::uint64_t read_all_tokens(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    zelk::DxfInput input(f);
    zelk::TokenReader reader(input);
    std::uint64_t tokens = 0;
    while (reader.read_token()) ++tokens;
    std::fclose(f);
    return tokens;
}

struct Conversion {
    int sections = 0;
    std::size_t blocks = 0;
    long records_bytes = 0;
};

// The conversion as the program does it (the drawing read ahead and "out.rdx" written by
// threads of their own), or all in this thread.
Conversion convert(const std::string& path, const std::string& out_dir, bool threads) {
    Conversion result;
    std::FILE* dxf = std::fopen(path.c_str(), "rb");
    std::FILE* out = std::fopen((out_dir + "out.rdx").c_str(), "w+b");
    if (dxf == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot open %s or the output\n", path.c_str());
        std::exit(1);
    }
    zelk::DrawingTables tables;
    zelk::DrawingInfo info;
    zelk::DisplayFlags flags;
    flags.bits = zelk::DISPLAY_QUIET;
    zelk::DxfInput input(dxf, threads);
    zelk::DxfReader reader(input, tables, info, flags);
    reader.block_directory = out_dir;
    {
        zelk::RecordWriter writer(out, {}, threads ? zelk::RecordWriting::Background : zelk::RecordWriting::InLine);
        result.sections = zelk::convert_dxf(reader, writer).sections;
    }
    input.stop_reading();
    result.blocks = tables.blocks.block_count;
    result.records_bytes = std::ftell(out);
    std::fclose(out);
    std::fclose(dxf);
    return result;
}

struct ProcessRun {
    int status = -1;  // exit code, or -1 when it did not exit normally
    double seconds = 0;
    double peak_mb = 0;
};

// Runs `args` as a child process in `dir` with no display, its output thrown away, and waits
// for it: wall time, exit code and the child's own peak memory.
ProcessRun run_process(const std::vector<std::string>& args, const std::string& dir) {
    ProcessRun r;
    const auto t = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("ZELK_VIDEO", "none", 1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = seconds_since(t);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peak_mb = usage.ru_maxrss / 1024.0;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // The plain token count as a process of its own, for the whole-process comparison.
    if (argc == 3 && std::string(argv[1]) == "--count-tokens") {
        std::printf("%llu\n", static_cast<unsigned long long>(count_tokens(argv[2])));
        return 0;
    }
    const fs::path work = fs::temp_directory_path() / ("zelk-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string out_dir = work.string() + "/";
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        const double mb = argc > 2 ? std::atof(argv[2]) : 100.0;
        path = out_dir + "bench.dxf";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return 1;
        const auto t = Clock::now();
        const auto bytes = zelk::bench::generate_dxf(f, mb);
        std::fclose(f);
        std::printf("generated %s: %.1f MB in %.2f s\n", path.c_str(), bytes / 1048576.0, seconds_since(t));
    }
    const double size_mb = static_cast<double>(fs::file_size(path)) / 1048576.0;

    // Best of three for each, alternating, so both see a warm file cache.
    double best_tokens = 1e30, best_convert = 1e30, best_reader = 1e30, best_one_thread = 1e30;
    std::uint64_t tokens = 0;
    Conversion conv;
    for (int round = 0; round < 3; ++round) {
        auto t = Clock::now();
        tokens = count_tokens(path);
        best_tokens = std::min(best_tokens, seconds_since(t));
        t = Clock::now();
        read_all_tokens(path);
        best_reader = std::min(best_reader, seconds_since(t));
        // Removing the previous round's output is not part of the conversion.
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().extension() == ".rdx" || e.path().extension() == ".blx") fs::remove(e.path());
        t = Clock::now();
        conv = convert(path, out_dir, true);
        best_convert = std::min(best_convert, seconds_since(t));
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().extension() == ".rdx" || e.path().extension() == ".blx") fs::remove(e.path());
        t = Clock::now();
        convert(path, out_dir, false);
        best_one_thread = std::min(best_one_thread, seconds_since(t));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak_mb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux

    std::printf("drawing:     %.1f MB, %llu tokens, %d sections, %zu blocks, out.rdx %.1f MB\n", size_mb,
                static_cast<unsigned long long>(tokens), conv.sections, conv.blocks, conv.records_bytes / 1048576.0);
    std::printf("token count: %.3f s (%.0f MB/s)\n", best_tokens, size_mb / best_tokens);
    std::printf("token reader alone: %.3f s (%.0f MB/s)\n", best_reader, size_mb / best_reader);
    std::printf("conversion:  %.3f s (%.0f MB/s); in one thread %.3f s\n", best_convert, size_mb / best_convert,
                best_one_thread);
    std::printf("ratio:       %.2fx the token count (goal: at most %.1fx)  %s\n", best_convert / best_tokens,
                kGoalRatio, best_convert <= kGoalRatio * best_tokens ? "ok" : "MISSED");
    std::printf("peak memory: %.1f MB (goal: under 16 MB)  %s\n", peak_mb, peak_mb < 16 ? "ok" : "MISSED");

    // The same as whole processes: start-up, reading, writing and the exit routine included.
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string dxf = fs::absolute(path).string();
    ProcessRun best_count, best_zelk;
    best_count.seconds = best_zelk.seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
        const ProcessRun count = run_process({self, "--count-tokens", dxf}, out_dir);
        if (count.seconds < best_count.seconds) best_count = count;
        const ProcessRun zelk = run_process({ZELK_EXE, "-Q", "-V", dxf}, out_dir);
        if (zelk.seconds < best_zelk.seconds) best_zelk = zelk;
    }
    std::printf("as processes: token count %.3f s; zelk -Q -V with no display %.3f s (exit %d), %.1f MB peak\n",
                best_count.seconds, best_zelk.seconds, best_zelk.status, best_zelk.peak_mb);
    std::printf("ratio:       %.2fx the token count as processes (goal: at most %.1fx)  %s\n",
                best_zelk.seconds / best_count.seconds,
                kGoalRatio, best_zelk.status == 5 && best_zelk.seconds <= kGoalRatio * best_count.seconds ? "ok" : "MISSED");
    std::printf("peak memory of zelk: %.1f MB (goal: under 16 MB)  %s\n", best_zelk.peak_mb,
                best_zelk.peak_mb < 16 ? "ok" : "MISSED");
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
