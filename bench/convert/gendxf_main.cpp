// zelk-gendxf OUT.dxf [MB]: writes a synthetic drawing of about MB megabytes (default 100).
// zelk-gendxf --hatches N OUT.dxf: a plan of N rooms each with a pattern hatch;
// zelk-gendxf --lines N OUT.dxf: the same plan's lines without the hatches.
#include <cstdio>
#include <cstdlib>
#include <cinttypes>
#include <string>

#include "gendxf.h"

int main(int argc, char** argv) {
    if (argc == 4 && (std::string(argv[1]) == "--hatches" || std::string(argv[1]) == "--lines")) {
        const int count = std::atoi(argv[2]);
        std::FILE* f = count > 0 ? std::fopen(argv[3], "wb") : nullptr;
        if (f == nullptr) {
            std::fprintf(stderr, "%s: cannot create %s with %s rooms\n", argv[0], argv[3], argv[2]);
            return 1;
        }
        const std::uint64_t bytes = zelk::bench::generate_hatch_dxf(f, count, std::string(argv[1]) == "--hatches");
        if (std::fclose(f) != 0) return 1;
        std::printf("%s: %" PRIu64 " bytes\n", argv[3], bytes);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.dxf [MB]\n", argv[0]);
        return 2;
    }
    const double mb = argc > 2 ? std::atof(argv[2]) : 100.0;
    if (!(mb > 0 && mb < 100000)) {
        std::fprintf(stderr, "%s: size must be a number of megabytes above 0\n", argv[0]);
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot create %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::uint64_t bytes = zelk::bench::generate_dxf(f, mb);
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "%s: error writing %s\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("%s: %" PRIu64 " bytes\n", argv[1], bytes);
    return 0;
}
