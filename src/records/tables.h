// The drawing tables kept in memory for the whole run: layers, line type names, blocks and
// the header information. Plain data, filled by the converter and read by the renderer and
// the viewer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/view.h"

namespace zelk {

constexpr int LAYER_SLOTS = 10, LINETYPE_SLOTS = 5;
// The layer table starts with LAYER_SLOTS zero rows (row 0 always exists, for entities on
// layers missing from the table) and grows past them, so a drawing's every layer keeps its
// colour, line type and visibility; its 16-bit count bounds it.
constexpr int LAYER_LIMIT = 32767;

// The palette index a DXF colour number is drawn in: 1 to 7 their light colours and white,
// every other number light grey. For layers and for entities of their own colour alike.
std::int16_t dxf_colour_to_palette(int colour);

// Names of 32 characters or more fill their field with no terminator; compare them through
// field_string (records.h), which the record layer fields use too, so both sides agree.
struct LayerEntry {
    char name[32]{};
    std::int16_t colour = 0;
    char linetype[32]{};
    std::int16_t visible = 0;
    // Frozen in the drawing (and so not visible): an insert on it is not drawn at all, where
    // one on a layer that is only off still draws its block's entities of other layers.
    // Switching the layer in the layer control ends it.
    std::int16_t frozen = 0;
};

struct LayerTable {
    std::vector<LayerEntry> entries = std::vector<LayerEntry>(LAYER_SLOTS);
    std::int16_t layer_count = 0;
};

// Stores `entry` in the next row, growing the table when its rows are used up; false when it
// holds LAYER_LIMIT layers already. Throws std::bad_alloc when it cannot grow.
bool add_layer(LayerTable&, const LayerEntry& entry);

struct LinetypeTable {
    std::array<std::array<char, 32>, LINETYPE_SLOTS> names{};
    std::int16_t linetype_count = 0;
};

struct BlockEntry {
    char name[32]{};
    char layer[32]{};
    std::int16_t block_flags = 0;
    float base_x = 0, base_y = 0;
    // Set once this run has created the entry's block file: the exit routine removes only
    // files the program wrote itself.
    bool file_written = false;
};

// Every block read keeps an entry, so the exit routine can account for its file; the first
// BLOCK_SLOTS are reserved up front. block_count counts every block read.
constexpr std::size_t BLOCK_SLOTS = 20;
struct BlockTable {
    std::vector<BlockEntry> entries;
    std::size_t block_count = 0;
};

struct DrawingInfo {
    ViewWindow limits{0, 0, 100, 100};
    // The bounding rectangle of everything the drawing draws, measured when the extents are
    // asked for; has_extents is false for a drawing that draws nothing.
    ViewWindow extents{};
    bool has_extents = false;
    float grid_spacing_x = 1.0f, grid_spacing_y = 1.0f;
    // version, created, updated and edit_time are shown together by the information window.
    char version[10]{};
    char created[80]{};
    char updated[80]{};
    char edit_time[80]{};
    std::string file_base_name, file_extension;
    // Bytes of the DXF file, set when it is opened: the part of each pass's block budget that
    // grows with the drawing is measured by it, never by "out.rdx", which a few kilobytes of
    // MTEXT could once make hundreds of times larger.
    std::uint64_t drawing_size = 0;
};

struct DrawingTables {
    LayerTable layers;
    LinetypeTable linetypes;
    BlockTable blocks;
    bool allocated = false;
};

// Empties the three tables and marks them unallocated; safe to call more than once.
void release_tables(DrawingTables& tables);

}  // namespace zelk
