#include "records/tables.h"

namespace zelk {

void release_tables(DrawingTables& tables) {
    tables.layers = LayerTable{};
    tables.linetypes = LinetypeTable{};
    tables.blocks.entries.clear();
    tables.blocks.entries.shrink_to_fit();
    tables.allocated = false;
}

}  // namespace zelk
