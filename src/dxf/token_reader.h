// The DXF reader's input: a buffered byte source with the text-stream rules (CR LF and a lone CR
// arrive as one newline, byte 0x1A ends the input) and the token reader with its one current token.
// Every loop of the readers ends when at_end() says a read found nothing more.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/numbers.h"
#include "records/records.h"

namespace zelk {

constexpr std::size_t TOKEN_SIZE = 80;

// Character classes of the token reader: white space has a bit in 3 (LF and CR are 3, so that
// class >> 1 counts line ends); 0x1A, the text-stream end of file and the buffer's sentinel, is 4.
enum DxfCharClass : std::uint8_t { DXF_TOKEN_CHAR = 0, DXF_SPACE = 1, DXF_NEWLINE = 3, DXF_END = 4 };

constexpr std::array<std::uint8_t, 256> make_dxf_char_classes() {
    std::array<std::uint8_t, 256> t{};
    for (const int c : {' ', '\t', '\v', '\f'}) t[static_cast<std::size_t>(c)] = DXF_SPACE;
    t['\n'] = DXF_NEWLINE;
    t['\r'] = DXF_NEWLINE;  // old Macintosh files end their lines with a lone CR
    t[0x1A] = DXF_END;
    return t;
}

inline constexpr std::array<std::uint8_t, 256> DXF_CHAR_CLASS = make_dxf_char_classes();

// The line ends counted for the white-space byte at p of class cls: the LF of a CR LF pair was
// counted with its CR. p[-1] is always readable: the input keeps the byte before its buffer.
inline int dxf_line_ends_at(const std::uint8_t* p, std::uint8_t cls) {
    return (cls >> 1) - (p[0] == '\n' && p[-1] == '\r');
}

// The end of the token that starts at p: the first byte of another class than DXF_TOKEN_CHAR.
// The bytes are looked at eight at a time for one below 0x21 (every white-space byte and 0x1A
// are), which passes over most tokens without a branch per byte; a control byte that is a
// token byte after all is passed over one byte at a time. Eight bytes from p must be readable
// up to the first byte that ends the token: the buffers keep their sentinel and padding.
inline const std::uint8_t* skip_token_bytes(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        for (;;) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t low = (w - 0x2121212121212121ULL) & ~w & 0x8080808080808080ULL;
            if (low != 0) {
                p += std::countr_zero(low) / 8;  // the lowest flagged byte is truly below 0x21
                break;
            }
            p += 8;
        }
    }
    while (DXF_CHAR_CLASS[*p] == DXF_TOKEN_CHAR) ++p;
    return p;
}

class DxfInput {
public:
    // Bytes read from the file at a time.
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
    // Bytes read at a time by the read-ahead thread: every buffer it hands over costs a
    // wake-up of the other thread, which is dear, so it reads in large pieces.
    static constexpr std::size_t READ_AHEAD_SIZE = 512 * 1024;

    // Reads from an open FILE (not owned), through a buffer of its own. With `read_ahead`,
    // a thread of its own reads the next buffer while the tokens of this one are converted:
    // the FILE may then be closed only after stop_reading() or the destructor.
    explicit DxfInput(std::FILE* file, bool read_ahead = false);
    ~DxfInput();
    // Reads from a copy of text held in memory: for tests and tools.
    explicit DxfInput(std::string_view text);
    DxfInput(const DxfInput&) = delete;
    DxfInput& operator=(const DxfInput&) = delete;

    // The next character after the text-stream rules, -1 at the end of the input.
    int get();
    // Passes over white space, reads one token, then passes over the white space after it,
    // counting its line ends. The token is left as a view of at most `capacity` bytes: into
    // the input buffer where it stands there, else into `copy` (capacity bytes of room); a
    // token still in the buffer when the buffer is refilled is moved to `copy` first, so the
    // view stays valid until the next call. False when no token is left, the view unchanged.
    // This works on the buffer directly: it is the converter's inner loop.
    bool scan_token(const char*& view, std::size_t& length, char* copy, std::size_t capacity, int& newlines_after);
    // The common case of scan_token, inline: a token and the white space after it that lie
    // wholly inside the buffer. False, with nothing changed, for anything else.
    bool scan_token_in_buffer(const char*& view, std::size_t& length, std::size_t capacity, int& newlines_after) {
        if (finished_) return false;
        const std::uint8_t* p = data_ + pos_;
        std::uint8_t cls;
        while ((cls = DXF_CHAR_CLASS[*p]) & 3) ++p;
        if (cls != DXF_TOKEN_CHAR) return false;
        const std::uint8_t* const start = p;
        p = skip_token_bytes(p);
        const std::uint8_t* const token_end = p;
        int newlines = 0;
        while ((cls = DXF_CHAR_CLASS[*p]) & 3) {
            newlines += dxf_line_ends_at(p, cls);
            ++p;
        }
        if (cls != DXF_TOKEN_CHAR) return false;  // the buffer's end or a 0x1A: the full path decides
        view = reinterpret_cast<const char*>(start);
        length = std::min(static_cast<std::size_t>(token_end - start), capacity);
        newlines_after = newlines;
        pos_ = static_cast<std::size_t>(p - data_);
        return true;
    }
    // Ends the read-ahead (waiting for a read under way): after it the FILE is the caller's
    // again, to close, and this input gives only what it already holds. Without a read-ahead
    // thread it does nothing.
    void stop_reading();
    // True when reading from the file failed (not at its plain end).
    bool read_error() const { return read_error_; }

private:
    bool owns(const char* p) const;
    void keep_token(const char*& view, std::size_t length, char* copy) const;
    // Refills an exhausted buffer; false at the end of the input.
    bool available() { return pos_ < end_ || refill(); }
    bool refill();

    struct ReadAhead;
    // The next buffer's bytes from the read-ahead thread, swapped into storage_; 0 at the end.
    std::size_t take_read_ahead();

    std::FILE* file_ = nullptr;
    std::size_t chunk_ = BUFFER_SIZE;  // bytes read at a time
    std::unique_ptr<ReadAhead> ahead_;
    // One byte before the data (the last byte of the previous buffer, for CR LF across a
    // refill), the data, a sentinel 0x1A and the number conversion's padding.
    std::vector<std::uint8_t> storage_;
    std::uint8_t* data_ = nullptr;
    std::size_t pos_ = 0, end_ = 0;
    // Set by the end of the data or the byte 0x1A, which ends the input for good.
    bool finished_ = false, read_error_ = false;
    bool input_ended_ = false;  // a read found nothing more: none is tried again
};

inline bool is_dxf_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

class TokenReader {
public:
    explicit TokenReader(DxfInput& input) : input_(input) {}

    // Reads the next white-space-separated token into the current token and passes over
    // the white space after it. A longer token keeps its first 80 characters and the rest
    // of it is passed over, so one token of the file stays one token. Returns false, leaving
    // the current token as it was, when the input holds no further token.
    bool read_token() {
        if (input_.scan_token_in_buffer(view_, length_, TOKEN_SIZE, newlines_after_)) return true;
        if (!input_.scan_token(view_, length_, token_, TOKEN_SIZE, newlines_after_)) {
            at_end_ = true;
            return false;
        }
        return true;
    }
    // Reads the rest of the current line (at most 80 characters, the rest of a longer line
    // is passed over) into the current token; the newline is consumed, not stored.
    void read_raw_value();
    // The rest of the current line into `line`, its first `limit` bytes; the rest of a longer
    // line and the newline are passed over. The current token is left as it was.
    void read_raw_line(std::string& line, std::size_t limit);

    std::string_view token() const { return {view_, length_}; }
    // The token as a number (numbers.h): the token always has PARSE_PADDING readable bytes
    // after its start, which lets the conversion take its fast path.
    double double_value() const { return parse_double_padded(view_, length_); }
    float float_value() const { return to_single(double_value()); }
    bool is(std::string_view word) const { return token() == word; }
    // True once a read found the input exhausted.
    bool at_end() const { return at_end_; }
    // Line ends passed over after the last token: 2 or more after a group code means its
    // value line was empty.
    int newlines_after_token() const { return newlines_after_; }
    DxfInput& input() { return input_; }

private:
    DxfInput& input_;
    char token_[TOKEN_SIZE + 1 + PARSE_PADDING]{};
    const char* view_ = token_;  // the current token: in the input's buffer or in token_
    std::size_t length_ = 0;
    bool at_end_ = false;
    int newlines_after_ = 0;
};

// The keyword table: exact, case-sensitive comparison of the whole token.
RecordKind keyword_code(std::string_view token);

}  // namespace zelk
