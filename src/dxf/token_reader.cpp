#include "dxf/token_reader.h"

#include "records/interrupt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace zelk {
namespace {
constexpr std::size_t kInputBuffer = DxfInput::BUFFER_SIZE;
}

// Every buffer ends with a sentinel byte 0x1A after its data, so the scanning loops need no
// bounds test: meeting 0x1A, they look whether it is the sentinel or a real end of input.
// PARSE_PADDING more bytes after the sentinel let the number conversion read ahead.
DxfInput::DxfInput(std::FILE* file) : file_(file), storage_(1 + kInputBuffer + 1 + PARSE_PADDING) {
    data_ = storage_.data() + 1;
    data_[0] = 0x1A;
}

DxfInput::DxfInput(std::string_view text) : storage_(1 + text.size() + 1 + PARSE_PADDING) {
    data_ = storage_.data() + 1;
    std::memcpy(data_, text.data(), text.size());
    end_ = text.size();
    data_[end_] = 0x1A;
}

bool DxfInput::refill() {
    if (file_ == nullptr || finished_) return false;
    // A long conversion, or one waiting for a slow source, ends here when a signal asks.
    leave_if_interrupted();
    if (end_ > 0) data_[-1] = data_[end_ - 1];
    pos_ = 0;
    end_ = std::fread(data_, 1, kInputBuffer, file_);
    leave_if_interrupted();
    data_[end_] = 0x1A;
    if (end_ == 0) {
        if (std::ferror(file_)) read_error_ = true;
        return false;
    }
    return true;
}

namespace {

constexpr const std::array<std::uint8_t, 256>& kClass = DXF_CHAR_CLASS;
enum : std::uint8_t { TOKEN_CHAR = DXF_TOKEN_CHAR, NEWLINE_CHAR = DXF_NEWLINE, END_CHAR = DXF_END };

}  // namespace

int DxfInput::get() {
    if (finished_ || !available()) {
        finished_ = true;
        return -1;
    }
    int c = data_[pos_++];
    if (c == 0x1A) {
        finished_ = true;
        return -1;
    }
    // CR LF arrives as one newline, and so does a lone CR.
    if (c == '\r') {
        if (available() && data_[pos_] == '\n') ++pos_;
        c = '\n';
    }
    return c;
}

bool DxfInput::owns(const char* p) const {
    const char* const base = reinterpret_cast<const char*>(storage_.data());
    return p >= base && p < base + storage_.size();
}

void DxfInput::keep_token(const char*& view, std::size_t length, char* copy) const {
    // The buffer is about to be refilled: a token still standing in it moves to the copy.
    if (owns(view)) {
        std::memmove(copy, view, length);
        view = copy;
    }
}

bool DxfInput::scan_token(const char*& view, std::size_t& length, char* copy, std::size_t capacity,
                          int& newlines_after) {
    if (finished_) return false;
    const std::uint8_t* p = data_ + pos_;
    // White space before the token. A CR is white space here, so CR LF needs no translation.
    for (;;) {
        std::uint8_t cls;
        while ((cls = kClass[*p]) & 3) ++p;
        if (cls == TOKEN_CHAR) break;
        if (p < data_ + end_) {  // a real 0x1A
            finished_ = true;
            pos_ = static_cast<std::size_t>(p - data_);
            return false;
        }
        keep_token(view, length, copy);  // without a new token, the previous one stays
        if (!refill()) {
            finished_ = true;
            return false;
        }
        p = data_;
    }
    // The token: the longest run of other characters. It is used where it stands in the
    // buffer, unless it runs across a refill; then its first `capacity` bytes are copied.
    const std::uint8_t* start = p;
    while (kClass[*p] == TOKEN_CHAR) ++p;
    if (p < data_ + end_) {
        view = reinterpret_cast<const char*>(start);
        length = std::min(static_cast<std::size_t>(p - start), capacity);
    } else {
        std::size_t n = std::min(static_cast<std::size_t>(p - start), capacity);
        std::memcpy(copy, start, n);
        while (refill()) {
            p = data_;
            while (kClass[*p] == TOKEN_CHAR) {
                if (n < capacity) copy[n++] = static_cast<char>(*p);
                ++p;
            }
            if (p < data_ + end_) break;
        }
        if (p >= data_ + end_) finished_ = true;
        view = copy;
        length = n;
    }
    // White space after it, across any number of line ends.
    int newlines = 0;
    while (!finished_) {
        std::uint8_t cls;
        while ((cls = kClass[*p]) & 3) {
            newlines += dxf_line_ends_at(p, cls);
            ++p;
        }
        if (cls == TOKEN_CHAR) break;
        if (p < data_ + end_) {
            finished_ = true;
            break;
        }
        keep_token(view, length, copy);
        if (!refill()) {
            finished_ = true;
            break;
        }
        p = data_;
    }
    pos_ = static_cast<std::size_t>(p - data_);
    newlines_after = newlines;
    return true;
}

void TokenReader::read_raw_value() {
    std::size_t n = 0;
    int c = input_.get();
    while (c >= 0 && c != '\n' && n < TOKEN_SIZE) {
        token_[n++] = static_cast<char>(c);
        c = input_.get();
    }
    // A longer line: its rest belongs to this value, not to the next group code.
    while (c >= 0 && c != '\n') c = input_.get();
    token_[n] = '\0';
    view_ = token_;
    length_ = n;
    newlines_after_ = 1;
}

void TokenReader::read_raw_line(std::string& line, std::size_t limit) {
    line.clear();
    int c = input_.get();
    while (c >= 0 && c != '\n') {
        if (line.size() < limit) line.push_back(static_cast<char>(c));
        c = input_.get();
    }
    newlines_after_ = 1;
}

RecordKind keyword_code(std::string_view token) {
    static constexpr std::array<std::pair<std::string_view, RecordKind>, 29> kKeywords{{
        {"LINE", RecordKind::Line},           {"POLYLINE", RecordKind::Polyline},
        {"TEXT", RecordKind::Text},           {"CIRCLE", RecordKind::Circle},
        {"ARC", RecordKind::Arc},             {"TRACE", RecordKind::Trace},
        {"SOLID", RecordKind::Solid},         {"POINT", RecordKind::Point},
        {"INSERT", RecordKind::Insert},       {"EOF", RecordKind::EndOfFile},
        {"ENDSEC", RecordKind::EndSection},   {"ENDBLK", RecordKind::EndBlock},
        {"BLOCK", RecordKind::Block},         {"LTYPE", RecordKind::Ltype},
        {"LAYER", RecordKind::Layer},         {"$LIMMIN", RecordKind::LimMin},
        {"$LIMMAX", RecordKind::LimMax},      {"$FILLMODE", RecordKind::FillMode},
        {"$GRIDMODE", RecordKind::GridMode},  {"$GRIDUNIT", RecordKind::GridUnit},
        {"$ACADVER", RecordKind::AcadVer},    {"$TDCREATE", RecordKind::TdCreate},
        {"$TDUPDATE", RecordKind::TdUpdate},  {"$TDINDWG", RecordKind::TdInDwg},
        {"3DFACE", RecordKind::Face3d},
        {"LWPOLYLINE", RecordKind::LwPolyline}, {"ELLIPSE", RecordKind::Ellipse},
        {"SPLINE", RecordKind::Spline},       {"MTEXT", RecordKind::MText},
    }};
    // Most tokens are numbers; no keyword starts with a digit other than 3DFACE.
    if (token.empty() || (token[0] >= '0' && token[0] <= '9' && token[0] != '3')) return RecordKind::Unknown;
    for (const auto& [word, kind] : kKeywords) {
        if (word == token) return kind;
    }
    return RecordKind::Unknown;
}

}  // namespace zelk
