#include "render/layers.h"

#include <algorithm>

#include "render/render_context.h"

namespace zelk {

std::uint16_t linetype_mask(std::string_view name) {
    if (name == "DASHED") return MASK_DASHED;
    if (name == "DASHDOT") return MASK_DASHDOT;
    if (name == "DOT") return MASK_DOT;
    return MASK_SOLID;
}

namespace {

// Whether the fixed field holds exactly `name`, compared without measuring the field first.
bool field_is(const char (&field)[32], std::string_view name) {
    if (name.size() > sizeof field) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (field[i] != name[i] || name[i] == '\0') return false;
    return name.size() == sizeof field || field[name.size()] == '\0';
}

void take_row(RenderContext& ctx, const LayerEntry& row) {
    ctx.entity_colour = row.colour;
    ctx.canvas->set_colour(row.colour);
    ctx.line_style = linetype_mask(field_string(row.linetype, sizeof row.linetype));
    ctx.canvas->set_line_style(ctx.line_style);
}

}  // namespace

int select_layer(RenderContext& ctx, std::string_view layer_name) {
    if (ctx.flags.entities_only) {
        ctx.entity_colour = 15;
        ctx.canvas->set_colour(15);
        return 1;
    }
    const LayerTable& table = ctx.tables.layers;
    const int rows = std::clamp<int>(table.layer_count, 0, int(table.entries.size()));
    // The first characters tell most rows apart before the names are measured and compared.
    const char first = layer_name.empty() ? '\0' : layer_name[0];
    for (int i = 0; i < rows; ++i) {
        const LayerEntry& row = table.entries[i];
        if (row.name[0] != first || !field_is(row.name, layer_name)) continue;
        if (row.visible == 0) return 0;
        take_row(ctx, row);
        return 1;
    }
    // Not in the table: drawn like the first layer, even when that one is off. A drawing
    // without any layer rows (no TABLES section, as generated files often are) would so be
    // drawn in row 0's colour 0, the background: such entities are drawn as the default
    // layer "0" is, in white (DXF colour 7) with a solid line.
    if (rows == 0) {
        LayerEntry default_layer;
        default_layer.colour = DEFAULT_LAYER_COLOUR;
        take_row(ctx, default_layer);
        return 1;
    }
    take_row(ctx, table.entries[0]);
    return 1;
}

void outline_unbroken(RenderContext& ctx) { ctx.canvas->set_line_style(MASK_SOLID); }

void outline_in_layer_style(RenderContext& ctx) { ctx.canvas->set_line_style(ctx.line_style); }

}  // namespace zelk
