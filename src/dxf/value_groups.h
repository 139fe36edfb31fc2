// Group code and value pairs of the entities of later releases. Their writers put blanks in
// layer names and texts, so the value is taken as the raw rest of its line rather than as one
// token; an empty value line gives an empty value.
#pragma once
#include <string>
#include <string_view>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {

constexpr std::size_t VALUE_LINE_LIMIT = 4096;

// Entered with the entity's name in the current token; calls store(code, value) for each
// pair and returns with the group code "0" in the current token, or at the end of the input.
template <class Store>
void read_value_groups(DxfReader& r, Store&& store) {
    if (!r.next()) return;
    std::string value;
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        // An empty value line: the next token is already the next group code.
        if (r.tokens.newlines_after_token() >= 2)
            value.clear();
        else
            r.tokens.read_raw_line(value, VALUE_LINE_LIMIT);
        store(code, std::string_view(value));
        if (!r.next()) return;
    }
}

// A layer name as the other readers and the TABLES reader see it: the value's first word.
inline std::string_view first_word(std::string_view value) {
    std::size_t b = 0;
    while (b < value.size() && is_dxf_space(static_cast<unsigned char>(value[b]))) ++b;
    std::size_t e = b;
    while (e < value.size() && !is_dxf_space(static_cast<unsigned char>(value[e]))) ++e;
    return value.substr(b, std::min<std::size_t>(e - b, TOKEN_SIZE));
}

}  // namespace zelk
