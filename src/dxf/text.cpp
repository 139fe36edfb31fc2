// TEXT: the value is its whole line, with the control codes replaced.
#include <array>
#include <string>

#include "dxf/dxf_reader.h"
#include "dxf/entity_writers.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t find_ignoring_case(const std::string& text, std::string_view code, std::size_t from) {
    if (code.size() > text.size()) return std::string::npos;
    for (std::size_t i = from; i + code.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < code.size() && lower(text[i + k]) == code[k]) ++k;
        if (k == code.size()) return i;
    }
    return std::string::npos;
}

// The character a "%%nnn" code stands for, or "" when the fonts have none for it. The old text
// fonts numbered the degree, plus-minus and diameter signs 127, 128 and 129.
std::string_view numbered_character(int n) {
    static constexpr std::array<char, 256> kAll = [] {
        std::array<char, 256> a{};
        for (int i = 0; i < 256; ++i) a[static_cast<std::size_t>(i)] = static_cast<char>(i);
        return a;
    }();
    switch (n) {
        case 127: return "\xF8";
        case 128: return "\xF1";
        case 129: return "\xED";
        default: break;
    }
    if (n < ' ' || n > '~') return "";
    return {&kAll[static_cast<std::size_t>(n)], 1};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "%%" and three decimal digits at or after `from`.
std::size_t find_numbered_code(const std::string& text, std::size_t from) {
    for (std::size_t i = from; i + 5 <= text.size(); ++i)
        if (text[i] == '%' && text[i + 1] == '%' && is_digit(text[i + 2]) && is_digit(text[i + 3]) &&
            is_digit(text[i + 4]))
            return i;
    return std::string::npos;
}

// Every "%%nnn", before the lettered codes; the search restarts as theirs does.
void substitute_numbered_codes(std::string& text) {
    std::size_t s = 0;
    for (;;) {
        const std::size_t at = find_numbered_code(text, s);
        if (at == std::string::npos) break;
        const int n = (text[at + 2] - '0') * 100 + (text[at + 3] - '0') * 10 + (text[at + 4] - '0');
        const std::string_view replacement = numbered_character(n);
        text.replace(at, 5, replacement);
        s += replacement.size();
    }
}

}  // namespace

void substitute_control_codes(std::string& text) {
    struct Code {
        std::string_view code, replacement;
    };
    // The numbered characters ("%%127" the degree sign among them) come first.
    substitute_numbered_codes(text);
    // The order matters: "%%%d" gives a percent sign and a degree sign.
    static constexpr std::array<Code, 6> kCodes{{{"%%d", "\xF8"},
                                              {"%%p", "\xF1"},
                                              {"%%c", "\xED"},
                                              {"%%%", "%"},
                                              {"%%o", ""},
                                              {"%%u", ""}}};
    for (const Code& c : kCodes) {
        std::size_t s = 0;
        for (;;) {
            const std::size_t at = find_ignoring_case(text, c.code, s);
            if (at == std::string::npos) break;
            text.replace(at, c.code.size(), c.replacement);
            // Kept as the program always did it: the search goes on from the previous start
            // moved by the replacement's length, not from the replacement itself.
            s += c.replacement.size();
        }
    }
}

void read_text(DxfReader& r, RecordWriter& out) {
    TextRecord rec;
    rec.rotation = 0.0f;
    rec.justification = 0;
    set_field(rec.style, "STANDARD");
    double extrusion[3] = {0, 0, 1};
    double ax = 0, ay = 0;
    bool align_point = false;
    int vertical = 0;
    if (r.next()) {
        while (!r.is("0")) {
            const int code = parse_int(r.token());
            if (!r.next()) break;
            r.entity_group(code);
            switch (code) {
                case 1: {
                    // The text is its whole line, blanks and all; as ever, its first 80
                    // characters before the control codes are replaced.
                    std::string value(r.value().substr(0, sizeof rec.text));
                    substitute_control_codes(value);
                    set_field(rec.text, value);
                    break;
                }
                case 7: set_field(rec.style, r.value()); break;
                case 8: set_field(rec.layer, r.value()); break;
                case 10: rec.x = r.tokens.float_value(); break;
                case 20: rec.y = r.tokens.float_value(); break;
                case 30: rec.z = r.tokens.float_value(); break;
                case 40: rec.height = r.tokens.float_value(); break;
                case 50: rec.rotation = r.tokens.float_value(); break;
                case 11: ax = parse_double(r.token()); align_point = true; break;
                case 21: ay = parse_double(r.token()); align_point = true; break;
                case 72: rec.justification = parse_int16(r.token()); break;
                case 73: vertical = parse_int(r.token()); break;
                case 210:
                case 220:
                case 230: extrusion[(code - 210) / 10] = parse_double(r.token()); break;
                default: break;
            }
            if (!r.next()) break;
        }
    }
    // A justified text stands by its alignment point (11/21), as CAD programs place it: the
    // start point a writer puts in 10/20 was measured with its own font, narrower than ours,
    // and some writers put the alignment point there. Aligned and fitted texts (3, 5) and
    // left-aligned ones on the base line run from the start point as ever.
    if (align_point && stands_by_alignment_point(rec.justification, vertical)) {
        const Point2 start = aligned_text_start({ax, ay}, field_string(rec.text).size(), rec.height,
                                                rec.rotation, rec.justification, vertical);
        rec.x = to_single(start.x);
        rec.y = to_single(start.y);
    }
    if (const auto plane = extrusion_map(extrusion[0], extrusion[1], extrusion[2])) {
        apply_at_height(*plane, rec.x, rec.y, rec.z);
        turn_text(rec, *plane);
    }
    std::array<std::uint8_t, kTextRecordSize> body;  // encode fills every byte
    encode(rec, body.data());
    out.write_kind(RecordKind::Text);
    out.write(body.data(), body.size());
}

}  // namespace zelk
