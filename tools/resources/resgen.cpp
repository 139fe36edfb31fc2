// Builds the picture archive from text pixel maps.
//
//   resgen <out.res> <picture.txt>...
//
// A picture file holds one line per pixel row, one character per pixel: the colour index
// as a hexadecimal digit (0-9, A-F). Lines starting with '#' are comments. The entry's name
// is the file's base name without ".txt"; entries are written in the order given.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "images/resource.h"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_picture(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& pixels) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "resgen: cannot open " << path << "\n";
        return false;
    }
    std::string line;
    width = -1;
    height = 0;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (width < 0) width = static_cast<int>(line.size());
        if (static_cast<int>(line.size()) != width) {
            std::cerr << path << ":" << n << ": row of " << line.size() << " pixels, the first has " << width << "\n";
            return false;
        }
        for (char c : line) {
            const int v = hex_digit(c);
            if (v < 0) {
                std::cerr << path << ":" << n << ": '" << c << "' is not a colour index\n";
                return false;
            }
            pixels.push_back(static_cast<std::uint8_t>(v));
        }
        ++height;
    }
    if (width <= 0 || height == 0) {
        std::cerr << path << ": no pixel rows\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: resgen <out.res> <picture.txt>...\n";
        return 2;
    }
    std::vector<std::uint8_t> archive;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
        int w = 0, h = 0;
        std::vector<std::uint8_t> pixels;
        if (!read_picture(path, w, h, pixels)) return 1;
        if (!zelk::append_resource_entry(archive, name, zelk::image_block_from_pixels(w, h, pixels))) {
            std::cerr << "resgen: " << path << ": name over 13 characters or picture too large\n";
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::cerr << "resgen: cannot write " << argv[1] << "\n";
        return 1;
    }
    const bool ok = std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    if (std::fclose(out) != 0 || !ok) {
        std::cerr << "resgen: write error on " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
