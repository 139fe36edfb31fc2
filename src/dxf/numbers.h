// Number conversions of DXF values, independent of the locale: the file always uses '.'.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelk {

// A decimal floating-point number: leading white space, an optional sign, digits with an
// optional decimal point, an optional exponent; stops at the first character that cannot
// continue the number; text without a number gives 0. Out of range gives +-HUGE_VAL.
double parse_double(std::string_view text);
// parse_double for text that lies in memory with at least PARSE_PADDING readable bytes after
// its start (the token reader guarantees that for its tokens): short plain decimals are then
// converted eight digits at a time. Same results as parse_double.
constexpr std::size_t PARSE_PADDING = 32;
double parse_double_padded(const char* text, std::size_t size);
// parse_double rounded to single precision; values beyond the float range become +-FLT_MAX.
float parse_float(std::string_view text);
inline float to_single(double value) {
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}
// parse_int for any text.
int parse_int_general(std::string_view text);
// A decimal integer: leading white space, an optional sign, digits up to the first other
// character; no digits give 0; saturates at the int range.
inline int parse_int(std::string_view text) {
    // Group codes are one to three plain digits: the common case, inline, without the general loop.
    if (text.size() <= 3 && !text.empty()) {
        int v = 0;
        std::size_t k = 0;
        for (; k < text.size(); ++k) {
            const unsigned d = static_cast<unsigned char>(text[k]) - static_cast<unsigned>('0');
            if (d >= 10) break;
            v = v * 10 + static_cast<int>(d);
        }
        if (k == text.size()) return v;
    }
    return parse_int_general(text);
}
// parse_int saturated to the 16-bit range of the record fields.
std::int16_t parse_int16(std::string_view text);

}  // namespace zelk
