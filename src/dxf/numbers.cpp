#include "dxf/numbers.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace zelk {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

double parse_double(std::string_view text) {
    const char* p = text.data();
    const char* const e = p + text.size();
    while (p < e && is_space(*p)) ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* const first = p;
    // The digits are gathered while scanning, for the fast path below; one loop for the whole
    // and the fractional part keeps the branches few.
    std::uint64_t mantissa = 0;
    int digits = 0, fraction_digits = 0;
    bool point = false;
    for (; p < e; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (d < 10) {
            mantissa = mantissa * 10 + d;
            ++digits;
            fraction_digits += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0.0;
    // An exponent counts only when digits follow it.
    bool exponent = false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < e && (*q == '+' || *q == '-')) ++q;
        if (q < e && is_digit(*q)) {
            while (q < e && is_digit(*q)) ++q;
            p = q;
            exponent = true;
        }
    }
    double value = 0.0;
    if (!exponent && digits <= 15 && fraction_digits <= 22) {
        // The common case, digits with a point: the digits form an exact integer below 2^53 and
        // the power of ten is exact too, so one division gives the correctly rounded result,
        // the same as the general conversion below.
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        value = static_cast<double>(mantissa) / kPow10[fraction_digits];
        return negative ? -value : value;
    }
    const auto result = std::from_chars(first, p, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: a negative exponent underflowed, anything else overflowed.
        const std::string_view number(first, static_cast<std::size_t>(p - first));
        const std::size_t x = number.find_first_of("eE");
        value = (x != std::string_view::npos && number[x + 1] == '-') ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc{}) {
        value = 0.0;
    }
    return negative ? -value : value;
}

float to_single(double value) {
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

float parse_float(std::string_view text) { return to_single(parse_double(text)); }

int parse_int(std::string_view text) {
    // Group codes are one to three plain digits: the common case without the general loop.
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
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::int16_t parse_int16(std::string_view text) {
    const int v = parse_int(text);
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<std::int16_t>(v);
}

}  // namespace zelk
