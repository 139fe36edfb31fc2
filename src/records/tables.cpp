/*
 * Maps DXF colour numbers to palette indexes, appends rows to the layer table and empties the
 * drawing tables.
 */
#include "records/tables.h"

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

bool add_layer(LayerTable& t, const LayerEntry& entry) {
    if (t.layer_count < 0 || t.layer_count >= LAYER_LIMIT) return false;
    const std::size_t row = static_cast<std::size_t>(t.layer_count);
    if (row >= t.entries.size()) t.entries.resize(row + 1);
    t.entries[row] = entry;
    // Counted only once the row is stored, so a throw while growing leaves the count as it was.
    ++t.layer_count;
    return true;
}

void release_tables(DrawingTables& tables) {
    // The fresh table has its LAYER_SLOTS zero rows again, so row 0 still exists after a release.
    tables.layers = LayerTable{};
    tables.linetypes = LinetypeTable{};
    tables.blocks.entries.clear();
    tables.blocks.entries.shrink_to_fit();
    tables.blocks.block_count = 0;
    tables.allocated = false;
}

}  // namespace zelk
