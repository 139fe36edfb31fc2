#include "dxf/numbers.h"

#include <bit>
#include <cfloat>
#include <cstring>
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

namespace {

std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // the byte at p is the lowest: this path is taken on little-endian hosts only
}

// The first `count` (0..8) bytes of w, each 0..9, as one number, the first byte the most
// significant digit.
std::uint64_t eight_digits(std::uint64_t w, int count) {
    if (count == 0) return 0;
    w <<= 8 * (8 - count);  // right-align: the missing leading digits become zeros
    w = (w * 10) + (w >> 8);
    w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return w;
}

// True when the first `count` bytes of w (already XOR 0x30) are all digits 0..9.
bool all_digits(std::uint64_t w, int count) {
    if (count == 0) return true;
    const std::uint64_t mask = count == 8 ? ~0ULL : (1ULL << (8 * count)) - 1;
    return (((w + 0x7676767676767676ULL) | w) & 0x8080808080808080ULL & mask) == 0;
}

}  // namespace

double parse_double_padded(const char* text, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        // A third of a drawing's numbers are "0.000000": one comparison for them.
        if (size == 8 && load8(text) == 0x3030303030302E30ULL) return 0.0;
        const char* p = text;
        std::size_t n = size;
        const bool negative = n > 0 && *p == '-';
        if (n > 0 && (*p == '-' || *p == '+')) ++p, --n;
        if (n >= 1 && n <= 17) {
            const std::uint64_t first = load8(p) ^ 0x3030303030303030ULL;
            const std::uint64_t second = load8(p + 8) ^ 0x3030303030303030ULL;
            // Where is the point? (XOR 0x30 turned '.' into 0x1E.) The lowest byte the
            // zero-byte test flags is always a true one.
            auto point_in = [](std::uint64_t word) {
                const std::uint64_t x = word ^ 0x1E1E1E1E1E1E1E1EULL;
                const std::uint64_t z = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
                return z == 0 ? 8 : std::countr_zero(z) / 8;
            };
            int point = point_in(first);
            if (point == 8) point += point_in(second);
            if (point >= static_cast<int>(n)) point = -1;
            const int whole = point < 0 ? static_cast<int>(n) : point;
            const int fraction = point < 0 ? 0 : static_cast<int>(n) - point - 1;
            if (whole <= 8 && fraction <= 8 && whole + fraction >= 1 && whole + fraction <= 15) {
                const std::uint64_t w = whole == 0 ? 0 : first;
                const std::uint64_t f = fraction == 0 ? 0 : load8(p + point + 1) ^ 0x3030303030303030ULL;
                if (all_digits(w, whole) && all_digits(f, fraction)) {
                    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
                    static constexpr std::uint64_t kScale[] = {1,      10,      100,      1000,     10000,
                                                               100000, 1000000, 10000000, 100000000};
                    const std::uint64_t mantissa = eight_digits(w, whole) * kScale[fraction] + eight_digits(f, fraction);
                    // A third of a drawing's numbers are zeros ("0.000000"): no division for them.
                    if (mantissa == 0) return negative ? -0.0 : 0.0;
                    // Exact digits below 2^53 and an exact power of ten: one correctly rounded division.
                    const double value = static_cast<double>(mantissa) / kPow10[fraction];
                    return negative ? -value : value;
                }
            }
        }
    }
    return parse_double(std::string_view(text, size));
}

float parse_float(std::string_view text) { return to_single(parse_double(text)); }

int parse_int_general(std::string_view text) {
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
