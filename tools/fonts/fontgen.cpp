// Builds the bitmap fonts from the one glyph source, assets/glyphs.txt.
//
//   fontgen <glyphs.txt> --fon <dir>          writes 5x3.fon, 8x5.fon, 13x8.fon, 20x12.fon
//   fontgen <glyphs.txt> --screen <file.inc>  writes the 8x16 screen font table
//
// Source lines (a line starting with '#' is a comment):
//   <key> s    <strokes>    strokes on the design grid, rasterised for the 13, 16 and 20 row fonts
//   <key> s13|s16|s20 ...   strokes for one size only
//   <key> p5|p8|p13|p16|p20 <rows>   pixel rows for one size ('#' ink, '.' blank), top first;
//                                  rows and columns left out at the bottom and right are blank
// <key> is the character itself or 0xNN. Strokes are polylines separated by ';', points "x,y"
// on a grid 7 wide (x 0..6) and 12 high: y 0 is the top of the capitals, 3 the top of small
// letters, 8 the base line and 11 the bottom of descenders. Halves are allowed.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SizeSpec {
    int rows, width;
    const char* fon;  // file name, or nullptr for the screen font
    std::string tag;  // size suffix in the source
};

const SizeSpec kSizes[] = {
    {5, 3, "5x3.fon", "5"},     {8, 5, "8x5.fon", "8"},        {13, 8, "13x8.fon", "13"},
    {20, 12, "20x12.fon", "20"}, {16, 8, nullptr, "16"},
};

struct Point {
    double x, y;
};
using Stroke = std::vector<Point>;

struct GlyphSource {
    std::map<std::string, std::vector<Stroke>> strokes;  // "" = every stroked size
    std::map<std::string, std::vector<std::string>> pixels;
    int line = 0;
};

[[noreturn]] void die(const std::string& msg) {
    std::cerr << "fontgen: " << msg << "\n";
    std::exit(1);
}

int parse_key(const std::string& tok, int line) {
    if (tok.size() == 1) return static_cast<unsigned char>(tok[0]);
    if (tok.size() == 4 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(tok[2])) && std::isxdigit(static_cast<unsigned char>(tok[3])))
        return static_cast<int>(std::stoul(tok.substr(2), nullptr, 16));
    die("line " + std::to_string(line) + ": bad glyph key '" + tok + "'");
}

std::vector<Stroke> parse_strokes(const std::string& text, int line) {
    std::vector<Stroke> out;
    std::stringstream all(text);
    std::string part;
    while (std::getline(all, part, ';')) {
        std::istringstream ps(part);
        std::string pt;
        Stroke s;
        while (ps >> pt) {
            const auto comma = pt.find(',');
            if (comma == std::string::npos) die("line " + std::to_string(line) + ": bad point '" + pt + "'");
            try {
                s.push_back({std::stod(pt.substr(0, comma)), std::stod(pt.substr(comma + 1))});
            } catch (...) {
                die("line " + std::to_string(line) + ": bad point '" + pt + "'");
            }
        }
        if (!s.empty()) out.push_back(s);
    }
    return out;
}

std::map<int, GlyphSource> read_source(const std::string& path) {
    std::ifstream in(path);
    if (!in) die("cannot open " + path);
    std::map<int, GlyphSource> glyphs;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string key, kind;
        if (!(ls >> key)) continue;
        if (!(ls >> kind)) die("line " + std::to_string(n) + ": missing kind");
        std::string rest;
        std::getline(ls, rest);
        GlyphSource& g = glyphs[parse_key(key, n)];
        g.line = n;
        if (kind[0] == 's') {
            g.strokes[kind.substr(1)] = parse_strokes(rest, n);
        } else if (kind[0] == 'p') {
            std::istringstream rs(rest);
            std::vector<std::string> rows;
            std::string r;
            while (rs >> r) rows.push_back(r);
            g.pixels[kind.substr(1)] = rows;
        } else {
            die("line " + std::to_string(n) + ": unknown kind '" + kind + "'");
        }
    }
    return glyphs;
}

// Where design coordinates land in each stroked size, and the pen size there.
struct Raster {
    double sx, ox;
    std::array<double, 12> y;  // pixel row of each design row
    int pen;
};

Raster raster_for(const std::string& tag) {
    if (tag == "13") return {1.0, 0.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1};
    // Ten rows of capitals: the extra row goes below the middle bar, as letters are drawn.
    if (tag == "16") return {1.0, 0.0, {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14}, 1};
    return {1.5, 0.0, {1, 2.5, 4, 5.5, 7, 8.5, 10, 11.5, 13, 14.5, 16, 17.5}, 2};
}

using Bitmap = std::vector<std::uint32_t>;

void set_bit(Bitmap& bm, int rows, int width, int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= rows) return;
    bm[static_cast<std::size_t>(y)] |= 1u << (width - 1 - x);
}

Bitmap rasterise(const std::vector<Stroke>& strokes, const SizeSpec& size) {
    const Raster r = raster_for(size.tag);
    Bitmap bm(static_cast<std::size_t>(size.rows), 0);
    auto map_y = [&](double y) {
        y = std::clamp(y, 0.0, 11.0);
        const int lo = static_cast<int>(std::floor(y));
        const int hi = std::min(lo + 1, 11);
        const double t = y - lo;
        return r.y[static_cast<std::size_t>(lo)] * (1 - t) + r.y[static_cast<std::size_t>(hi)] * t;
    };
    auto plot = [&](int x, int y) {
        for (int i = 0; i < r.pen; ++i)
            for (int j = 0; j < r.pen; ++j) set_bit(bm, size.rows, size.width, x + i, y + j);
    };
    for (const Stroke& s : strokes) {
        std::vector<std::pair<int, int>> pts;
        for (const Point& p : s)
            pts.emplace_back(static_cast<int>(std::floor(p.x * r.sx + r.ox + 0.5)),
                             static_cast<int>(std::floor(map_y(p.y) + 0.5)));
        if (pts.size() == 1) plot(pts[0].first, pts[0].second);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            int x0 = pts[i - 1].first, y0 = pts[i - 1].second;
            const int x1 = pts[i].first, y1 = pts[i].second;
            const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
            const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
            int err = dx + dy;
            for (;;) {
                plot(x0, y0);
                if (x0 == x1 && y0 == y1) break;
                const int e2 = 2 * err;
                if (e2 >= dy) { err += dy; x0 += sx; }
                if (e2 <= dx) { err += dx; y0 += sy; }
            }
        }
    }
    return bm;
}

Bitmap from_pixels(const std::vector<std::string>& rows, const SizeSpec& size, int key) {
    // Rows left out at the bottom are blank, and so are columns left out at the right.
    if (static_cast<int>(rows.size()) > size.rows)
        die("glyph " + std::to_string(key) + " p" + size.tag + ": " + std::to_string(rows.size()) +
            " rows, at most " + std::to_string(size.rows));
    Bitmap bm(static_cast<std::size_t>(size.rows), 0);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        const std::string& r = rows[static_cast<std::size_t>(y)];
        if (static_cast<int>(r.size()) > size.width)
            die("glyph " + std::to_string(key) + " p" + size.tag + " row " + std::to_string(y + 1) +
                ": width " + std::to_string(r.size()) + ", at most " + std::to_string(size.width));
        for (int x = 0; x < static_cast<int>(r.size()); ++x)
            if (r[static_cast<std::size_t>(x)] == '#') set_bit(bm, size.rows, size.width, x, y);
    }
    return bm;
}

bool glyph_for(const GlyphSource& g, int key, const SizeSpec& size, Bitmap& out) {
    if (auto p = g.pixels.find(size.tag); p != g.pixels.end()) {
        out = from_pixels(p->second, size, key);
        return true;
    }
    if (size.tag == "5" || size.tag == "8") return false;  // the small sizes are drawn by hand
    auto s = g.strokes.find(size.tag);
    if (s == g.strokes.end()) s = g.strokes.find("");
    if (s == g.strokes.end()) return false;
    out = rasterise(s->second, size);
    return true;
}

const int kRequired[] = {0xF8, 0xF1, 0xED, 0xE9};

void check_complete(const std::map<int, GlyphSource>& glyphs, const SizeSpec& size) {
    std::vector<int> want;
    for (int c = 33; c <= 126; ++c) want.push_back(c);
    for (int c : kRequired) want.push_back(c);
    for (int c : want) {
        auto it = glyphs.find(c);
        Bitmap bm;
        if (it == glyphs.end() || !glyph_for(it->second, c, size, bm)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character 0x%02X has no shape for the %d-row font", c, size.rows);
            die(buf);
        }
    }
}

void write_fon(const std::map<int, GlyphSource>& glyphs, const SizeSpec& size, const std::string& dir) {
    check_complete(glyphs, size);
    const std::string path = dir + "/" + size.fon;
    std::ofstream out(path, std::ios::binary);
    if (!out) die("cannot write " + path);
    out << size.rows << " " << size.width << "\n";
    int count = 0;
    for (const auto& [key, g] : glyphs) {
        Bitmap bm;
        if (key == ' ' || !glyph_for(g, key, size, bm)) continue;
        if (++count > 128) die(std::string(size.fon) + ": more than 128 glyphs");
        out << static_cast<char>(key);
        for (std::uint32_t row : bm) {
            char buf[16];
            std::snprintf(buf, sizeof buf, " %X", row);
            out << buf;
        }
        out << "\n";
    }
    if (!out) die("write error on " + path);
}

void write_screen(const std::map<int, GlyphSource>& glyphs, const std::string& path, const std::string& src) {
    const SizeSpec& size = kSizes[4];
    check_complete(glyphs, size);
    std::ofstream out(path);
    if (!out) die("cannot write " + path);
    out << "// The 8x16 screen font of the text window, made by tools/fonts from the glyph source.\n"
           "// Do not edit: change assets/glyphs.txt and regenerate with\n"
           "//   build/tools/fonts/fontgen assets/glyphs.txt --screen src/devices/screen_font_data.inc\n"
           "// Row bytes, top row first; bit 7 is the leftmost pixel of the cell.\n"
           "#pragma once\n#include <cstdint>\n\nnamespace zelk {\n\n"
           "inline constexpr std::uint8_t kScreenFont[256][16] = {\n";
    (void)src;
    for (int c = 0; c < 256; ++c) {
        Bitmap bm(16, 0);
        if (auto it = glyphs.find(c); it != glyphs.end() && c != ' ') glyph_for(it->second, c, size, bm);
        out << "    {";
        for (int r = 0; r < 16; ++r) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", bm[static_cast<std::size_t>(r)] & 0xFF);
            out << buf << (r < 15 ? ", " : "");
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "},  // 0x%02X\n", c);
        out << tail;
    }
    out << "};\n\n}  // namespace zelk\n";
    if (!out) die("write error on " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fontgen <glyphs.txt> --fon <dir> | --screen <file.inc>\n";
        return 2;
    }
    const auto glyphs = read_source(argv[1]);
    const std::string mode = argv[2];
    if (mode == "--fon") {
        for (int i = 0; i < 4; ++i) write_fon(glyphs, kSizes[i], argv[3]);
    } else if (mode == "--screen") {
        write_screen(glyphs, argv[3], argv[1]);
    } else {
        std::cerr << "fontgen: unknown mode " << mode << "\n";
        return 2;
    }
    return 0;
}
