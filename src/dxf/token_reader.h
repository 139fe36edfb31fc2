// The DXF reader's input: a buffered byte source read a line at a time with the text-stream rules
// (LF, CR LF and a lone CR end a line, byte 0x1A ends the input) and the token reader with its
// one current line.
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

// The longest value line kept whole; the rest of a longer line is passed over.
constexpr std::size_t LINE_LIMIT = 4096;

// The end of the line that starts at p: the first LF, CR or 0x1A. The bytes are looked at eight
// at a time for one below 0x1B (the three are, and so are a tab and other control bytes, which
// are then passed over one at a time), which passes over most lines without a branch per byte.
// Eight bytes from p must be readable up to the byte that ends the line: the buffers keep their
// sentinel 0x1A and padding.
inline const std::uint8_t* find_line_end(const std::uint8_t* p) {
    for (;;) {
        if constexpr (std::endian::native == std::endian::little) {
            for (;;) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t low = (w - 0x1B1B1B1B1B1B1B1BULL) & ~w & 0x8080808080808080ULL;
                if (low != 0) {
                    p += std::countr_zero(low) / 8;  // the lowest flagged byte is truly below 0x1B
                    break;
                }
                p += 8;
            }
        } else {
            while (*p >= 0x1B) ++p;
        }
        if (*p == '\n' || *p == '\r' || *p == 0x1A) return p;
        ++p;  // a tab or another control byte inside the line
    }
}

// The blanks and tabs around a group code or a number.
inline bool is_dxf_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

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

    // Reads one line: its bytes up to the line end (LF, CR LF or a lone CR), which is passed
    // over. The line is left as a view of at most `capacity` bytes: into the input buffer where
    // it stands there, else into `copy` (capacity bytes of room); a line still in the buffer when
    // the buffer is refilled is moved to `copy` first, so the view stays valid until the next
    // call. The rest of a longer line is passed over. False when no line is left (the input
    // ended after the last line end), the view unchanged. This works on the buffer directly:
    // it is the converter's inner loop.
    bool scan_line(const char*& view, std::size_t& length, char* copy, std::size_t capacity);
    // The common case of scan_line, inline: a line and its line end that lie wholly inside the
    // buffer. False, with nothing changed, for anything else.
    bool scan_line_in_buffer(const char*& view, std::size_t& length, std::size_t capacity) {
        if (finished_) return false;
        const std::uint8_t* const start = data_ + pos_;
        const std::uint8_t* p = find_line_end(start);
        const std::uint8_t* const line_end = p;
        if (*p == '\n') {
            ++p;
        } else if (*p == '\r' && p + 1 < data_ + end_) {
            p += 1 + (p[1] == '\n');
        } else {
            return false;  // the buffer's end, a CR at it, or a 0x1A: the full path decides
        }
        view = reinterpret_cast<const char*>(start);
        length = std::min(static_cast<std::size_t>(line_end - start), capacity);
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
    void keep_line(const char*& view, std::size_t length, char* copy) const;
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

// The DXF file is a sequence of lines, a group code line and a value line in turn. Every read
// takes one whole line: the value "Tavolo 3" is one value, an empty line an empty one.
class TokenReader {
public:
    explicit TokenReader(DxfInput& input) : input_(input) {}

    // Reads the next line. Returns false, leaving the current line as it was, when the input
    // holds no further line.
    bool read_token() {
        if (!input_.scan_line_in_buffer(line_, line_length_, LINE_LIMIT) &&
            !input_.scan_line(line_, line_length_, copy_, LINE_LIMIT)) {
            at_end_ = true;
            trim();  // the line may have been moved out of a buffer that was refilled
            return false;
        }
        trim();
        return true;
    }

    // The line without the blanks and tabs around it: what group codes, numbers and keywords
    // are read from.
    std::string_view token() const { return {token_, token_length_}; }
    // The whole line as the file has it, the line end removed: what names and texts are read
    // from, since DXF writes them as they are.
    std::string_view value() const { return {line_, line_length_}; }
    // The token as a number (numbers.h): the line always has PARSE_PADDING readable bytes
    // after its start, which lets the conversion take its fast path.
    double double_value() const { return parse_double_padded(token_, token_length_); }
    float float_value() const { return to_single(double_value()); }
    bool is(std::string_view word) const { return token() == word; }
    // True once a read found the input exhausted.
    bool at_end() const { return at_end_; }
    DxfInput& input() { return input_; }

private:
    void trim() {
        const char* b = line_;
        const char* e = line_ + line_length_;
        while (b < e && is_dxf_blank(static_cast<unsigned char>(*b))) ++b;
        while (e > b && is_dxf_blank(static_cast<unsigned char>(e[-1]))) --e;
        token_ = b;
        token_length_ = static_cast<std::size_t>(e - b);
    }

    DxfInput& input_;
    char copy_[LINE_LIMIT + 1 + PARSE_PADDING]{};
    const char* line_ = copy_;  // the current line: in the input's buffer or in copy_
    std::size_t line_length_ = 0;
    const char* token_ = copy_;
    std::size_t token_length_ = 0;
    bool at_end_ = false;
};

// The keyword table: exact, case-sensitive comparison of the whole token.
RecordKind keyword_code(std::string_view token);

}  // namespace zelk
