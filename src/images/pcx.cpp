#include "images/pcx.h"

#include <cstdio>
#include <new>

#include "devices/devices.h"
#include "devices/placed_file.h"

namespace zelk {

const std::uint8_t PCX_PALETTE[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

namespace {

void put16(std::uint8_t* at, int value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put_run(std::vector<std::uint8_t>& out, int run, std::uint8_t value) {
    if (run == 1 && value < 0xC0) {
        out.push_back(value);
    } else {
        out.push_back(static_cast<std::uint8_t>(0xC0 + run));
        out.push_back(value);
    }
}

}  // namespace

std::array<std::uint8_t, PCX_HEADER_SIZE> pcx_header(int width, int height) {
    std::array<std::uint8_t, PCX_HEADER_SIZE> h{};
    h[0] = 10;  // manufacturer
    h[1] = 5;   // version
    h[2] = 1;   // run-length encoding
    h[3] = 1;   // bits per pixel in a plane
    put16(&h[4], 0);
    put16(&h[6], 0);
    put16(&h[8], width - 1);
    put16(&h[10], height - 1);
    put16(&h[12], 0);
    put16(&h[14], 0);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) h[16 + 3 * i + c] = static_cast<std::uint8_t>(PCX_PALETTE[i][c] * 4);
    h[64] = 0;
    h[65] = 4;  // planes
    put16(&h[66], (width + 7) / 8);
    put16(&h[68], 1);  // palette type
    return h;
}

void encode_pcx_line(const std::uint8_t* line, std::size_t size, std::vector<std::uint8_t>& out) {
    if (size == 0) return;
    std::uint8_t value = line[0];
    int run = 1;
    for (std::size_t i = 1; i < size; ++i) {
        if (line[i] == value) {
            // A full run is written out and counting starts again from 0 with the same value.
            if (++run == 63) {
                put_run(out, run, value);
                run = 0;
            }
        } else {
            if (run > 0) put_run(out, run, value);
            value = line[i];
            run = 1;
        }
    }
    if (run > 0) put_run(out, run, value);
}

int write_pcx(const std::uint8_t* block, std::size_t size, const std::string& file_name) {
    if (!block || size < 4) return PCX_CANNOT_WRITE;
    const int width = block[0] | (block[1] << 8), height = block[2] | (block[3] << 8);
    const std::size_t line_size = 4 * ((static_cast<std::size_t>(width) + 7) / 8);
    if (width == 0 || height == 0 || size < 4 + line_size * static_cast<std::size_t>(height))
        return PCX_CANNOT_WRITE;

    // Written beside its name and renamed into place when whole: a link planted under the name
    // is replaced, never followed, and a capture that fails leaves no file at all.
    PlacedFile out;
    if (!open_placed_file(out, file_name)) return PCX_CANNOT_WRITE;
    std::FILE* file = out.file;
    const auto header = pcx_header(width, height);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
        finish_placed_file(out, false);
        return PCX_CANNOT_WRITE;
    }

    std::vector<std::uint8_t> encoded;
    try {
        // The worst line doubles: every byte a lone byte of 0xC0 or more.
        encoded.reserve(2 * line_size);
    } catch (const std::bad_alloc&) {
        console_print("\a");
        finish_placed_file(out, false);
        return PCX_NO_MEMORY;
    }

    // The image block's row is already a scan line: planes 0 to 3 one after another.
    bool whole = true;
    for (int row = 0; row < height && whole; ++row) {
        encoded.clear();
        encode_pcx_line(block + 4 + line_size * static_cast<std::size_t>(row), line_size, encoded);
        if (std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size()) whole = false;
    }
    // A line that did not reach the disk (a full disk shows only at the close) is a file that
    // was not written, not a capture.
    if (whole && std::fflush(file) != 0) whole = false;
    return finish_placed_file(out, whole) ? PCX_WRITTEN : PCX_CANNOT_WRITE;
}

}  // namespace zelk
