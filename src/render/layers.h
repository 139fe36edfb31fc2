// Layer colours and line types, and an entity's own: the style in force (a style record before
// the entity) decides where it gives them, the layer's row where it says BYLAYER, the
// enclosing insert where it says BYBLOCK.
#pragma once
#include <cstdint>
#include <string_view>

namespace zelk {

struct RenderContext;

constexpr std::uint16_t MASK_SOLID = 0xFFFF;
constexpr std::uint16_t MASK_DASHED = 0xF00F;
constexpr std::uint16_t MASK_DASHDOT = 0xF18F;
constexpr std::uint16_t MASK_DOT = 0x1111;

// The palette index of DXF colour 7, the colour of the default layer "0": what an entity is
// drawn in when the drawing has no layer rows at all.
constexpr std::int16_t DEFAULT_LAYER_COLOUR = 15;

// The line-style mask of a line type name; exact, case-sensitive, solid for anything else.
std::uint16_t linetype_mask(std::string_view name);

// 1 when an entity on `layer_name` is to be drawn, having set the drawing colour,
// entity_colour and (unless -E) the line-style mask; 0 for a hidden layer, having set nothing.
// A layer missing from the table takes row 0, shown or not; with no rows at all, the
// default layer's white and a solid line.
int select_layer(RenderContext& ctx, std::string_view layer_name);

// The colour and line-style mask the block of the INSERT about to be drawn gives its BYBLOCK
// entities: the insert's own style in force, its layer the style record's. It sets the layer
// the block's layer-"0" entities are drawn on (block_layer), which the caller puts back.
// False for an insert on a frozen layer: it is not drawn.
bool insert_block_style(RenderContext& ctx, std::int16_t& colour, std::uint16_t& mask);

// A flood fill stops only at a closed outline: drawn in a layer's dashes, the outline lets
// the fill run out through its gaps over the whole screen. So an outline about to be filled
// is drawn unbroken (the fill covers it in the same colour, so the shape shows filled all
// the same), and the layer's mask is put back for what follows.
void outline_unbroken(RenderContext& ctx);
void outline_in_layer_style(RenderContext& ctx);

}  // namespace zelk
