// The PCX writer: an image block of the display (16 colours in four bit planes) written as a
// version 5 PCX file, run-length encoded, with the fixed 16-colour palette in its header.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk {

constexpr std::size_t PCX_HEADER_SIZE = 128;

// Results of write_pcx.
constexpr int PCX_WRITTEN = 0;
constexpr int PCX_CANNOT_WRITE = 2;  // not created, or the header or a line not written whole
constexpr int PCX_NO_MEMORY = 3;     // no line buffer: no file is left

// The palette of every file, whatever the screen shows: 6-bit parts, as the display takes them.
extern const std::uint8_t PCX_PALETTE[16][3];

// The 128-byte header of a width x height image.
std::array<std::uint8_t, PCX_HEADER_SIZE> pcx_header(int width, int height);

// Appends one scan line, run-length encoded: runs of up to 63 equal bytes, never carried
// over from one call to the next.
void encode_pcx_line(const std::uint8_t* line, std::size_t size, std::vector<std::uint8_t>& out);

// Writes `block` (an image block of `size` bytes) to `file_name`, replacing any file or link
// of that name (it is written under a temporary name and renamed into place). A block shorter
// than its width and height say is not written (PCX_CANNOT_WRITE). A file not written whole
// leaves nothing behind, and errno says why.
int write_pcx(const std::uint8_t* block, std::size_t size, const std::string& file_name);

}  // namespace zelk
