// MTEXT, the paragraph text of later releases, into one TEXT record per line.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dxf/dxf_reader.h"
#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

constexpr std::size_t MTEXT_LIMIT = 64 * 1024;  // characters of one MTEXT kept
constexpr double LINE_SPACING = 5.0 / 3.0;      // baseline to baseline, in text heights
constexpr std::size_t MTEXT_MIN_COLUMNS = 8;     // the narrowest wrap, in characters

// The code page 437 byte of a Unicode character, '?' when the fonts lack it.
char code_page_char(std::uint32_t u) {
    if (u < 0x80) return static_cast<char>(u);
    struct Map {
        std::uint32_t unicode;
        std::uint8_t byte;
    };
    static constexpr std::array<Map, 27> kMap{{
        {0xB0, 0xF8}, {0xB1, 0xF1}, {0x2205, 0xED}, {0x2300, 0xED}, {0xD8, 0xED}, {0xF8, 0xED},
        {0xB2, 0xFD}, {0xB5, 0xE6}, {0xB7, 0xFA}, {0xE4, 0x84}, {0xF6, 0x94}, {0xFC, 0x81},
        {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE9, 0x82}, {0xE8, 0x8A},
        {0xE0, 0x85}, {0xE7, 0x87}, {0xF1, 0xA4}, {0xE2, 0x83}, {0xEA, 0x88}, {0xEE, 0x8C},
        {0xF4, 0x93}, {0xFB, 0x96}, {0xC9, 0x90},
    }};
    for (const Map& m : kMap)
        if (m.unicode == u) return static_cast<char>(m.byte);
    return '?';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A UTF-8 sequence at text[i]: its character and length, or length 0 when the bytes are no
// such sequence (a file in a single-byte code page); those bytes are kept as they are.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::uint32_t& u) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || b >= 0xF8 || i + n > text.size()) return 0;
    u = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        u = (u << 6) | (c & 0x3F);
    }
    return n;
}

}  // namespace

std::vector<std::string> mtext_lines(std::string_view text) {
    std::vector<std::string> lines(1);
    auto put = [&](char c) { lines.back().push_back(c); };
    auto skip_to_semicolon = [&](std::size_t i) {
        const std::size_t semi = text.find(';', i);
        return semi == std::string_view::npos ? text.size() : semi + 1;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{' || c == '}') {  // groups of formatting
            ++i;
            continue;
        }
        if (c == '^' && i + 1 < text.size()) {  // caret codes: tab and line feed
            const char k = text[i + 1];
            if (k == 'I' || k == 'J' || k == 'M' || k == ' ') {
                if (k == 'J') lines.emplace_back();
                else put(k == ' ' ? '^' : ' ');
                i += 2;
                continue;
            }
        }
        if (c != '\\' || i + 1 >= text.size()) {
            std::uint32_t u = 0;
            if (const std::size_t n = utf8_sequence(text, i, u)) {
                put(code_page_char(u));
                i += n;
            } else {
                put(c);
                ++i;
            }
            continue;
        }
        const char k = text[i + 1];
        i += 2;
        switch (k) {
            case 'P': case 'N': case 'X': lines.emplace_back(); break;  // paragraph and column breaks
            case '~': put(' '); break;
            case '\\': case '{': case '}': put(k); break;
            // Codes with a value up to ';': font, height, colour, tracking, slant, width,
            // alignment, paragraph settings.
            case 'f': case 'F': case 'H': case 'C': case 'c': case 'T': case 'Q': case 'W':
            case 'A': case 'p':
                i = skip_to_semicolon(i);
                break;
            case 'S': {
                // A stacked fraction or tolerance: its two parts on one line, as "1/2". Set off
                // by a blank from text it follows, so that 1 and a half reads "1 1/2" and a
                // tolerance "75 0/-0.05", never another number ("11/2", "750/-0.05"). The blank
                // a tolerance's '^' may have after it is dropped.
                const std::size_t end = skip_to_semicolon(i);
                if (!lines.back().empty() && lines.back().back() != ' ') put(' ');
                for (std::size_t j = i; j < end; ++j) {
                    const char s = text[j];
                    if (s == ';') break;
                    if (s == '^') {
                        while (j + 1 < end && text[j + 1] == ' ') ++j;
                    }
                    put(s == '^' || s == '#' ? '/' : s);
                }
                i = end;
                break;
            }
            case 'U':
                if (i + 5 <= text.size() && text[i] == '+') {
                    std::uint32_t u = 0;
                    bool ok = true;
                    for (std::size_t j = i + 1; j < i + 5; ++j) {
                        const int d = hex_digit(text[j]);
                        ok = ok && d >= 0;
                        u = u * 16 + static_cast<std::uint32_t>(std::max(d, 0));
                    }
                    if (ok) {
                        put(code_page_char(u));
                        i += 5;
                        break;
                    }
                }
                put('U');
                break;
            case 'M':  // a double-byte character: the fonts have none
                if (i + 6 <= text.size() && text[i] == '+') i += 6;
                put('?');
                break;
            // Switches: underline, overline, strike-through.
            case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
            default: put(k); break;
        }
    }
    return lines;
}

std::vector<std::string> wrap_lines(const std::vector<std::string>& lines, std::size_t columns) {
    std::vector<std::string> out;
    columns = std::max<std::size_t>(columns, 1);
    for (const std::string& line : lines) {
        std::string_view rest = line;
        do {
            if (rest.size() <= columns) {
                out.emplace_back(rest);
                break;
            }
            // Break at the last blank that leaves the line within its columns; a word longer
            // than a line is broken where the line ends.
            std::size_t cut = rest.substr(0, columns + 1).find_last_of(' ');
            if (cut == std::string_view::npos || cut == 0) cut = columns;
            out.emplace_back(rest.substr(0, cut));
            rest.remove_prefix(cut);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        } while (!rest.empty());
    }
    return out;
}

void read_mtext(DxfReader& r, RecordWriter& out) {
    TextRecord rec;
    set_field(rec.style, "STANDARD");
    double x = 0, y = 0, height = 0, rotation = 0, spacing_factor = 1, box_width = 0;
    double dir_x = 0, dir_y = 0;
    bool direction = false, embedded = false;
    int attachment = 1;
    std::string text, last_chunk;
    read_value_groups(r, [&](int code, std::string_view value) {
        // An embedded object's groups come after group 101 and reuse the codes below.
        if (embedded) return;
        switch (code) {
            case 101: embedded = true; break;
            case 1: last_chunk.assign(value); break;
            case 3:  // the text in pieces of 250 characters before its last piece in group 1
                if (text.size() < MTEXT_LIMIT) text.append(value.substr(0, MTEXT_LIMIT - text.size()));
                break;
            case 7: set_field(rec.style, value); break;
            case 8: set_field(rec.layer, value); break;
            case 10: x = to_single(parse_double(value)); break;
            case 20: y = to_single(parse_double(value)); break;
            case 30: rec.z = parse_float(value); break;
            case 40: height = to_single(parse_double(value)); break;
            case 41: box_width = parse_double(value); break;
            case 44: spacing_factor = parse_double(value); break;
            case 50: rotation = parse_double(value); break;
            case 11: dir_x = parse_double(value); direction = true; break;
            case 21: dir_y = parse_double(value); direction = true; break;
            case 71: attachment = parse_int(value); break;
            default: break;
        }
    });
    if (text.size() < MTEXT_LIMIT) text.append(std::string_view(last_chunk).substr(0, MTEXT_LIMIT - text.size()));

    // The direction vector, when given, wins over the angle.
    if (direction && (dir_x != 0 || dir_y != 0)) rotation = std::atan2(dir_y, dir_x) * 180.0 / 3.14159265358979323846;
    write_paragraph_text(out, rec, text, x, y, height, rotation, spacing_factor, box_width, attachment);
}

void write_paragraph_text(RecordWriter& out, TextRecord rec, std::string_view text, double x, double y,
                          double height, double rotation, double spacing_factor, double box_width,
                          int attachment) {
    if (!std::isfinite(rotation)) rotation = 0;
    if (!std::isfinite(spacing_factor) || spacing_factor <= 0) spacing_factor = 1;
    if (attachment < 1 || attachment > 9) attachment = 1;

    std::vector<std::string> paragraphs = mtext_lines(text.substr(0, std::min(text.size(), MTEXT_LIMIT)));
    for (std::string& line : paragraphs) substitute_control_codes(line);
    // Lines wrap at the reference width as the fonts measure it (each character one height),
    // and in any case at the 80 characters a TEXT record holds, so no word is lost. Never
    // narrower than MTEXT_MIN_COLUMNS: a box narrower than a short word (dimension texts in
    // boxes a character or two wide are common) shows its words whole, and a tiny width
    // cannot turn each character into a record of its own.
    std::size_t columns = sizeof rec.text;
    if (std::isfinite(box_width) && box_width > 0 && height > 0)
        columns = std::clamp<std::size_t>(static_cast<std::size_t>(std::min(box_width / height, 80.0)),
                                          MTEXT_MIN_COLUMNS, sizeof rec.text);
    const std::vector<std::string> lines = wrap_lines(paragraphs, columns);
    // Each character of a TEXT takes one text height along the line, the bitmap fonts' pitch,
    // so a line is as long as its characters times the height. The attachment point is the
    // corner, middle or side of the block of lines that the insertion point stands for.
    const double spacing = height * LINE_SPACING * spacing_factor;
    const double block = height + spacing * static_cast<double>(lines.size() - 1);
    const int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
    const double top = row == 0 ? 0.0 : row == 1 ? block / 2 : block;
    const double theta = rotation / 180.0 * 3.14159265358979323846;
    const double c = std::cos(theta), s = std::sin(theta);
    rec.height = to_single(height);
    rec.rotation = to_single(rotation);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find_first_not_of(' ') == std::string::npos) continue;  // an empty line only takes room
        const double width = static_cast<double>(line.size()) * height;
        const double dx = column == 0 ? 0.0 : column == 1 ? -width / 2 : -width;
        const double dy = top - height - spacing * static_cast<double>(i);
        rec.x = to_single(x + dx * c - dy * s);
        rec.y = to_single(y + dx * s + dy * c);
        set_field(rec.text, line);
        std::array<std::uint8_t, kTextRecordSize> body;
        encode(rec, body.data());
        out.write_kind(RecordKind::Text);
        out.write(body.data(), body.size());
    }
}

}  // namespace zelk
