// Fetching pictures from the archive. Each fetch scans from the start: the panel asks for at
// most eight pictures per screen set-up, so an index would buy nothing.
#include "images/resource.h"

#include <cstring>
#include <string>

#include "devices/data_files.h"

namespace zelk {
namespace {

// Two bytes each for width and height, then four planes per row, each plane rounded up to whole
// bytes: 16 x 12 gives 4 + 4 * 2 * 12 = 100.
std::uint32_t block_size(int width, int height) {
    return 4u + 4u * static_cast<std::uint32_t>((width + 7) / 8) * static_cast<std::uint32_t>(height);
}

// Length of the file, or -1 when it cannot be told.
long file_length(std::FILE* f) {
    // Measuring moves the file position; the seek back to 0 lets load_resource read its first
    // header right after this call.
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return end;
}

}  // namespace

// Takes one byte per pixel, row by row, of which only the low four bits count. Pixels missing at
// the end of a short vector become colour 0. Width and height must each fit in 16 bits.
std::vector<std::uint8_t> image_block_from_pixels(int width, int height,
                                                  const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> block(block_size(width, height), 0);
    block[0] = static_cast<std::uint8_t>(width & 0xFF);
    block[1] = static_cast<std::uint8_t>(width >> 8);
    block[2] = static_cast<std::uint8_t>(height & 0xFF);
    block[3] = static_cast<std::uint8_t>(height >> 8);
    const int bpp = (width + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            const int colour = i < pixels.size() ? pixels[i] : 0;
            // Bit p of the colour goes to plane p, leftmost pixel in the highest bit. For width
            // 16, pixel (10, 1) in plane 2 is byte 4 + (1 * 4 + 2) * 2 + 1 = 17, mask 0x20.
            for (int p = 0; p < 4; ++p)
                if (colour & (1 << p))
                    block[4 + static_cast<std::size_t>((y * 4 + p) * bpp + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    return block;
}

std::vector<std::uint8_t> placeholder_image() {
    // A white card with a red border and a red cross: plainly "picture missing".
    constexpr int w = 16, h = 12;
    std::vector<std::uint8_t> pixels(w * h, 15);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // The factor 3/4 scales 16 columns to 12 rows: column 5 is red at row 3 on one
            // diagonal and at row 7 on the other.
            const bool cross = x * 3 / 4 == y || (w - 1 - x) * 3 / 4 == y;
            if (edge || cross) pixels[static_cast<std::size_t>(y * w + x)] = 12;
        }
    return image_block_from_pixels(w, h, pixels);
}

// The size must match exactly, so a block with surplus bytes is refused like a short one.
bool is_image_block(const std::vector<std::uint8_t>& data) {
    if (data.size() < 4) return false;
    const int w = data[0] | (data[1] << 8);
    const int h = data[2] | (data[3] << 8);
    return w > 0 && h > 0 && data.size() == block_size(w, h);
}

// Closes whatever the archive held before, so its file must be null or open on entry. Returns 0 on
// success, 1 on failure.
int open_resource_archive(ResourceArchive& archive, std::string_view file_name) {
    close_resource_archive(archive);
    const std::string path = find_data_file(file_name);
    archive.file = std::fopen(path.c_str(), "rb");
    return archive.file ? 0 : 1;
}

void close_resource_archive(ResourceArchive& archive) {
    if (archive.file) std::fclose(archive.file);
    // The null makes a second close do nothing and load_resource fall back to the placeholder.
    archive.file = nullptr;
}

// Walks the entries header by header until the name matches exactly, case included. Every failure
// ends in the placeholder, so the caller gets a drawable block either way.
std::vector<std::uint8_t> load_resource(ResourceArchive& archive, std::string_view name) {
    std::FILE* f = archive.file;
    if (!f || name.empty() || name.size() >= RESOURCE_NAME_SIZE) return placeholder_image();
    const long length = file_length(f);
    if (length < 0) return placeholder_image();

    long pos = 0;
    while (pos + static_cast<long>(RESOURCE_HEADER_SIZE) <= length) {
        std::uint8_t header[RESOURCE_HEADER_SIZE];
        if (std::fread(header, 1, sizeof header, f) != sizeof header) break;
        pos += static_cast<long>(RESOURCE_HEADER_SIZE);
        const std::size_t size = header[14] | (header[15] << 8);
        // A name field without its terminator belongs to a damaged archive: stop there.
        const void* nul = std::memchr(header, 0, RESOURCE_NAME_SIZE);
        if (!nul) break;
        const std::size_t name_len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - header);
        // Tested before the seek below, which could move past the end of the file without failing.
        if (pos + static_cast<long>(size) > length) break;  // entry cut off by the end of the file
        if (name_len == name.size() && std::memcmp(header, name.data(), name_len) == 0) {
            std::vector<std::uint8_t> data(size);
            if (size > 0 && std::fread(data.data(), 1, size, f) != size) break;
            // An entry that is not an image block would be drawn from garbage.
            if (!is_image_block(data)) break;
            return data;
        }
        if (std::fseek(f, static_cast<long>(size), SEEK_CUR) != 0) break;
        pos += static_cast<long>(size);
    }
    return placeholder_image();
}

bool append_resource_entry(std::vector<std::uint8_t>& out, std::string_view name,
                           const std::vector<std::uint8_t>& data) {
    // The size field has 16 bits, and the name must leave room for its terminator, which the
    // zeroed header supplies. On refusal `out` is unchanged.
    if (name.size() >= RESOURCE_NAME_SIZE || data.size() > 0xFFFF) return false;
    std::uint8_t header[RESOURCE_HEADER_SIZE] = {};
    std::memcpy(header, name.data(), name.size());
    header[14] = static_cast<std::uint8_t>(data.size() & 0xFF);
    header[15] = static_cast<std::uint8_t>(data.size() >> 8);
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

}  // namespace zelk
