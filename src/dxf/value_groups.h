// Group code and value pairs of the entities of later releases: each value is its whole line,
// an empty line an empty value.
#pragma once
#include <string>
#include <string_view>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {

// Entered with the entity's name in the current token; hands each group code to the entity's
// common groups (DxfReader::entity_group) and calls store(code, value) for each pair, the value as its line stands (numbers are read from it by parse_float and parse_int,
// which pass over blanks before them), and returns with the group code "0" in the current
// token, or at the end of the input.
template <class Store>
void read_value_groups(DxfReader& r, Store&& store) {
    if (!r.next()) return;
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        if (!r.next()) return;
        r.entity_group(code);
        store(code, r.value());
        if (!r.next()) return;
    }
}

// A value without the blanks around it, for the values that are words of the format
// (subclass markers and the like) rather than names.
inline std::string_view trimmed(std::string_view value) {
    while (!value.empty() && is_dxf_blank(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    while (!value.empty() && is_dxf_blank(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
    return value;
}

}  // namespace zelk
