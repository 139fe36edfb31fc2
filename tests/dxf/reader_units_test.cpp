// The token reader, the keyword table and the pure conversions of the readers.
#include <gtest/gtest.h>

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"
#include "dxf/token_reader.h"

namespace zelk {
namespace {

std::vector<std::string> all_tokens(std::string_view text) {
    DxfInput in(text);
    TokenReader r(in);
    std::vector<std::string> out;
    while (r.read_token()) out.emplace_back(r.token());
    return out;
}

// A temporary file holding `text`, read from its start: the input reads it through its buffer.
std::FILE* file_holding(const std::string& text) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

// The two ways a file is read: in line, a buffer at a time, and by the read-ahead thread, in its
// larger pieces. Both must give the same tokens, wherever the pieces end.
struct FileReading {
    const char* what;
    bool read_ahead;
    std::size_t piece;  // bytes read at a time
};
constexpr FileReading kFileReadings[] = {{"in line", false, DxfInput::BUFFER_SIZE},
                                         {"read ahead", true, DxfInput::READ_AHEAD_SIZE}};

TEST(TokenReader, ReadsEachLineAsOneValue) {
    struct Case {
        std::string_view input;
        std::vector<std::string> tokens;  // each line without the blanks around it
    };
    const Case cases[] = {
        {"", {}},
        {"0\nSECTION\n", {"0", "SECTION"}},
        {"  0\r\nLINE\r\n  8\r\nWALLS\r\n", {"0", "LINE", "8", "WALLS"}},
        {"1\nRoom 12  (North)\n", {"1", "Room 12  (North)"}},  // a value is never split at blanks
        {"8\n  Tavolo 3 \t\n", {"8", "Tavolo 3"}},
        {"1\n\n10\n", {"1", "", "10"}},  // an empty line is an empty value
        {"\n\n\nlast", {"", "", "", "last"}},
        {"a\tb\vc\fd\n", {"a\tb\vc\fd"}},
        {"1\rx\r", {"1", "x"}},  // a lone CR ends a line, as LF and CR LF do
        {"1\r\rx", {"1", "", "x"}},
        {"1\r\n\r\nx", {"1", "", "x"}},
        {"1\n\rx", {"1", "", "x"}},
        {"1\r \nx", {"1", "", "x"}},
        {"0\nEOF\n\x1A" "0\nLINE\n", {"0", "EOF"}},  // 0x1A ends the input
        {"AB\x1A" "CD", {"AB"}},
        {std::string_view("A\0B C\n", 6), {std::string("A\0B C", 5)}},  // a NUL is just a byte
        {"\xFF\xFE\x01", {"\xFF\xFE\x01"}},
    };
    for (const Case& c : cases) EXPECT_EQ(all_tokens(c.input), c.tokens) << c.input;
}

TEST(TokenReader, ValueKeepsTheLineAsItStands) {
    struct Case {
        std::string_view input, value, token;
    };
    const Case cases[] = {
        {"  Tavolo 3 \r\n", "  Tavolo 3 ", "Tavolo 3"},
        {"Arial Black\n", "Arial Black", "Arial Black"},
        {" \t \n", " \t ", ""},
        {"\n", "", ""},
        {"no line end", "no line end", "no line end"},
    };
    for (const Case& c : cases) {
        DxfInput in(c.input);
        TokenReader r(in);
        ASSERT_TRUE(r.read_token()) << c.input;
        EXPECT_EQ(r.value(), c.value);
        EXPECT_EQ(r.token(), c.token);
    }
}

// Lines of every length up to 24 bytes, with a control byte that ends no line at each place in
// them, followed by each kind of line end: the reader passes over line bytes several at a time,
// and must stop at exactly the line end.
TEST(TokenReader, EveryLineLengthEndsAtItsLineEnd) {
    const std::string line_ends[] = {"\n", "\r\n", "\r"};
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t control = 0; control <= length; ++control) {
            std::string line;
            for (std::size_t i = 0; i < length; ++i) line.push_back(static_cast<char>('A' + i));
            if (control < length) line[control] = "\x01\x1F\t\x19"[control % 4];
            for (const std::string& end : line_ends) {
                // More text after them, so the lines are read where they stand, not at the end.
                const std::string text = line + end + "7" + end + line + end + "0123456789ABCDEF" + end + "END";
                const std::vector<std::string> expected = {line, "7", line, "0123456789ABCDEF", "END"};
                DxfInput in(text);
                TokenReader r(in);
                std::vector<std::string> got;
                while (r.read_token()) got.emplace_back(r.value());
                EXPECT_EQ(got, expected) << "length " << length << " control at " << control;
            }
        }
    }
}

TEST(TokenReader, LongLineIsCutToItsLimitAndStaysOneLine) {
    const std::string long_line(LINE_LIMIT + 300, 'x');
    const auto tokens = all_tokens("8\n" + long_line + "\n10\n");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1], std::string(LINE_LIMIT, 'x'));
    EXPECT_EQ(tokens[2], "10");
}

TEST(TokenReader, AtTheEndTheTokenKeepsItsContent) {
    DxfInput in(std::string_view("0\nLINE  \n"));
    TokenReader r(in);
    EXPECT_TRUE(r.read_token());
    EXPECT_TRUE(r.read_token());
    EXPECT_FALSE(r.at_end());
    EXPECT_FALSE(r.read_token());
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(r.token(), "LINE");
    EXPECT_FALSE(r.read_token());  // and it stays there
    EXPECT_EQ(r.token(), "LINE");
}

TEST(TokenReader, LineEndSplitByARefillIsOneLineEnd) {
    // A group code "1" whose CR ends the first buffer: its LF starts the next one. Then the
    // same with two lone CRs, an empty value line.
    for (const FileReading& reading : kFileReadings) {
        SCOPED_TRACE(reading.what);
        const std::size_t kBuffer = reading.piece;
        struct Case {
            std::string_view after_code;
            std::vector<std::string> lines;  // the lines after the code
        };
        const Case cases[] = {{"\r\nHELLO\r\n", {"HELLO", "7"}},
                              {"\r\rNEXT\r", {"", "NEXT", "7"}},
                              {"\rMAC TEXT\r", {"MAC TEXT", "7"}}};
        for (const Case& c : cases) {
            std::string text;
            while (text.size() < kBuffer - 2) text += "x\n";  // kBuffer is even
            text += "1";
            text += c.after_code;
            text += "7\n";
            std::FILE* f = file_holding(text);
            ASSERT_NE(f, nullptr);
            DxfInput in(f, reading.read_ahead);
            TokenReader r(in);
            while (r.read_token() && r.is("x")) {
            }
            EXPECT_EQ(r.token(), "1");
            std::vector<std::string> got;
            while (r.read_token()) got.emplace_back(r.value());
            EXPECT_EQ(got, c.lines) << c.after_code;
            in.stop_reading();  // the read-ahead thread is done with the file
            std::fclose(f);
        }
    }
}

TEST(TokenReader, ReadsAFileThroughItsBuffer) {
    // Larger than two pieces, with a CR LF pair split across a refill.
    for (const FileReading& reading : kFileReadings) {
        SCOPED_TRACE(reading.what);
        std::string text;
        const int lines = static_cast<int>(reading.piece * 2 / 4) + 10000;
        for (int i = 0; i < lines; ++i) text += "10\r\n";
        text += "END\r\n";
        std::FILE* f = file_holding(text);
        ASSERT_NE(f, nullptr);
        DxfInput in(f, reading.read_ahead);
        TokenReader r(in);
        int count = 0;
        while (r.read_token()) ++count;
        EXPECT_EQ(count, lines + 1);
        EXPECT_EQ(r.token(), "END");
        EXPECT_FALSE(in.read_error());
        in.stop_reading();  // the read-ahead thread is done with the file
        std::fclose(f);
    }
}

TEST(TokenReader, AFailedReadIsTheEndOfTheInputAndIsSaid) {
    // Reading a directory fails at the first read, in either way of reading.
    for (const FileReading& reading : kFileReadings) {
        SCOPED_TRACE(reading.what);
        std::FILE* f = std::fopen(".", "rb");
        if (f == nullptr) GTEST_SKIP() << "a directory cannot be opened as a stream here";
        DxfInput in(f, reading.read_ahead);
        TokenReader r(in);
        EXPECT_FALSE(r.read_token());
        EXPECT_TRUE(r.at_end());
        EXPECT_TRUE(in.read_error());
        EXPECT_FALSE(r.read_token()) << "no read is tried again, and none waits";
        in.stop_reading();  // the read-ahead thread is done with the file
        std::fclose(f);
    }
}

TEST(TokenReader, StoppedReadAheadLeavesTheFileToTheCaller) {
    // A drawing's "EOF" comes long before the end of its file: the thread is still reading
    // when the conversion is over, and the caller closes the file right after stopping it.
    std::string text = "0\nEOF\nHELD\n";
    text += std::string(3 * DxfInput::READ_AHEAD_SIZE, ' ');
    text += "AFTER\n";
    std::FILE* f = file_holding(text);
    ASSERT_NE(f, nullptr);
    DxfInput in(f, true);
    TokenReader r(in);
    ASSERT_TRUE(r.read_token());
    ASSERT_TRUE(r.read_token());
    EXPECT_EQ(r.token(), "EOF");
    in.stop_reading();
    std::fclose(f);
    // What the input already holds is still given, the blank line as far as it is held;
    // nothing more is read.
    ASSERT_TRUE(r.read_token());
    EXPECT_EQ(r.token(), "HELD");
    std::vector<std::string> rest;
    while (r.read_token()) rest.emplace_back(r.token());
    EXPECT_EQ(rest, std::vector<std::string>{""});
    in.stop_reading();  // a second stop, and the destructor's, do nothing
}

TEST(TokenReader, ALastLineStartingABufferStaysTheTokenAfterTheEnd) {
    // The last line is the first of a buffer, and the read that finds nothing more after it
    // refills that buffer: the token must not point into what the refill overwrote.
    for (const FileReading& reading : kFileReadings) {
        SCOPED_TRACE(reading.what);
        std::string text;
        while (text.size() < reading.piece) text += "x\n";  // the piece sizes are even
        text += "LAST \n";
        std::FILE* f = file_holding(text);
        ASSERT_NE(f, nullptr);
        DxfInput in(f, reading.read_ahead);
        TokenReader r(in);
        while (r.read_token()) {
        }
        EXPECT_EQ(r.token(), "LAST");
        EXPECT_EQ(r.value(), "LAST ");
        in.stop_reading();  // the read-ahead thread is done with the file
        std::fclose(f);
    }
}

TEST(TokenReader, TokensAcrossBufferRefillsAndAtTheVeryEnd) {
    // Line lengths that do not divide the buffer size, so lines straddle every refill; and a
    // last line that ends right at a refill, followed only by its line end: after the end it
    // must still be the current token.
    for (const FileReading& reading : kFileReadings) {
        SCOPED_TRACE(reading.what);
        const std::size_t kBuffer = reading.piece;
        for (const std::size_t shift : {0u, 1u, 2u, 3u, 7u}) {
            std::string text;
            std::vector<std::string> expected;
            int i = 0;
            while (text.size() + 40 < 3 * kBuffer) {
                expected.push_back("T" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 13), 'x'));
                ++i;
                text += expected.back() + (i % 3 ? "\n" : "\r\n");
            }
            const std::size_t pad = (kBuffer - (text.size() + 4) % kBuffer + kBuffer - shift) % kBuffer;
            text += std::string(pad, ' ') + "LAST";
            text += "\n";
            expected.push_back("LAST");
            std::FILE* f = file_holding(text);
            ASSERT_NE(f, nullptr);
            DxfInput in(f, reading.read_ahead);
            TokenReader r(in);
            std::vector<std::string> got;
            while (r.read_token()) got.emplace_back(r.token());
            EXPECT_EQ(got, expected) << shift;
            EXPECT_EQ(r.token(), "LAST") << shift;
            in.stop_reading();  // the read-ahead thread is done with the file
            std::fclose(f);
        }
    }
}

TEST(Keywords, ExactCaseSensitiveWholeToken) {
    struct Case {
        std::string_view token;
        int code;
    };
    const Case cases[] = {
        {"LINE", 1},      {"POLYLINE", 2},   {"TEXT", 3},       {"CIRCLE", 4},     {"ARC", 5},
        {"TRACE", 6},     {"SOLID", 7},      {"POINT", 8},      {"INSERT", 9},     {"EOF", 10},
        {"ENDSEC", 11},   {"ENDBLK", 12},    {"BLOCK", 13},     {"LTYPE", 14},     {"LAYER", 15},
        {"$LIMMIN", 16},  {"$LIMMAX", 17},   {"$FILLMODE", 18}, {"$GRIDMODE", 19}, {"$GRIDUNIT", 20},
        {"$ACADVER", 21}, {"$TDCREATE", 22}, {"$TDUPDATE", 23}, {"$TDINDWG", 24},  {"3DFACE", 25},
        {"line", -1},     {"LINES", -1},     {"LIN", -1},       {"", -1},          {"0", -1},
        {"ENTITIES", -1}, {"VERTEX", -1},    {"SEQEND", -1},    {"SECTION", -1},   {"3", -1},
        {"3DLINE", 1},    {"3DLIN", -1},     {"3dline", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(static_cast<int>(keyword_code(c.token)), c.code) << c.token;
}

TEST(Numbers, DecimalFloatingPoint) {
    struct Case {
        std::string_view text;
        double value;
    };
    const Case cases[] = {
        {"0", 0},           {"12.5", 12.5},    {"-3.25", -3.25},   {"+4", 4},        {"  7.5", 7.5},
        {".5", 0.5},        {"5.", 5},         {"1e3", 1000},      {"2.5E-1", 0.25}, {"1e", 1},
        {"1e+", 1},         {"3.5abc", 3.5},   {"abc", 0},         {"", 0},          {"-", 0},
        {".", 0},           {"1,5", 1},        {"0x1A", 0},        {"inf", 0},       {"nan", 0},
        {"-0.000693287", -0.000693287},        {"1e-400", 0},      {"--1", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_double(c.text), c.value) << c.text;
    EXPECT_EQ(parse_double("1e400"), HUGE_VAL);
    EXPECT_EQ(parse_double("-1e400"), -HUGE_VAL);
    // Rounded to single precision; beyond the float range it stays finite.
    EXPECT_EQ(parse_float("0.1"), 0.1f);
    EXPECT_EQ(parse_float("1e300"), FLT_MAX);
    EXPECT_EQ(parse_float("-1e400"), -FLT_MAX);
}

// parse_double_padded on text followed by digits: the padding must never be read as part of
// the number.
double padded(std::string_view text) {
    std::string buffer(text);
    buffer.append(PARSE_PADDING, '7');
    return parse_double_padded(buffer.data(), text.size());
}

TEST(Numbers, PaddedConversionAgrees) {
    const std::string_view cases[] = {"0",         "12.5",      "-3.25",    "+4",        "  7.5",    ".5",
                                      "5.",        "1e3",       "3.5abc",   "abc",       "",         "-",
                                      ".",         "1,5",       "12345678", "123456789", "1.2.3",    "-.5",
                                      "+-5",       "12345678.1234567",      "1234567.12345678",      "0.000693287",
                                      "99999999.9999999",       "4200.000000",           "-0",       "00000001.50",
                                      "1234567890123456.5",     "\xB5" "1",  "1\x80",
                                      "0.000000",  "-0.000000", "+0.000000", "0.000001",  "0.0000000", "0.00000",
                                      "1.000000",  "0.000000e5"};
    for (std::string_view c : cases) {
        const double a = padded(c), b = parse_double(c);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << c << ": " << a << " vs " << b;
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << c;
    }
}

TEST(Numbers, FastPathAgreesWithTheGeneralConversion) {
    // Plain decimals take a shortcut; it must give the same double as a full conversion.
    std::uint64_t state = 42;
    auto next = [&] { return state = state * 6364136223846793005ULL + 1442695040888963407ULL, state >> 20; };
    for (int i = 0; i < 20000; ++i) {
        const int whole_digits = static_cast<int>(next() % 9), fraction_digits = static_cast<int>(next() % 10);
        std::string text = (next() % 2) ? "-" : "";
        for (int d = 0; d < whole_digits; ++d) text += static_cast<char>('0' + next() % 10);
        text += '.';
        for (int d = 0; d < fraction_digits; ++d) text += static_cast<char>('0' + next() % 10);
        if (whole_digits + fraction_digits == 0) continue;
        double expected = 0;
        const char* first = text.data() + (text[0] == '-');
        std::from_chars(first, text.data() + text.size(), expected);
        if (text[0] == '-') expected = -expected;
        ASSERT_EQ(parse_double(text), expected) << text;
        ASSERT_EQ(padded(text), expected) << text;
    }
}

TEST(Numbers, DecimalIntegers) {
    struct Case {
        std::string_view text;
        int value;
    };
    const Case cases[] = {
        {"0", 0},        {"70", 70},     {"  -3", -3},   {"+12", 12},        {"00", 0},
        {"40.0", 40},    {"7x", 7},      {"x7", 0},      {"", 0},            {"-", 0},
        {"99999999999", INT_MAX},        {"-99999999999", INT_MIN},          {"2147483647", INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << c.text;
    EXPECT_EQ(parse_int16("40000"), 32767);
    EXPECT_EQ(parse_int16("-40000"), -32768);
    EXPECT_EQ(parse_int16("-5"), -5);
}

TEST(Dates, JulianDayNumbers) {
    struct Case {
        std::int32_t j;
        int month, day, year;
    };
    const Case cases[] = {
        {2451545, 1, 1, 2000},   {2448000, 4, 18, 1990}, {2299604, 1, 1, 1584}, {2299603, 0, 0, 0},
        {0, 0, 0, 0},            {-5, 0, 0, 0},          {2451604, 2, 29, 2000}, {2451605, 3, 1, 2000},
        {2415021, 1, 1, 1900},   {2460310, 12, 31, 2023}, {2460311, 1, 1, 2024},
    };
    for (const Case& c : cases) {
        const CalendarDate d = julian_to_date(c.j);
        EXPECT_EQ(d.month, c.month) << c.j;
        EXPECT_EQ(d.day, c.day) << c.j;
        EXPECT_EQ(d.year, c.year) << c.j;
    }
    // The largest day number does not overflow.
    const CalendarDate far = julian_to_date(INT32_MAX);
    EXPECT_GT(far.year, 5000000);
}

TEST(Dates, FormattedTimes) {
    struct Case {
        double value;
        std::string_view date_time;
    };
    const Case cases[] = {
        {2448000.5, "12:00:00  04-18-1990"},
        {2451545.75, "18:00:00  01-01-2000"},
        {0.0, "00:00:00  00-00-0"},
        {2299603.25, "06:00:00  00-00-0"},
        {2451545.0 + (13 * 3600 + 7 * 60 + 30.5) / 86400.0, "13:07:30  01-01-2000"},
        {std::nan(""), "00:00:00  00-00-0"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_date_time(c.value), c.date_time) << c.value;
    // Far out of range: the day number is held at the largest one, no undefined conversion.
    EXPECT_EQ(format_date_time(1e300), format_date_time(2147483647.0));
    EXPECT_EQ(format_elapsed(-1e300), format_elapsed(-2147483648.0));

    struct Elapsed {
        double value;
        std::string_view text;
    };
    const Elapsed elapsed[] = {
        {1.5, "36:00:00"},
        {0.000693287, "00:00:59"},  // 59.9 seconds, truncated
        {0.0, "00:00:00"},
        {2000.25, "48006:00:00"},  // more than 1365 days: the hours are not cut to 16 bits
        {0.5 + 90.5 / 86400.0, "12:01:30"},
    };
    for (const Elapsed& e : elapsed) EXPECT_EQ(format_elapsed(e.value), e.text) << e.value;
}

TEST(Layers, ColourNumbersToPalette) {
    const int expected[] = {7, 12, 14, 10, 11, 9, 13, 15, 7, 7};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(dxf_colour_to_palette(c), expected[c]) << c;
    EXPECT_EQ(dxf_colour_to_palette(250), 7);
    EXPECT_EQ(dxf_colour_to_palette(-3), 7);  // the reader negates first
}

TEST(Polyline, VertexMaskByFlags) {
    struct Case {
        std::int16_t flags;
        std::int16_t mask;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 8}, {5, 8}, {8, 32}, {9, 32}, {16, 64}, {64, 128},
                          {65, 128}, {32, 77}, {12, 77}, {6, 77}, {128, 77}};
    for (const Case& c : cases) EXPECT_EQ(vertex_mask_for(c.flags, 77), c.mask) << c.flags;
}

TEST(Text, ControlCodesInTheTableOrder) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"45%%d", "45\xF8"},
        {"45%%D", "45\xF8"},
        {"%%c25", "\xED" "25"},
        {"%%C25", "\xED" "25"},
        {"100%%%", "100%"},
        {"%%uTitle%%u", "Title"},
        {"%%OOver%%o", "Over"},
        {"%%p0.5", "\xF1" "0.5"},
        {"%%127", "\xF8"},
        {"%%%d", "%\xF8"},  // "%%d" is found before the "%%%" row runs
        {"a%%db%%dc", "a\xF8" "b\xF8" "c"},
        {"plain", "plain"},
        {"%%", "%%"},
        {"%%x", "%%x"},
        {"", ""},
        {"%%u%%u%%u", ""},
        // "%%nnn": the character numbered nnn, the old fonts' three signs at 127..129.
        {"%%1292.0000", "\xED" "2.0000"},
        {"%%128" "0.05", "\xF1" "0.05"},
        {"90%%127", "90\xF8"},
        {"%%065%%066c", "ABc"},
        {"%%032", " "},
        {"%%126", "~"},
        {"a%%031b", "ab"},      // no glyph below the space
        {"a%%130b%%255", "ab"},  // nor above the three signs
        {"%%999", ""},
        {"%%12", "%%12"},        // three digits or none
        {"%%12x", "%%12x"},
        {"%%%128", "%\xF1"},   // found a character on, as "%%d" is
        {"%%0651", "A1"},
        {"%%c%%129", "\xED\xED"},
    };
    for (const Case& c : cases) {
        std::string s(c.in);
        substitute_control_codes(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

}  // namespace
}  // namespace zelk
