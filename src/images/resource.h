// The picture archive "zelk.res": named entries one after another, each a 14-byte name field
// (NUL-terminated, at most 13 characters), a 16-bit little-endian data size, then the data,
// an image block of the display layer. No header, no directory; the first match wins.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace zelk {

constexpr std::size_t RESOURCE_NAME_SIZE = 14;
constexpr std::size_t RESOURCE_HEADER_SIZE = 16;

struct ResourceArchive {
    std::FILE* file = nullptr;  // opened for reading only; never created
};

// Opens the archive for reading (looked up with find_data_file). 0 on success, 1 when it
// cannot be opened; an archive already open is closed first.
int open_resource_archive(ResourceArchive&, std::string_view file_name);

// The data of the first entry named `name`. Callers draw it as an image block, so when the
// entry is missing, the archive is not open or damaged, or the data is not a whole image
// block, a small placeholder image is returned instead. Never reads past the file's end.
std::vector<std::uint8_t> load_resource(ResourceArchive&, std::string_view name);

void close_resource_archive(ResourceArchive&);

// The placeholder: a 16x12 block, a red frame with a cross, visibly "picture missing".
std::vector<std::uint8_t> placeholder_image();

// An image block of width x height pixels from one colour index per pixel, rows top first.
std::vector<std::uint8_t> image_block_from_pixels(int width, int height, const std::vector<std::uint8_t>& pixels);

// True when `data` is an image block whose size matches its width and height.
bool is_image_block(const std::vector<std::uint8_t>& data);

// Appends one archive entry to `out` (used by the archive builder and the tests).
// Names longer than 13 characters or data over 65535 bytes are refused (false).
bool append_resource_entry(std::vector<std::uint8_t>& out, std::string_view name,
                           const std::vector<std::uint8_t>& data);

}  // namespace zelk
