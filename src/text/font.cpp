// Font loader. The reading follows the file format token by token: white space separates
// tokens, a glyph's character is the next byte that is not white space (bytes above 127
// included), each row is a hexadecimal number. A file that ends inside a glyph leaves that
// glyph's remaining rows empty.
#include "text/font.h"

#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "devices/data_files.h"
#include "core/program_exit.h"

namespace zelk {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file is read through a buffer, a few kilobytes at a time, rather than with a library
// call for every character: a font is read once per run, but its thousands of characters
// each cost a call otherwise.
struct FontInput {
    std::FILE* file;
    std::array<unsigned char, 4096> buffer{};
    std::size_t pos = 0, len = 0;
    bool failed = false;

    int get() {
        if (pos == len) {
            len = std::fread(buffer.data(), 1, buffer.size(), file);
            pos = 0;
            if (len == 0) {
                failed = failed || std::ferror(file) != 0;
                return EOF;
            }
        }
        return buffer[pos++];
    }
    // Gives back the byte get() just returned.
    void unget(int c) {
        if (c != EOF && pos > 0) --pos;
    }
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Next byte that is not white space, or EOF.
int next_non_space(FontInput& f) {
    int c;
    do {
        c = f.get();
    } while (c != EOF && is_space(c));
    return c;
}

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class Token { Number, End, Bad };

// A decimal number of the header. Values beyond `limit` are reported as bad straight away
// so that no overflow can happen.
Token read_decimal(FontInput& f, long limit, long& value) {
    int c = next_non_space(f);
    if (c == EOF) return Token::End;
    if (c < '0' || c > '9') return Token::Bad;
    value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > limit) return Token::Bad;
        c = f.get();
    }
    if (c != EOF) f.unget(c);
    return Token::Number;
}

// One row: hexadecimal digits, an optional 0x in front, at most 32 bits of value.
Token read_hex(FontInput& f, std::uint32_t& value) {
    int c = next_non_space(f);
    if (c == EOF) return Token::End;
    if (c == '0') {
        int x = f.get();
        if (x == 'x' || x == 'X') {
            c = f.get();
            if (hex_value(c) < 0) return Token::Bad;
        } else {
            if (x != EOF) f.unget(x);
        }
    }
    if (hex_value(c) < 0) return Token::Bad;
    std::uint64_t v = 0;
    while (hex_value(c) >= 0) {
        v = v * 16 + static_cast<std::uint64_t>(hex_value(c));
        if (v > 0xFFFFFFFFull) return Token::Bad;
        c = f.get();
    }
    if (c != EOF) f.unget(c);
    value = static_cast<std::uint32_t>(v);
    return Token::Number;
}

// A font file that cannot be used, with the message the run reports for it.
struct FontFailure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw FontFailure{message}; }

[[noreturn]] void bad_font(std::string_view name, const std::string& why) {
    fail("\nFile: " + std::string(name) + "   BAD FONT FILE (" + why + ")!");
}

void read_font(BitmapFont& font, std::string_view file_name);

}  // namespace

void release_font(BitmapFont& font) {
    font.glyphs.clear();
    font.glyphs.shrink_to_fit();
    font.glyph_count = 0;
}

void load_font(BitmapFont& font, std::string_view file_name, std::FILE* console) {
    try {
        read_font(font, file_name);
    } catch (const FontFailure& failure) {
        release_font(font);
        std::fputs(failure.message.c_str(), console);
        std::fflush(console);
        throw ProgramExit{EXIT_FONT};
    }
}

bool try_load_font(BitmapFont& font, std::string_view file_name) {
    try {
        read_font(font, file_name);
        return true;
    } catch (const FontFailure&) {
    } catch (const std::bad_alloc&) {
    }
    release_font(font);
    return false;
}

namespace {

void read_font(BitmapFont& font, std::string_view file_name) {
    release_font(font);
    font.rows = 0;
    font.width = 0;

    std::vector<Glyph> table;
    try {
        table.resize(FONT_MAX_GLYPHS);
    } catch (const std::bad_alloc&) {
        fail("\n\aMemory Allocation Error!");
    }

    const std::string path = find_data_file(file_name);
    FilePtr file(std::fopen(path.c_str(), "r"));
    if (!file) fail("File: " + std::string(file_name) + "   NOT FOUND!");
    FontInput f{file.get()};

    long rows = 0, width = 0;
    if (read_decimal(f, FONT_MAX_ROWS, rows) != Token::Number || rows < 1)
        bad_font(file_name, "glyph rows must be a number from 1 to 60");
    if (read_decimal(f, FONT_MAX_WIDTH, width) != Token::Number || width < 1)
        bad_font(file_name, "glyph width must be a number from 1 to 32");

    int count = 0;
    while (count < FONT_MAX_GLYPHS) {
        const int c = next_non_space(f);
        if (c == EOF) break;
        Glyph& g = table[static_cast<std::size_t>(count)];
        g.character = static_cast<std::uint8_t>(c);
        ++count;
        bool at_end = false;
        for (long r = 0; r < rows; ++r) {
            std::uint32_t value = 0;
            const Token t = read_hex(f, value);
            if (t == Token::End) {
                at_end = true;  // the rest of this glyph stays empty
                break;
            }
            if (t == Token::Bad)
                bad_font(file_name,
                         "glyph " + std::to_string(count) + " row " + std::to_string(r + 1) +
                             " is not a hexadecimal number");
            g.rows[static_cast<std::size_t>(r)] = value;
        }
        if (at_end) break;
    }
    if (f.failed) bad_font(file_name, "read error");

    table.resize(static_cast<std::size_t>(count));
    table.shrink_to_fit();
    font.glyphs = std::move(table);
    font.rows = static_cast<std::int16_t>(rows);
    font.width = static_cast<std::int16_t>(width);
    font.glyph_count = static_cast<std::int16_t>(count);
}

}  // namespace

const Glyph* find_glyph(const BitmapFont& font, std::uint8_t character) {
    for (const Glyph& g : font.glyphs)
        if (g.character == character) return &g;
    return nullptr;
}

}  // namespace zelk
