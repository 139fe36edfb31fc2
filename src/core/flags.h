// The display option bits shared by the whole program. Set from the command line and the
// drawing header; the viewer toggles grid, fill and fast; nothing clears QUIET once set.
#pragma once
#include <cstdint>

namespace zelk {

constexpr std::uint8_t DISPLAY_GRID = 1;
constexpr std::uint8_t DISPLAY_FILL = 2;
constexpr std::uint8_t DISPLAY_QUIET = 4;
constexpr std::uint8_t DISPLAY_FAST = 8;

struct DisplayFlags {
    std::uint8_t bits = 0;
    // Option -E: only the ENTITIES section is read and every entity is drawn in colour 15.
    std::int16_t entities_only = 0;

    bool has(std::uint8_t bit) const { return (bits & bit) != 0; }
};

}  // namespace zelk
