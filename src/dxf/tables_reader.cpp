// The TABLES section: line type names and layers, read in the fixed order of the entries.
#include <climits>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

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

void read_ltype_entry(DxfReader& r) {
    if (!r.next()) return;
    if (r.is("70")) {  // the table header: its entry count and the token after it
        if (r.next()) r.next();
        return;
    }
    if (!r.next()) return;
    LinetypeTable& t = r.tables.linetypes;
    set_field(t.names[static_cast<std::size_t>(t.linetype_count)].data(), 32, r.token());
    ++t.linetype_count;
}

void read_layer_entry(DxfReader& r) {
    if (!r.next()) return;
    if (r.is("70")) {
        if (r.next()) r.next();
        return;
    }
    // name, 70, flags, 62, colour, 6, line type: a cut-off entry is not counted.
    LayerEntry e;
    if (!r.next()) return;
    set_field(e.name, r.token());
    for (int i = 0; i < 3; ++i)
        if (!r.next()) return;
    if (!r.next()) return;
    const int c = parse_int(r.token());
    e.visible = c < 0 ? 0 : 1;
    e.colour = dxf_colour_to_palette(c == INT_MIN ? 0 : (c < 0 ? -c : c));
    if (!r.next() || !r.next()) return;
    set_field(e.linetype, r.token());
    add_layer(r.tables.layers, e);
}

void read_tables_section(DxfReader& r) {
    if (!r.next()) return;
    RecordKind k = keyword_code(r.token());
    while (k != RecordKind::EndSection) {
        if (k == RecordKind::Ltype && r.tables.linetypes.linetype_count < LINETYPE_SLOTS) read_ltype_entry(r);
        if (k == RecordKind::Layer && r.tables.layers.layer_count < LAYER_LIMIT) read_layer_entry(r);
        if (!r.next()) return;
        k = keyword_code(r.token());
    }
}

}  // namespace zelk
