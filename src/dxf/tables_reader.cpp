// The TABLES section: line type names and layers. An entry's values are taken by their group
// codes up to the group code 0 that ends it: later writers put a handle, an owner and
// subclass markers before and between the groups that releases 10 and 11 write in a fixed
// order, and a name may hold blanks.
#include <climits>
#include <string>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"
#include "dxf/value_groups.h"

namespace zelk {

std::int16_t dxf_colour_to_palette(int colour) {
    switch (colour) {
        case 1: return 12;
        case 2: return 14;
        case 3: return 10;
        case 4: return 11;
        case 5: return 9;
        case 6: return 13;
        case 7: return 15;
        default: return 7;
    }
}

namespace {

enum class EntryEnd { NextEntry, SectionEnd, InputEnd };

// The value of the group whose code is the current token: the rest of its value line, empty
// when that line is empty, or the next token when the file puts code and value on one line.
// False at the end of the input.
bool read_entry_value(DxfReader& r, std::string& value) {
    const int lines = r.tokens.newlines_after_token();
    if (lines >= 2) {
        value.clear();
        return true;
    }
    if (lines == 1) {
        r.tokens.read_raw_line(value, VALUE_LINE_LIMIT);
        return true;
    }
    if (!r.next()) return false;
    value.assign(r.token());
    return true;
}

// Entered with the entry's first group code in the current token; calls take(code, value)
// for each group and returns with the "0" that ends the entry in the current token. An
// "ENDSEC" where a group code belongs ends the entry too, so a broken entry cannot carry
// the reading past its section.
template <typename Take>
EntryEnd read_entry_groups(DxfReader& r, Take take) {
    std::string value;
    for (;;) {
        if (r.is("0")) return EntryEnd::NextEntry;
        if (r.is("ENDSEC")) return EntryEnd::SectionEnd;
        const int code = parse_int(r.token());
        if (!read_entry_value(r, value)) return EntryEnd::InputEnd;
        take(code, std::string_view(value));
        if (!r.next()) return EntryEnd::InputEnd;
    }
}

// The keyword stands twice in a table: as the table's name in its header, where releases 10
// and 11 follow it with the entry count (70) and later writers with a handle, and before each
// entry. Only an entry holds a name (group 2), so a header of either kind adds nothing.
template <typename Take>
bool read_table_entry(DxfReader& r, Take take, bool& named) {
    named = false;
    if (!r.next()) return false;
    if (r.is("70")) {  // the header of a release 10 or 11 table: its entry count and the token after it
        if (r.next()) r.next();
        return false;
    }
    const EntryEnd end = read_entry_groups(r, [&](int code, std::string_view value) {
        if (code == 2 && !named) {
            named = true;
            take(code, first_word(value));
        } else if (code != 2) {
            take(code, value);
        }
    });
    if (end == EntryEnd::InputEnd) named = false;  // a cut-off entry is not counted
    return end == EntryEnd::SectionEnd;
}

}  // namespace

bool read_ltype_entry(DxfReader& r) {
    LinetypeTable& t = r.tables.linetypes;
    std::string name;
    bool named = false;
    const bool section_end = read_table_entry(
        r, [&](int code, std::string_view value) {
            if (code == 2) name.assign(value);
        },
        named);
    if (named) {
        set_field(t.names[static_cast<std::size_t>(t.linetype_count)].data(), 32, name);
        ++t.linetype_count;
    }
    return section_end;
}

bool read_layer_entry(DxfReader& r) {
    LayerEntry e;
    // A layer without a colour group is drawn as the DXF default colour 7 is.
    e.colour = dxf_colour_to_palette(7);
    e.visible = 1;
    bool named = false, coloured = false, typed = false;
    const bool section_end = read_table_entry(
        r, [&](int code, std::string_view value) {
            if (code == 2) {
                set_field(e.name, value);
            } else if (code == 62 && !coloured) {
                coloured = true;
                const int c = parse_int(value);
                e.visible = c < 0 ? 0 : 1;
                e.colour = dxf_colour_to_palette(c == INT_MIN ? 0 : (c < 0 ? -c : c));
            } else if (code == 6 && !typed) {
                typed = true;
                set_field(e.linetype, first_word(value));
            }
        },
        named);
    if (named) add_layer(r.tables.layers, e);
    return section_end;
}

void read_tables_section(DxfReader& r) {
    if (!r.next()) return;
    RecordKind k = keyword_code(r.token());
    while (k != RecordKind::EndSection) {
        bool section_end = false;
        if (k == RecordKind::Ltype && r.tables.linetypes.linetype_count < LINETYPE_SLOTS)
            section_end = read_ltype_entry(r);
        else if (k == RecordKind::Layer && r.tables.layers.layer_count < LAYER_LIMIT)
            section_end = read_layer_entry(r);
        if (section_end) return;
        if (!r.next()) return;
        k = keyword_code(r.token());
    }
}

}  // namespace zelk
