#include "dxf/token_reader.h"

#include <array>
#include <utility>

namespace zelk {
namespace {
constexpr std::size_t kInputBuffer = 64 * 1024;
}

DxfInput::DxfInput(std::FILE* file) : file_(file), storage_(kInputBuffer) { data_ = storage_.data(); }

DxfInput::DxfInput(std::string_view text) : storage_(text.begin(), text.end()) {
    data_ = storage_.data();
    end_ = storage_.size();
}

bool DxfInput::refill() {
    if (file_ == nullptr) return false;
    pos_ = 0;
    end_ = std::fread(storage_.data(), 1, storage_.size(), file_);
    if (end_ == 0) {
        if (std::ferror(file_)) read_error_ = true;
        return false;
    }
    return true;
}

bool TokenReader::read_token() {
    int c = input_.get();
    while (c >= 0 && is_dxf_space(c)) c = input_.get();
    if (c < 0) {
        at_end_ = true;
        return false;
    }
    std::size_t n = 0;
    while (c >= 0 && !is_dxf_space(c)) {
        if (n < TOKEN_SIZE) token_[n++] = static_cast<char>(c);
        c = input_.get();
    }
    token_[n] = '\0';
    length_ = n;
    // c is the white space that ended the token (or the end); pass over the rest of it.
    int newlines = c == '\n' ? 1 : 0;
    while (is_dxf_space(input_.peek())) {
        if (input_.get() == '\n') ++newlines;
    }
    newlines_after_ = newlines;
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
    length_ = n;
    newlines_after_ = 1;
}

RecordKind keyword_code(std::string_view token) {
    static constexpr std::array<std::pair<std::string_view, RecordKind>, 25> kKeywords{{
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
    }};
    // Most tokens are numbers; no keyword starts with a digit other than 3DFACE.
    if (token.empty() || (token[0] >= '0' && token[0] <= '9' && token[0] != '3')) return RecordKind::Unknown;
    for (const auto& [word, kind] : kKeywords) {
        if (word == token) return kind;
    }
    return RecordKind::Unknown;
}

}  // namespace zelk
