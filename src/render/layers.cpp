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

// The colour and line-style mask of an entity on `row` drawn in `style`: its own where it has
// them, the enclosing insert's for BYBLOCK, the layer's for BYLAYER.
void style_on_row(const RenderContext& ctx, const StyleRecord& style, const LayerEntry& row, std::int16_t& colour,
                  std::uint16_t& mask) {
    colour = style.colour == COLOUR_BYLAYER   ? row.colour
             : style.colour == COLOUR_BYBLOCK ? ctx.block_colour
                                              : dxf_colour_to_palette(style.colour);
    if (style.linetype[0] == '\0')
        mask = linetype_mask(field_string(row.linetype, sizeof row.linetype));
    else if (field_string(style.linetype) == LINETYPE_BYBLOCK)
        mask = ctx.block_line_style;
    else
        mask = linetype_mask(field_string(style.linetype));
}

void take_row(RenderContext& ctx, const LayerEntry& row) {
    std::int16_t colour = row.colour;
    std::uint16_t mask;
    if (ctx.entity_style.colour == COLOUR_BYLAYER && ctx.entity_style.linetype[0] == '\0')
        mask = linetype_mask(field_string(row.linetype, sizeof row.linetype));
    else
        style_on_row(ctx, ctx.entity_style, row, colour, mask);
    ctx.entity_colour = colour;
    ctx.canvas->set_colour(colour);
    ctx.line_style = mask;
    ctx.canvas->set_line_style(ctx.line_style);
}

// The row an entity on `layer_name` takes its layer's style from: its own, else row 0, else
// (no rows at all) the default layer's. `hidden` tells whether its own row is off.
const LayerEntry& layer_row(const RenderContext& ctx, std::string_view layer_name, bool& hidden) {
    hidden = false;
    const LayerTable& table = ctx.tables.layers;
    const int rows = std::clamp<int>(table.layer_count, 0, int(table.entries.size()));
    // The first characters tell most rows apart before the names are measured and compared.
    const char first = layer_name.empty() ? '\0' : layer_name[0];
    for (int i = 0; i < rows; ++i) {
        const LayerEntry& row = table.entries[i];
        if (row.name[0] != first || !field_is(row.name, layer_name)) continue;
        hidden = row.visible == 0;
        return row;
    }
    // Not in the table: drawn like the first layer, even when that one is off. A drawing
    // without any layer rows (no TABLES section, as generated files often are) would so be
    // drawn in row 0's colour 0, the background: such entities are drawn as the default
    // layer "0" is, in white (DXF colour 7) with a solid line.
    if (rows == 0) {
        static const LayerEntry default_layer = [] {
            LayerEntry e;
            e.colour = DEFAULT_LAYER_COLOUR;
            return e;
        }();
        return default_layer;
    }
    return table.entries[0];
}

}  // namespace

bool insert_block_style(RenderContext& ctx, std::int16_t& colour, std::uint16_t& mask) {
    // An insert on a layer that is off is drawn all the same: its layer-"0" entities hide. On
    // a layer the drawing froze nothing of it is drawn.
    bool hidden = false;
    const std::string_view named = field_string(ctx.entity_style.layer);
    // An insert on "0" (or not named) inside a block lies on the layer that block's layer-"0"
    // entities are on, and passes it on to its own.
    const bool on_zero = named.empty() || named == "0";
    if (!on_zero) set_field(ctx.block_layer, named);
    const std::string_view layer = on_zero && ctx.block_layer[0] ? field_string(ctx.block_layer) : named;
    const LayerEntry& row = layer_row(ctx, layer, hidden);
    if (hidden && row.frozen && field_is(row.name, layer)) return false;
    style_on_row(ctx, ctx.entity_style, row, colour, mask);
    return true;
}

int select_layer(RenderContext& ctx, std::string_view layer_name) {
    if (ctx.flags.entities_only) {
        ctx.entity_colour = 15;
        ctx.canvas->set_colour(15);
        return 1;
    }
    // Inside a block an entity on layer "0" is drawn on the insert's layer.
    if (ctx.block_layer[0] && (layer_name.empty() || layer_name == "0")) layer_name = field_string(ctx.block_layer);
    bool hidden = false;
    const LayerEntry& row = layer_row(ctx, layer_name, hidden);
    if (hidden) return 0;
    take_row(ctx, row);
    return 1;
}

void outline_unbroken(RenderContext& ctx) { ctx.canvas->set_line_style(MASK_SOLID); }

void outline_in_layer_style(RenderContext& ctx) { ctx.canvas->set_line_style(ctx.line_style); }

}  // namespace zelk
