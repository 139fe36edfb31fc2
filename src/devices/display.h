// The software VGA display: 640x480, 16 colour indexes, kept as four bit planes of 80 bytes
// per scan line. Owns the current colour, line-style mask, write mode, current position,
// viewport, world window and text window. Calls nothing but the standard library.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelk {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int PLANE_STRIDE = 80;  // bytes per scan line in each plane
constexpr int PLANE_SIZE = PLANE_STRIDE * SCREEN_HEIGHT;
constexpr std::uint64_t DISPLAY_CALL_WORK = 16;

enum class WriteMode { Replace, Xor };

struct PaletteEntry {
    std::uint8_t r = 0, g = 0, b = 0;  // 6-bit parts, 0 to 63
};

struct Display {
    // planes[p][y * 80 + x / 8], bit 7 is the leftmost pixel of the byte; plane p holds bit p
    // of the colour index.
    std::array<std::vector<std::uint8_t>, 4> planes;
    std::array<PaletteEntry, 16> palette{};
    bool graphics_mode = false;
    bool refuse_graphics = false;  // a host without a display makes entering the mode fail

    int colour = 15;
    // Bit i is set whenever set_colour chooses index i; never cleared here. The drawing pass
    // tells by it which colours a part of the drawing was drawn in.
    std::uint16_t colours_set = 0;
    std::uint16_t line_style = 0xFFFF;
    WriteMode write_mode = WriteMode::Replace;

    // Viewport in absolute pixels; pixel coordinates given to the operations are relative to
    // its top-left corner and drawing is clipped to it.
    int vp_x1 = 0, vp_y1 = 0, vp_x2 = SCREEN_WIDTH - 1, vp_y2 = SCREEN_HEIGHT - 1;
    // World window mapped onto the viewport, y upwards.
    double wx_min = 0.0, wy_min = 0.0, wx_max = 1.0, wy_max = 1.0;
    // Current position, relative to the viewport.
    int cur_x = 0, cur_y = 0;
    // The world point of the last world move or line, kept exactly so that a chain of world
    // lines does not drift by the rounding to pixels; valid while cur_world_exact is set.
    double cur_wx = 0.0, cur_wy = 0.0;
    bool cur_world_exact = false;

    // Derived from the viewport and the world window: the factors of the world-to-pixel
    // mapping, so that a line does not divide for each of its points. Worked out again
    // whenever they no longer match the settings above (`serial` counts how often).
    struct WorldScale {
        int vp_x1 = 0, vp_y1 = 0, vp_x2 = -1, vp_y2 = -1;
        double wx_min = 0.0, wy_min = 0.0, wx_max = 0.0, wy_max = 0.0;
        bool middle_x = true, middle_y = true;  // a window of no size maps to the middle
        double kx = 0.0, ky = 0.0, half_w = 0.0, half_h = 0.0;
        std::uint64_t serial = 0;
    };
    mutable WorldScale world_scale;
    // The current world point's unrounded viewport pixel under world_scale `cur_serial`, so
    // a chain of world lines maps each point once; valid while cur_pixel_known is set.
    double cur_px = 0.0, cur_py = 0.0;
    std::uint64_t cur_serial = 0;
    bool cur_pixel_known = false;

    // Text window in character cells of 8x16, rows 1-30 and columns 1-80 counted from 1.
    int tw_row1 = 1, tw_col1 = 1, tw_row2 = 30, tw_col2 = 80;
    int text_row = 1, text_col = 1;  // within the text window, from 1
    int text_colour = 15;

    // Emulated VGA registers for direct plane access.
    std::uint8_t gc_index = 0, read_map = 0;      // graphics controller 3CE/3CF
    std::uint8_t seq_index = 0, map_mask = 0x0F;  // sequencer 3C4/3C5

    // Bumped by every operation that changes a pixel or the palette, so a host can tell
    // whether the picture needs presenting again.
    std::uint64_t generation = 0;
    // Grows with the pixels the drawing operations step over: one per set_pixel call and per
    // pixel of a line, one per eight pixels of a flood fill, and DISPLAY_CALL_WORK for each
    // world line and flood fill, which cost that much before their first pixel. Never reset;
    // a caller that bounds its drawing (the drawing pass in block files) compares readings.
    std::uint64_t work = 0;

    Display();
};

// Mode. Entering fails (returns false) when the host has no display to show it on.
bool enter_graphics_mode(Display&);
void leave_graphics_mode(Display&);
int screen_width(const Display&);
int screen_height(const Display&);

// Palette: 6-bit RGB parts. Starts as the standard 16 VGA colours.
void set_palette_entry(Display&, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Drawing state.
void set_colour(Display&, int index);
int get_colour(const Display&);
void set_line_style(Display&, std::uint16_t mask);  // top bit first along every line
void set_write_mode(Display&, WriteMode);           // lines, rectangles, image blocks
// The pen: what drawing leaves on the display besides pixels, the colour, the line style and
// the current position (in pixels, and the exact world point of the last world move or
// line). A drawing drawn in parts on other displays starts each part with a fresh pen and
// hands back what the parts left.
struct DisplayPen {
    int colour = 15;
    std::uint16_t line_style = 0xFFFF;
    bool moved = false;  // a move or a line set the position since the pen was made fresh
    int x = 0, y = 0;
    double wx = 0.0, wy = 0.0;
    bool world_exact = false;
};
// Forgets the colours chosen so far but the present one, and the current position, which
// then counts as not moved.
void start_fresh_pen(Display&);
DisplayPen pen_of(const Display&);
// The colour a part left, not counted as chosen again (the part counted it).
void restore_pen_colour(Display&, const DisplayPen&);
// The position a part left; its pixel under the world window is worked out again.
void restore_pen_position(Display&, const DisplayPen&);
// What a part drawn elsewhere counted: its work and the colours it chose.
void add_part_counts(Display&, std::uint64_t work, std::uint16_t colours_set);
// The planes replaced wholly (a picture put back, layers put on); the picture has changed.
void replace_planes(Display&, const std::array<std::vector<std::uint8_t>, 4>& planes);
void planes_changed(Display&);

// The dashed outline a picking tool drags, in XOR so that drawing it again takes it away:
// grey (7) over the black background, dark grey (8) over the grey one (`background` 7).
void start_rubber_band(Display&, int background);
void end_rubber_band(Display&);  // solid lines and plain writes again

// Viewport (absolute corners, both included) and clearing it to index 0.
void set_viewport(Display&, int x1, int y1, int x2, int y2);
void clear_viewport(Display&);

// World window, and the conversions between viewport pixels and world coordinates.
void set_world_window(Display&, double x_min, double y_min, double x_max, double y_max);
void pixel_to_world(const Display&, int px, int py, double& wx, double& wy);
void world_to_pixel(const Display&, double wx, double wy, int& px, int& py);

// Pixel drawing, relative to the viewport, clipped to it.
void move_to(Display&, int x, int y);
void line_to(Display&, int x, int y);
void current_position(const Display&, int& x, int& y);
void set_pixel(Display&, int x, int y);   // current colour; the mask does not apply
int get_pixel(const Display&, int x, int y);  // index at a viewport pixel, 0 outside the screen
// The pixels of a run of bits set as by set_pixel, in one call: bit width-1 of `bits` is the
// pixel (x, y), each lower bit one step of (sx, sy) further; bits from `width` up are ignored.
// Counts one unit of work per set bit, as that many set_pixel calls would.
void set_pixel_run(Display&, int x, int y, int sx, int sy, std::uint32_t bits, int width);
// set_pixel_run for each of `count` rows of bits, row i from (x, y + i*c) with steps of (c, 0):
// the rows of a glyph, upright (c = 1) or upside down (c = -1), in one call.
void set_pixel_rows(Display&, int x, int y, int c, const std::uint32_t* rows, int count, int width);
// The low `width` bits (1 to 32) of a run of pixels in reverse order: the run the other way.
std::uint32_t reversed_bits(std::uint32_t bits, int width);
// The pixels of a picture of scan lines, set as by set_pixel but counting no work (its maker
// counts what it stepped over). Row i, `words` words from rows[i * words], is the absolute
// scan line y + i; bit 63 of its word k the absolute column 64 * (first_word + k). What lies
// beyond the viewport is left out.
constexpr int SCREEN_WORDS = SCREEN_WIDTH / 64;
void set_screen_rows(Display&, int y, const std::uint64_t* rows, int count, int first_word, int words);
void draw_rectangle(Display&, bool filled, int x1, int y1, int x2, int y2);
void draw_ellipse(Display&, bool filled, int x1, int y1, int x2, int y2);
// Paints the region around (x, y) in the current colour up to pixels of `boundary`.
// A seed outside the viewport, or on a boundary pixel, does nothing.
void flood_fill(Display&, int x, int y, int boundary);
// The same fill, painted only when the region stays within the box (x1, y1)-(x2, y2): a
// region that runs on beyond the box is left unpainted, as is a seed outside it. For the
// fill of an outline drawn within the box, which must not run out through a gap over the
// screen. The parts of the box beyond the viewport are clipped as in every fill.
void flood_fill_inside(Display&, int x, int y, int boundary, int x1, int y1, int x2, int y2);

// World drawing: the same operations through the world window. Coordinates may be huge,
// infinite or not a number; they are clipped before any stepping. A line's far ends are
// first brought in along it by halving, so a line between points 1e38 apart still lands on
// the right pixels. A line with a NaN coordinate draws nothing; one whose end has a single
// infinite coordinate is the ray from its other (finite) end along that axis, towards the
// infinity's sign; with more than one infinite coordinate it draws nothing.
void move_to_w(Display&, double x, double y);
void line_to_w(Display&, double x, double y);
void current_position_w(const Display&, double& x, double& y);
// A move to the first of n world points (x, y pairs), then a line to each of the others: the
// same pixels, work and current position as those calls one by one.
void chain_w(Display&, const double* xy, int n);
void set_pixel_w(Display&, double x, double y);
void fill_rectangle_w(Display&, double x1, double y1, double x2, double y2);
// False only when the world box (corners in any order) maps wholly beyond one side of the
// viewport, far enough that every line or pixel drawn within it would be clipped away: a
// drawer may then leave out what it would draw there. True whenever that is not certain.
bool world_box_may_show(const Display&, double x1, double y1, double x2, double y2);
void flood_fill_w(Display&, double x, double y, int boundary);
// flood_fill_inside through the world window, the box given by two world corners and taken a
// pixel wider than their rounding; a box that maps to no pixels fills as flood_fill_w.
void flood_fill_inside_w(Display&, double x, double y, int boundary, double x1, double y1, double x2, double y2);
// The fill of a four-sided outline (world corners as x, y pairs in outline order) from a seed
// within it, held to the outline's box as by flood_fill_inside_w. A seed whose pixel lies
// beyond the viewport, as one of a shape zoomed into does, would fill nothing although the
// shape shows: the fill is then seeded at a pixel of the part of the outline on the viewport
// (inside the outline, not of the boundary colour), so that part is filled. A seed on the
// viewport fills exactly as flood_fill_inside_w; a quad wholly beyond it fills nothing.
void flood_fill_quad_w(Display&, double x, double y, int boundary, const double (&xy)[8]);

// The area bounded by `rings` closed rings of world points (x, y pairs in one array, ring i of
// sizes[i] points, each closed back to its first point), by the even-odd rule: a pixel is
// painted in the current colour when its centre lies inside an odd number of rings; an edge
// through a centre counts on its right-hand side only, so two areas that share an edge share
// no pixel. Clipped to the viewport. A ring with a point that maps to no finite pixel is left
// out. Does not read the screen, so it needs no outline and is seeded nowhere. Counts
// DISPLAY_CALL_WORK and one unit per eight pixels painted, as a flood fill does.
void fill_polygon_w(Display&, const double* xy, const int* sizes, int rings);

// Text window on the 30x80 grid of 8x16 cells, and writing a string at the text position
// in the text colour (code page 437 bytes).
void set_text_window(Display&, int row1, int col1, int row2, int col2);
void set_text_position(Display&, int row, int col);
void set_text_colour(Display&, int index);
void output_text(Display&, std::string_view text);
// The three at once: `text` at (row, column) in `colour`, as the status line readouts write.
void status_text(Display&, int row, int column, int colour, std::string_view text);

// Image blocks: 16-bit width, 16-bit height, then per row planes 0 to 3 of ceil(w/8) bytes.
// Corners relative to the viewport, in any order.
std::uint32_t image_size(int x1, int y1, int x2, int y2);
void save_image(const Display&, int x1, int y1, int x2, int y2, std::uint8_t* block);
// Puts a block with its top-left corner at (x, y); `size` bounds what is read of `block`.
void put_image(Display&, int x, int y, const std::uint8_t* block, std::size_t size, WriteMode);

// Direct plane access: the graphics controller's Read Map Select (3CE index 4, 3CF value)
// chooses the plane read; the sequencer's Map Mask (3C4 index 2, 3C5 value) the planes written.
void port_out(Display&, std::uint16_t port, std::uint8_t value);
std::uint8_t video_read(const Display&, std::uint32_t offset);
void video_write(Display&, std::uint32_t offset, std::uint8_t value);

// Colour index of an absolute screen pixel, for presenting and for tests.
int screen_pixel(const Display&, int x, int y);

// A fingerprint of the four planes (64-bit FNV-1a), so benchmarks and tests can tell whether
// a change to the drawing code altered a picture.
std::uint64_t picture_hash(const Display&);

}  // namespace zelk
