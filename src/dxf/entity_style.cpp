// The groups every entity may hold whatever its type: colour, line type, layer and space.
#include <algorithm>
#include <cctype>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether `name` is a layer the drawing froze (its inserts are not drawn, not even their
// blocks' entities on other layers).
bool layer_is_frozen(const LayerTable& t, std::string_view name) {
    const int rows = std::min<int>(t.layer_count, int(t.entries.size()));
    for (int i = 0; i < rows; ++i) {
        const LayerEntry& e = t.entries[std::size_t(i)];
        if (e.frozen && field_string(e.name) == name.substr(0, sizeof e.name)) return true;
    }
    return false;
}

}  // namespace

void DxfReader::begin_entity(RecordWriter& out) {
    // Most entities leave it as it was made: it is made again only when one changed it.
    if (entity.styled || entity.discard) entity = EntityInProgress{};
    entity.layer_for_inserts = byblock_seen || layer0_seen;
    groups = EntityGroups{};
    out.begin_entity(&entity);
}

void DxfReader::end_entity(RecordWriter& out) { out.end_entity(); }

void DxfReader::take_style_value(int code) {
    const std::string_view v = tokens.value();
    switch (code) {
        case 62:
            if (groups.colour) return;
            groups.colour = true;
            {
                // 1 to 255 the entity's own, 0 BYBLOCK, 256 BYLAYER; anything else (a negative
                // number, which only a layer may hold) counts as BYLAYER.
                const int c = parse_int(v);
                entity.style.colour = c >= 0 && c <= COLOUR_BYLAYER ? static_cast<std::int16_t>(c) : COLOUR_BYLAYER;
                entity.styled = true;
                if (c == COLOUR_BYBLOCK && in_block) byblock_seen = true;
            }
            return;
        case 6:
            if (groups.linetype) return;
            groups.linetype = true;
            entity.styled = true;
            if (equals_ignoring_case(trimmed(v), "BYLAYER")) {
                set_field(entity.style.linetype, "");
            } else if (equals_ignoring_case(trimmed(v), LINETYPE_BYBLOCK)) {
                set_field(entity.style.linetype, LINETYPE_BYBLOCK);
                if (in_block) byblock_seen = true;
            } else {
                set_field(entity.style.linetype, v);
            }
            return;
        case 8:
            // Kept only for an INSERT's style, which names it once a block holds BYBLOCK or an
            // entity on layer "0". An insert on "0" passes the enclosing layer on, as the empty
            // name does, so it is named only when BYBLOCK needs it.
            if (groups.layer) return;
            groups.layer = true;
            if (in_block && trimmed(v) == "0") layer0_seen = true;
            // An insert on a frozen layer is named, so the pass can leave it out whole.
            if (frozen_layer_seen && !entity.layer_for_inserts && layer_is_frozen(tables.layers, v)) entity.layer_for_inserts = true;
            if (!entity.layer_for_inserts || (!byblock_seen && trimmed(v) == "0")) return;
            entity.styled = true;
            set_field(entity.layer, v);
            return;
        case 67:
            if (groups.space) return;
            groups.space = true;
            // Paper space: the sheet's frame and title, not the model. Inside a block an entity
            // is drawn wherever its inserts put it.
            if (!in_block && parse_int(v) == 1) entity.discard = true;
            return;
        default: return;
    }
}

}  // namespace zelk
