// The TABLES section: line type names, layers and dimension styles. An entry's values are taken by their group
// codes up to the group code 0 that ends it: later writers put a handle, an owner and
// subclass markers before and between the groups that releases 10 and 11 write in a fixed
// order, and a name is its whole line, blanks and all.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

// Entered with the entry's keyword, the value of a group 0, in the current token; calls
// take(code, value) for each group of the entry, the value as its line stands, and returns
// with the group code 0 that ends the entry in the current token. False when the input ends
// inside the entry.
template <typename Take>
bool read_entry_groups(DxfReader& r, Take take) {
    if (!r.next()) return false;
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        if (!r.next()) return false;
        take(code, r.value());
        if (!r.next()) return false;
    }
    return true;
}

}  // namespace

void read_ltype_entry(DxfReader& r) {
    LinetypeTable& t = r.tables.linetypes;
    std::string name;
    bool named = false;
    const bool whole = read_entry_groups(r, [&](int code, std::string_view value) {
        if (code == 2 && !named) {
            named = true;
            name.assign(value);
        }
    });
    if (named && whole) {  // a cut-off entry is not counted
        set_field(t.names[static_cast<std::size_t>(t.linetype_count)].data(), 32, name);
        ++t.linetype_count;
    }
}

void read_layer_entry(DxfReader& r) {
    LayerEntry e;
    // A layer without a colour group is drawn as the DXF default colour 7 is.
    e.colour = dxf_colour_to_palette(7);
    e.visible = 1;
    bool named = false, coloured = false, typed = false, flagged = false;
    const bool whole = read_entry_groups(r, [&](int code, std::string_view value) {
        if (code == 2 && !named) {
            named = true;
            set_field(e.name, value);
        } else if (code == 62 && !coloured) {
            coloured = true;
            const int c = parse_int(value);
            if (c < 0) e.visible = 0;
            e.colour = dxf_colour_to_palette(c == INT_MIN ? 0 : (c < 0 ? -c : c));
        } else if (code == 70 && !flagged) {
            flagged = true;
            // A frozen layer (bit 1) is hidden as a layer that is off is, and its inserts with it.
            if (parse_int(value) & 1) {
                e.visible = 0;
                e.frozen = 1;
                r.frozen_layer_seen = true;
            }
        } else if (code == 6 && !typed) {
            typed = true;
            set_field(e.linetype, value);
        }
    });
    if (named && whole) add_layer(r.tables.layers, e);
}

void read_dimstyle_entry(DxfReader& r) {
    std::pair<std::string, AnnotationSettings> style{std::string(), r.annotation};
    AnnotationSettings& a = style.second;
    bool named = false;
    const bool whole = read_entry_groups(r, [&](int code, std::string_view value) {
        if (code == 2 && !named) {
            named = true;
            style.first.assign(value);
            return;
        }
        double* target = code == 40    ? &a.scale
                          : code == 41  ? &a.arrow_size
                          : code == 42  ? &a.extension_offset
                          : code == 44  ? &a.extension_beyond
                          : code == 140 ? &a.text_height
                          : code == 147 ? &a.text_gap
                                        : nullptr;
        const double v = parse_double(value);
        if (target && std::isfinite(v) && std::fabs(v) < 1e12) *target = std::fabs(v);
        if (code == 271) a.decimals = std::clamp(parse_int(value), 0, 8);
    });
    if (named && whole && r.dimension_styles.size() < DxfReader::DIMENSION_STYLE_LIMIT)
        r.dimension_styles.push_back(std::move(style));
}

void read_tables_section(DxfReader& r) {
    // Group code and value in pairs: an entry starts at a group 0 holding its table's keyword
    // (the table's own name is the value of a group 2 and starts nothing).
    if (!r.next()) return;
    for (;;) {
        const bool group_0 = r.is("0");
        if (!r.next()) return;
        if (group_0) {
            const std::string_view k = r.token();
            if (k == "ENDSEC" || k == "SECTION" || k == "EOF") return;
            const RecordKind kind = keyword_code(k);
            if (kind == RecordKind::Ltype && r.tables.linetypes.linetype_count < LINETYPE_SLOTS) {
                read_ltype_entry(r);
                continue;
            }
            if (kind == RecordKind::Layer && r.tables.layers.layer_count < LAYER_LIMIT) {
                read_layer_entry(r);
                continue;
            }
            if (k == "DIMSTYLE") {  // not a keyword: only this table has such entries
                read_dimstyle_entry(r);
                continue;
            }
        }
        if (!r.next()) return;
    }
}

}  // namespace zelk
