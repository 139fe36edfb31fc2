// The pop-up windows on the software display, driven by headless input scripts: what each
// window shows at its pixels, how it closes, what it leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "dxf/conversion.h"
#include "support/headless_options.h"
#include "images/resource.h"
#include "support/png_reader.h"
#include "core/program_exit.h"
#include "records/record_io.h"
#include "records/records.h"
#include "records/tables.h"
#include "render/layers.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "support/temp_dir.h"
#include "text/text.h"
#include "viewer/info_window.h"
#include "viewer/layer_window.h"
#include "viewer/pointer_shapes.h"
#include "viewer/popup.h"
#include "viewer/viewer.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

// Absolute corners of the viewport the windows draw in. A point drawn at relative (x, y) lands on
// the screen at (x + 1, y + 1), which is where the "+ 1" in many expected pixels below comes from.
const ScreenRect kDrawingArea{1, 1, 574, 430};
const std::string kFont = std::string(ZELK_FONT_DIR) + "/13x8.fon";

// A picture read back from a shot, as colour indexes of the display's palette.
struct Shot {
    // Row by row from the top left. A pixel whose colour is not in the palette stays at -1 and so
    // equals no expected colour.
    std::vector<int> index;
    // False when the file could not be read or has the wrong size. The index is then empty and
    // at() does no check, so a test asserts this before it reads a pixel.
    bool ok = false;
    int at(int x, int y) const { return index[std::size_t(y * SCREEN_WIDTH + x)]; }
};

// Turns a PNG's RGB values back into colour indexes, using the palette the display has at the time
// of the call, not at the time of the shot. Where two palette entries are equal, the lower index
// wins.
Shot read_shot(const std::string& path, const Display& d) {
    Shot s;
    zelk::test::RgbImage img;
    if (!zelk::test::read_png(path, img) || img.width != SCREEN_WIDTH || img.height != SCREEN_HEIGHT) return s;
    s.index.assign(std::size_t(SCREEN_WIDTH * SCREEN_HEIGHT), -1);
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
        for (int c = 0; c < 16; ++c) {
            const PaletteEntry& e = d.palette[std::size_t(c)];
            const std::uint8_t* p = &img.rgb[std::size_t(i) * 3];
            // The palette holds 6 bits for a colour part and the PNG 8, so the top two bits are
            // repeated at the bottom: 63 becomes 252 + 3 = 255, and 42 becomes 168 + 2 = 170.
            if (p[0] == ((e.r << 2) | (e.r >> 4)) && p[1] == ((e.g << 2) | (e.g >> 4)) &&
                p[2] == ((e.b << 2) | (e.b >> 4))) {
                s.index[std::size_t(i)] = c;
                break;
            }
        }
    s.ok = true;
    return s;
}

// Every pixel of the screen a colour of its position: stands for the drawing below a window.
void paint_pattern(Display& d) {
    // set_pixel counts from the viewport's corner, so the viewport has to be the whole screen for
    // the pattern to reach the panel and the status lines too.
    set_viewport(d, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // Tiles 5 wide and 7 high, their colours stepping by one to the right and downwards:
            // (130, 150) gives 26 + 21 = 47, colour 15. A background put back one pixel off shows
            // at the tile edges.
            set_colour(d, (x / 5 + y / 7) % 16);
            set_pixel(d, x, y);
        }
}

struct ExpectedText {
    // y is the line just below the characters: a font of 13 rows covers y - 13 to y - 1.
    int x, y;  // start point, relative to the drawing area
    std::string text;
    // depth is how many pixels the shadow reaches to the right and down; 0 stands for text without
    // one.
    int colour, shadow, depth;
    bool bold = false;
    int spacing = 0;
};

// One window's devices and text state, made fresh.
struct PopupRig {
    TempDir dir;
    Devices dev;
    TextState text;
    ResourceArchive archive;  // not open: OK and the page buttons are plain faces
    // The screen's planes at the end of open(), the reference for everything a window must leave
    // alone or put back.
    decltype(Display::planes) before;
    // Bytes a window may use to save what it covers. context() copies the value, so a test sets it
    // before it asks for the context.
    std::size_t save_memory = SCREEN_SAVE_MEMORY;

    std::string path(const std::string& name) const { return (dir.path / name).string(); }

    // "$" in the script stands for the scratch directory.
    void open(const std::string& script, bool pattern = true) {
        // Order matters here: graphics mode comes before the pattern, the pattern before the small
        // viewport, and the copy of the planes last, when nothing more is drawn before the window
        // opens.
        std::string s;
        for (char c : script) s += c == '$' ? dir.path.string() + "/" : std::string(1, c);
        std::string error;
        ASSERT_TRUE(open_devices_with(dev, test::headless_options(s), error)) << error;
        ASSERT_TRUE(enter_graphics_mode(dev.display));
        mouse_reset(dev.mouse);
        // As the command loop leaves things between its polls.
        mouse_x_limits(dev.mouse, 1, 638);
        mouse_y_limits(dev.mouse, 1, 430);
        mouse_show(dev.mouse);
        if (pattern) paint_pattern(dev.display);
        set_viewport(dev.display, kDrawingArea.x1, kDrawingArea.y1, kDrawingArea.x2, kDrawingArea.y2);
        before = dev.display.planes;
    }
    // The context works on the rig's own devices and text state, which is why a test can look at
    // the mouse, the script and the text colours in the rig once the window has closed.
    PopupContext context() {
        PopupContext c{dev, text, archive, kDrawingArea, kFont};
        c.save_memory = save_memory;
        return c;
    }
    Shot shot(const std::string& name) const { return read_shot(path(name), dev.display); }

    // The pixels of `t` as the text drawing puts them, on a face of `face`: every pixel of the
    // string's box must be the same in the shot.
    void expect_text(const Shot& s, const ExpectedText& t, int face) const {
        // The expected pixels come from the same drawing functions on a second display. So this
        // checks which text stands where and in which colours, not whether the glyphs themselves
        // are right.
        Display ref;
        ASSERT_TRUE(enter_graphics_mode(ref));
        // The face fills the reference before the viewport is narrowed, so the whole screen there
        // has the face colour.
        set_colour(ref, face);
        draw_rectangle(ref, true, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);
        set_viewport(ref, kDrawingArea.x1, kDrawingArea.y1, kDrawingArea.x2, kDrawingArea.y2);
        TextState ts;
        // The font is loaded again for the reference, because the window has released its own by
        // the time the shot is examined.
        load_font(ts.font, kFont);
        ts.text_colour = t.colour;
        ts.shadow_colour = t.shadow;
        if (t.bold)
            draw_string_bold(ref, ts, t.x, t.y, t.text, 0, t.spacing, t.depth);
        else
            draw_string(ref, ts, t.x, t.y, t.text, 0, t.spacing, t.depth);
        const int n = int(t.text.size());
        // The box grows by what bold and shadow add. The bold "OK" at (382, 308) with spacing 3
        // and depth 1 covers x 381 to 382 + 11 + 7 + 1 = 401 and y 295 to 309.
        const int left = t.x - (t.bold ? 1 : 0), right = t.x + (n - 1) * (ts.font.width + t.spacing) + ts.font.width - 1 + t.depth;
        const int top = t.y - ts.font.rows, bottom = t.y - 1 + (t.bold ? 1 : 0) + t.depth;
        int ink = 0, wrong = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const int ax = x + kDrawingArea.x1, ay = y + kDrawingArea.y1;
                const int want = screen_pixel(ref, ax, ay);
                // Ink is counted in the reference, not in the shot. Without this, a font that
                // failed to load would give an empty reference, and an empty window would match
                // it.
                if (want == t.colour) ++ink;
                // The counter goes up for wrong pixels alone, as the right side of && is not
                // reached for the others; three messages at most are printed for a text.
                if (s.at(ax, ay) != want && wrong++ < 3)
                    ADD_FAILURE() << "\"" << t.text << "\" at " << ax << "," << ay << ": " << s.at(ax, ay) << " not " << want;
            }
        EXPECT_GT(ink, n) << "\"" << t.text << "\" draws ink";
    }
    // The pixels of the shot outside the absolute rectangle are those from before the window.
    void expect_only_inside(const Shot& s, int x1, int y1, int x2, int y2) const {
        Display ref;
        // Reading pixels needs just the planes, so a fresh display that borrows the saved planes
        // can be read like the real one.
        ref.planes = before;
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                // The rectangle's corners are absolute and belong to it.
                if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
                if (s.at(x, y) != screen_pixel(ref, x, y) && wrong++ < 3)
                    ADD_FAILURE() << "drawn outside the window at " << x << "," << y;
            }
    }
    void expect_screen_as_before() const {
        Display now, then;
        now.planes = dev.display.planes;
        then.planes = before;
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (screen_pixel(now, x, y) != screen_pixel(then, x, y) && wrong++ < 3)
                    ADD_FAILURE() << "left behind at " << x << "," << y;
    }
    // Nothing of the window's input is left over for the command loop.
    void expect_nothing_pending() {
        EXPECT_TRUE(dev.keys.codes.empty()) << "a key is left for the command loop";
        EXPECT_EQ(dev.mouse.press_count[0], 0) << "a press is left for the command loop";
        // Events are taken from the script as the window polls for input, so a window that closed
        // too early leaves some unread.
        EXPECT_EQ(dev.script.next, dev.script.events.size()) << "the window closed before the script ended";
    }
};

// TEST_F makes a new rig for a test. Tests that loop over cases make a PopupRig of their own for
// each case instead, since a script and a saved screen serve one run.
struct PopupFixture : ::testing::Test, PopupRig {};

DrawingInfo sample_info() {
    // The four header texts are all different, so a window that showed one in another's place
    // would fail.
    DrawingInfo info;
    set_field(info.version, "R11+");
    set_field(info.created, "09:15:00  04-18-1990");
    set_field(info.updated, "17:02:33  12-24-1991");
    set_field(info.edit_time, "03:41:07");
    info.file_base_name = "HOUSE";
    info.file_extension = ".DXF";
    return info;
}

// ---- the information window ----

TEST_F(PopupFixture, InfoWindowShowsTitleLabelsAndOk) {
    open("shot $open.png nopointer\nkey x\n");
    PopupContext ctx = context();
    show_drawing_info(ctx, sample_info());
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    // The face, and the engraved line 10 pixels inside: dark left and top, light right and bottom.
    EXPECT_EQ(s.at(130, 150), 2);
    // The face covers x 126 to 426 and y 141 to 341 on the screen. The engraved line lies 10
    // inside it: x 136 and 416, y 151 and 331.
    EXPECT_EQ(s.at(136, 200), 8);
    EXPECT_EQ(s.at(200, 151), 8);
    EXPECT_EQ(s.at(416, 200), 7);
    EXPECT_EQ(s.at(200, 331), 7);
    // Titles are centred on x 275 by taking off half of 8 pixels for each character: 9 characters
    // start at 275 - 36 = 239.
    expect_text(s, {275 - 4 * 9, 170, "HOUSE.DXF", 15, 8, 1}, 2);
    expect_text(s, {145, 190, "Origin : AutoCAD R11+", 15, 0, 0}, 2);
    expect_text(s, {145, 210, "Created: 09:15:00  04-18-1990", 15, 0, 0}, 2);
    expect_text(s, {145, 230, "Edited : 17:02:33  12-24-1991", 15, 0, 0}, 2);
    expect_text(s, {145, 250, "Edit time: 03:41:07", 15, 0, 0}, 2);
    // OK: a blue face at (375, 290), 30 by 20, under a raised bevel of 2.
    EXPECT_EQ(s.at(378, 294), 1);
    // Both rows are the outermost bevel line. The face's edges are at relative y 290 and 310, the
    // bevel of 2 adds 289 and 311, and the drawing area's offset makes those 290 and 312 on the
    // screen.
    EXPECT_EQ(s.at(390, 290), 7);
    EXPECT_EQ(s.at(390, 312), 8);
    expect_text(s, {382, 308, "OK", 15, 7, 1, true, 3}, 1);
    expect_text(s, {160, 320, "Press any key to continue.", 12, 4, 1}, 2);
    // This is the block the window saves, somewhat wider than its face: its columns start and end
    // on multiples of 8 pixels, 120 and 432.
    expect_only_inside(s, 120, 140, 431, 341);

    expect_screen_as_before();
    expect_nothing_pending();
    // The text colours stay as the window's last line set them. A window opened afterwards shows
    // its title with this shadow colour instead of 8.
    EXPECT_EQ(text.text_colour, 12);
    EXPECT_EQ(text.shadow_colour, 4);
    EXPECT_EQ(text.font.glyph_count, 0) << "the font is released";
}

TEST_F(PopupFixture, InfoWindowWithoutHeaderShowsTheBareLabels) {
    open("shot $open.png nopointer\nkey enter\n");
    DrawingInfo info;
    info.file_base_name = "PLAN";
    info.file_extension = ".dxf";
    PopupContext ctx = context();
    show_drawing_info(ctx, info);
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    expect_text(s, {275 - 4 * 8, 170, "PLAN.dxf", 15, 8, 1}, 2);
    expect_text(s, {145, 190, "Origin : AutoCAD ", 15, 0, 0}, 2);
    expect_text(s, {145, 250, "Edit time: ", 15, 0, 0}, 2);
    // The label has 11 characters, so the next cell would start at 145 + 88 = 233, or 234 on the
    // screen; the pixel tested is 3 further in and has to be bare face.
    EXPECT_EQ(s.at(145 + 11 * 8 + 1 + 3, 250 - 5), 2) << "nothing after the label";
}

TEST_F(PopupFixture, ALongFileNameIsCutInsideTheFrame) {
    open("shot $open.png nopointer\nkey x\n");
    DrawingInfo info = sample_info();
    info.file_base_name = std::string(60, 'N');
    PopupContext ctx = context();
    show_drawing_info(ctx, info);
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    // 34 characters fit between the engraved lines with a margin: 31 of the name and "...".
    expect_text(s, {275 - 4 * 34, 170, std::string(31, 'N') + "...", 15, 8, 1}, 2);
    expect_only_inside(s, 120, 140, 431, 341);
    expect_screen_as_before();
}

TEST_F(PopupFixture, TheWindowClosesOnAKeyOrInsideOkOnly) {
    struct Case {
        const char* what;
        std::string script;  // after the window opened
        // Where this is true, the script takes a shot after the click and then closes the window
        // with a key; where it is false, the first event has to close it.
        bool open_after_first;  // still open after the first event
    };
    // Clicks are compared with the button's own coordinates, without the offset of 1 that drawing
    // adds. OK spans (375, 290) to (405, 310) and its edges do not count, so x 376 to 404 and y
    // 291 to 309 close the window.
    const Case cases[] = {
        {"a letter", "key x\n", false},
        {"a function key", "key F5\n", false},
        {"a cursor key", "key up\n", false},
        {"a click inside OK", "click left 390 300\n", false},
        {"a click one pixel inside OK's corner", "click left 376 291\n", false},
        {"a click on OK's left edge", "click left 375 300\nwait 3\nshot $still.png nopointer\nkey x\n", true},
        {"a click on OK's bottom edge", "click left 390 310\nwait 3\nshot $still.png nopointer\nkey x\n", true},
        {"a click elsewhere in the window", "click left 200 200\nwait 3\nshot $still.png nopointer\nkey x\n", true},
        {"a right click inside OK", "click right 390 300\nwait 3\nshot $still.png nopointer\nkey x\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopupRig f;
        f.open(c.script);
        PopupContext ctx = f.context();
        show_drawing_info(ctx, sample_info());
        if (c.open_after_first) {
            const Shot s = f.shot("still.png");
            ASSERT_TRUE(s.ok);
            EXPECT_EQ(s.at(130, 150), 2) << "the window is still open";
        }
        f.expect_screen_as_before();
        f.expect_nothing_pending();
        EXPECT_EQ(f.dev.mouse.y_min, 1);
        // The window narrows the pointer's range while it is open and has to widen it again.
        EXPECT_EQ(f.dev.mouse.y_max, 430) << "the command loop's range, so the bottom rows stay reachable";
    }
}

TEST_F(PopupFixture, ThePointerIsCentredAndKeptInsideTheWindow) {
    struct Case { const char* script; int x, y; };
    // The range inside the window is x 125 to 425 and y 140 to 340, and the start is its middle:
    // (125 + 425) / 2 = 275 and (140 + 340) / 2 = 240. A move beyond the range stops at its edge.
    const Case cases[] = {
        {"key x\n", 275, 240},
        {"move 0 0\nkey x\n", 125, 140},
        {"move 639 479\nkey x\n", 425, 340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        PopupRig f;
        f.open(c.script);
        PopupContext ctx = f.context();
        show_drawing_info(ctx, sample_info());
        EXPECT_EQ(f.dev.mouse.x, c.x);
        EXPECT_EQ(f.dev.mouse.y, c.y);
        EXPECT_EQ(f.dev.mouse.visibility, 0) << "shown again afterwards";
    }
}

TEST_F(PopupFixture, WithoutMemoryForTheSaveNoWindowIsShown) {
    struct Case { std::size_t memory; bool shown; };
    // The saved block is 312 pixels by 202 rows. At four bits a pixel that is 31512 bytes, and
    // four more are needed with it: 31516 is just enough, 31515 is one short.
    const Case cases[] = {{31515, false}, {31516, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        PopupRig f;
        f.save_memory = c.memory;
        f.open("shot $open.png nopointer\nkey x\n");
        PopupContext ctx = f.context();
        show_drawing_info(ctx, sample_info());
        EXPECT_EQ(std::filesystem::exists(f.path("open.png")), c.shown);
        // A window that cannot save the screen returns at once, without taking an event from the
        // script.
        EXPECT_EQ(f.dev.script.next, c.shown ? f.dev.script.events.size() : 0u) << "no key was waited for";
        f.expect_screen_as_before();
    }
    PopupRig f;
    // The layer window's block is 408 by 242 pixels, 49368 bytes, and with the same four added
    // 49372. This is one byte less, and the result is 0, as for a window in which nothing was
    // switched.
    f.save_memory = 49371;
    f.open("key x\n");
    LayerTable layers;
    PopupContext ctx = f.context();
    EXPECT_EQ(layer_control(ctx, layers), 0);
    EXPECT_EQ(f.dev.script.next, 0u);
}

// ---- the layer control window ----

struct Row { const char* name; int colour; const char* linetype; int visible; };

// The order of the rows is the order of the table, so row n becomes entry n. The table gets copies
// of the names; a Row itself merely points at a text that must outlive it.
LayerTable make_layers(const std::vector<Row>& rows) {
    LayerTable t;
    for (const Row& r : rows) {
        LayerEntry e;
        set_field(e.name, r.name);
        e.colour = std::int16_t(r.colour);
        set_field(e.linetype, r.linetype);
        e.visible = std::int16_t(r.visible);
        add_layer(t, e);
    }
    return t;
}

// A row of the shot: mark filled or hollow, name, sample line in the line type's dashes.
void expect_row(const PopupRig& f, const Shot& s, int n, const Row& r, int shadow) {
    SCOPED_TRACE(r.name);
    // n is the row on the page, not the layer's number. The baselines are 17 pixels apart from 150
    // on, and a mark's centre is 8 above its baseline: relative (125, 142) for row 0, (126, 143)
    // on the screen.
    const int y = layer_row_y(n);
    const int cx = 125 + 1, cy = y - 8 + 1;  // drawn relative to the drawing area
    EXPECT_EQ(s.at(cx - 6, cy), 8) << "outer circle";
    EXPECT_EQ(s.at(cx - 3, cy), 8) << "inner circle";
    EXPECT_EQ(s.at(cx - 5, cy), 3) << "between the circles";
    EXPECT_EQ(s.at(cx, cy), r.visible ? 8 : 3) << (r.visible ? "filled" : "hollow");
    f.expect_text(s, {140, y, r.name, r.colour, shadow, 1}, 3);
    // The mask's highest bit is the line's first pixel and the pattern repeats after 16, so pixels
    // 0 and 16 both follow bit 15. The line has 75 pixels, from x 397 to 471 on the screen.
    const std::uint16_t mask = linetype_mask(r.linetype);
    for (int i = 0; i <= 470 - 396; ++i) {
        const bool on = (mask >> (15 - i % 16)) & 1;
        EXPECT_EQ(s.at(396 + 1 + i, y - 6 + 1), on ? r.colour : 3) << "sample line pixel " << i;
    }
}

// The middle layer is hidden and its neighbours are not, so both kinds of mark are seen and a list
// off by one row is noticed.
const std::vector<Row> kThreeLayers = {
    {"WALLS", 12, "DASHED", 1}, {"DOORS", 10, "CONTINUOUS", 0}, {"GRID", 9, "DOT", 1}};

TEST_F(PopupFixture, LayerWindowListsEveryLayer) {
    open("shot $open.png nopointer\nkey F5\n");
    LayerTable layers = make_layers(kThreeLayers);
    PopupContext ctx = context();
    EXPECT_EQ(layer_control(ctx, layers), 0);
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.at(105, 105), 3);
    expect_text(s, {248, 130, "LAYER CONTROL", 15, 8, 1}, 3);
    for (int n = 0; n < 3; ++n) expect_row(*this, s, n, kThreeLayers[std::size_t(n)], 8);
    // Row 3 would have its mark's centre here, at y 201 - 7 = 194.
    EXPECT_EQ(s.at(126, layer_row_y(3) - 7), 3) << "no fourth row";
    EXPECT_EQ(s.at(453, 304), 1) << "OK at (450, 300)";
    expect_text(s, {457, 318, "OK", 15, 7, 1, true, 3}, 1);
    expect_text(s, {135, 320, "Press any key to continue.", 12, 4, 1}, 3);
    // With more than ten layers the "next page" button covers this pixel with its blue face.
    EXPECT_EQ(s.at(470, 122), 3) << "one page: no page buttons";
    expect_only_inside(s, 96, 100, 503, 341);
    expect_screen_as_before();
    expect_nothing_pending();
    for (int n = 0; n < 3; ++n) EXPECT_EQ(layers.entries[std::size_t(n)].visible, kThreeLayers[std::size_t(n)].visible);
}

TEST_F(PopupFixture, AClickInsideAMarkSwitchesItsLayer) {
    // Mark centres in absolute pixels: (125, 142), (125, 159), (125, 176).
    struct Case {
        const char* what;
        std::string clicks;
        int visible[3];
        // What layer_control returns: 1 as soon as a mark was clicked, even if a second click put
        // the layer back, and 0 otherwise.
        int result;
    };
    // The outer circle has radius 6 and does not count itself: x 120, 5 from the centre, switches
    // the layer, while x 119 and y 148, both 6 away, do not.
    const Case cases[] = {
        {"once on the first mark", "click left 125 142\n", {0, 0, 1}, 1},
        {"twice on the first mark", "click left 125 142\nclick left 125 142\n", {1, 0, 1}, 1},
        {"inside the mark's left column", "click left 120 142\n", {0, 0, 1}, 1},
        {"on the mark's outermost column", "click left 119 142\n", {1, 0, 1}, 0},
        {"on the mark's outermost row", "click left 125 148\n", {1, 0, 1}, 0},
        {"on the second mark, a hidden layer", "click left 125 159\n", {1, 1, 1}, 1},
        {"on a name", "click left 160 145\n", {1, 0, 1}, 0},
        {"on a sample line", "click left 420 144\n", {1, 0, 1}, 0},
        {"between the rows' marks", "click left 125 150\n", {1, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PopupRig f;
        f.open(c.clicks + "wait 2\nshot $after.png nopointer\nkey x\n");
        LayerTable layers = make_layers(kThreeLayers);
        layers.entries[1].frozen = 1;  // the hidden DOORS frozen in the drawing
        PopupContext ctx = f.context();
        EXPECT_EQ(layer_control(ctx, layers), c.result);
        // The frozen flag is cleared when the hidden layer is switched on; a click elsewhere, or
        // on another layer's mark, leaves it at 1.
        EXPECT_EQ(layers.entries[1].frozen, c.visible[1] ? 0 : 1) << "switched on, a frozen layer is thawed";
        const Shot s = f.shot("after.png");
        ASSERT_TRUE(s.ok);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(layers.entries[std::size_t(n)].visible, c.visible[n]) << "layer " << n;
            // The expected row is the original one with the new visibility, so the mark has to
            // change on the screen while the window is still open, not just in the table.
            Row r = kThreeLayers[std::size_t(n)];
            r.visible = c.visible[n];
            expect_row(f, s, n, r, 8);
        }
        f.expect_screen_as_before();
        f.expect_nothing_pending();
    }
}

TEST_F(PopupFixture, ADrawingWithoutLayersShowsAnEmptyList) {
    // The first click falls where the first mark would be and has to do nothing. The second is at
    // the place of the information window's OK, which means nothing in this window; the key closes
    // it.
    open("click left 125 142\nwait 2\nshot $open.png nopointer\nclick left 390 310\nkey x\n");
    LayerTable layers;
    PopupContext ctx = context();
    EXPECT_EQ(layer_control(ctx, layers), 0);
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    for (int y = 134; y <= 297; ++y)
        for (int x = 112; x <= 490; ++x) ASSERT_EQ(s.at(x, y), 3) << x << "," << y;
    expect_screen_as_before();
}

TEST_F(PopupFixture, FifteenLayersArePagedTenAtATime) {
    std::vector<Row> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i) names.push_back("LAYER" + std::to_string(i));
    const char* types[] = {"CONTINUOUS", "DASHED", "DASHDOT", "DOT"};
    // The rows keep pointers into the names, so all names are added before the first pointer is
    // taken: a growing vector moves its strings, and the pointers would be left dangling.
    for (int i = 0; i < 15; ++i) rows.push_back({names[std::size_t(i)].c_str(), 9 + i % 7, types[i % 4], i % 3 ? 1 : 0});
    // Next page (468, 122), then the first mark there, then back.
    open("shot $page1.png nopointer\n"
         "click left 468 122\nwait 2\nshot $page2.png nopointer\n"
         "click left 125 142\nwait 2\nshot $switched.png nopointer\n"
         "click left 446 122\nwait 2\nshot $back.png nopointer\n"
         "key x\n");
    LayerTable layers = make_layers(rows);
    PopupContext ctx = context();
    EXPECT_EQ(layer_control(ctx, layers), 1);

    const Shot p1 = shot("page1.png"), p2 = shot("page2.png"), sw = shot("switched.png"), back = shot("back.png");
    ASSERT_TRUE(p1.ok && p2.ok && sw.ok && back.ok);
    for (int n = 0; n < 10; ++n) expect_row(*this, p1, n, rows[std::size_t(n)], 8);
    // The page number is set so that it ends at 434, left of the page buttons: 3 characters take
    // 24 pixels and start at 410.
    expect_text(p1, {434 - 24, 129, "1/2", 15, 8, 1}, 3);
    // The page buttons: blue faces with white arrow heads, "previous" pointing left.
    struct Arrow { int tip_x, base_x; };
    for (const Arrow a : {Arrow{446 - 2, 446 + 2}, Arrow{468 + 2, 468 - 2}}) {
        // The head widens from a single pixel at the tip to 4 above and below the centre at its
        // base. So 2 above the tip is still the button's blue, and 4 above the base is white.
        EXPECT_EQ(p1.at(a.tip_x + 1, 122 + 1), 15) << "tip";
        EXPECT_EQ(p1.at(a.tip_x + 1, 122 + 1 - 2), 1) << "beside the tip";
        EXPECT_EQ(p1.at(a.base_x + 1, 122 + 1 - 4), 15) << "the base's end";
    }
    // Page 2 starts with layer 10 in row 0, and its five layers fill rows 0 to 4.
    for (int n = 0; n < 5; ++n) expect_row(*this, p2, n, rows[std::size_t(10 + n)], 8);
    expect_text(p2, {434 - 24, 129, "2/2", 15, 8, 1}, 3);
    // The block stops at x 446 and y 306 because OK's bevel starts at relative x 448 and the line
    // of text at relative y 307.
    for (int y = layer_row_y(5) - 14; y <= 306; ++y)
        for (int x = 112; x <= 446; ++x) ASSERT_EQ(p2.at(x, y), 3) << "rows 5 to 9 are empty on page 2: " << x << "," << y;
    // The clicked row 0 on page 2 is layer 10. It starts out visible, as 10 % 3 is 1, and so has
    // to show a hollow mark afterwards.
    Row switched = rows[10];
    switched.visible = 1 - switched.visible;
    expect_row(*this, sw, 0, switched, 8);
    EXPECT_EQ(layers.entries[10].visible, switched.visible);
    EXPECT_EQ(layers.entries[0].visible, rows[0].visible) << "the mark of page 2 switched layer 10, not layer 0";
    for (int n = 0; n < 10; ++n) expect_row(*this, back, n, rows[std::size_t(n)], 8);

    for (const Shot* s : {&p1, &p2, &sw, &back}) {
        expect_only_inside(*s, 96, 100, 503, 341);
        // OK (its bevel from 448, 298 relative) and the line below it are the same on every page.
        for (int y = 299; y <= 323; ++y)
            for (int x = 449; x <= 483; ++x) ASSERT_EQ(s->at(x, y), p1.at(x, y)) << x << "," << y;
        for (int y = 307; y <= 321; ++y)
            for (int x = 120; x <= 480; ++x) ASSERT_EQ(s->at(x, y), p1.at(x, y)) << x << "," << y;
    }
    EXPECT_EQ(p1.at(453, 304), 1);
    expect_screen_as_before();
    expect_nothing_pending();
}

TEST_F(PopupFixture, ThePointerIsAHandOverOkAndThePageButtons) {
    struct Case { int layers; int x, y; bool hand; };
    const Case cases[] = {
        {3, 465, 310, true},    // OK
        {3, 450, 310, false},   // OK's edge
        {15, 468, 122, true},   // next page
        {15, 446, 122, true},   // previous page
        {3, 468, 122, false},   // one page: no page buttons there
        {15, 300, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layers) + " layers at " + std::to_string(c.x) + "," + std::to_string(c.y));
        PopupRig f;
        // The wait lets the window see the pointer at its new place before the key closes it.
        f.open("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 2\nkey x\n");
        std::vector<std::string> names;
        std::vector<Row> rows;
        for (int i = 0; i < c.layers; ++i) names.push_back("L" + std::to_string(i));
        // As above, the names are complete before their pointers are taken.
        for (int i = 0; i < c.layers; ++i) rows.push_back({names[std::size_t(i)].c_str(), 15, "CONTINUOUS", 1});
        LayerTable layers = make_layers(rows);
        PopupContext ctx = f.context();
        layer_control(ctx, layers);
        const PointerShape& want = c.hand ? POINTER_HAND : POINTER_ARROW;
        // The shape is read after the window has closed, so it is the last one set inside it; the
        // window does not put the arrow back.
        EXPECT_EQ(std::memcmp(f.dev.mouse.shape.cursor_mask, want.cursor_mask, sizeof want.cursor_mask), 0);
    }
}

TEST_F(PopupFixture, ANameWiderThanTheRowIsCutAtTheSampleLine) {
    // A font twice as wide as the shipped one: 32 characters would run to x 523.
    const std::string font = dir.write("wide.fon", "13 16\nW ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff\n");
    open("shot $open.png nopointer\nkey x\n");
    const std::string name(32, 'W');
    LayerTable layers = make_layers({{name.c_str(), 14, "CONTINUOUS", 1}});
    PopupContext ctx = context();
    // The context names the font file, so this one window is drawn with the wide font while the
    // rest of the rig stays the same.
    ctx.font_file = font;
    layer_control(ctx, layers);
    const Shot s = shot("open.png");
    ASSERT_TRUE(s.ok);
    const int y = layer_row_y(0) + 1;
    // The name starts at relative x 140, and 16 characters of 16 pixels end just before 396, where
    // the sample line starts. This is the last column of the sixteenth W, a solid block.
    EXPECT_EQ(s.at(140 + 1 + 16 * 16 - 1, y - 2), 14) << "16 characters fit";
    // The row at y - 6 is left out because the sample line itself runs there in the layer's
    // colour. Other pixels are compared with that colour alone, as the last character's shadow may
    // reach one column into this block.
    for (int x = 397; x < 503; ++x)
        for (int yy = y - 13; yy < y; ++yy)
            if (yy != y - 6) {
                EXPECT_NE(s.at(x, yy), 14) << "name past the sample line at " << x << "," << yy;
            }
    expect_only_inside(s, 96, 100, 503, 341);
}

// Character cells of 8 pixels from absolute (x, baseline y): how many hold ink of `colour`,
// and whether any ink of another colour than `colour` and `shadow` stands in them.
struct Cells { int inked = 0; bool other_colour = false; };
Cells cells(const Shot& s, int x, int y, int count, int colour, int shadow, int face) {
    Cells c;
    for (int i = 0; i < count; ++i) {
        bool ink = false;
        // The cell is the 13 rows above the baseline. A neighbour's shadow may fall into it, but
        // the shadow's colour is not counted as ink.
        for (int yy = y - 13; yy < y; ++yy)
            for (int xx = x + 8 * i; xx < x + 8 * i + 8; ++xx) {
                const int p = s.at(xx, yy);
                ink |= p == colour;
                if (p != colour && p != shadow && p != face) c.other_colour = true;
            }
        c.inked += ink;
    }
    return c;
}

TEST_F(PopupFixture, ApostrophesInNamesAreCharactersNotMarks) {
    // One script feeds both windows: the first key closes the layer window, and the information
    // window opened next takes the rest.
    open("shot $layers.png nopointer\nkey x\nwait 1\nshot $info.png nopointer\nkey x\n");
    LayerTable layers = make_layers({{"A'+B", 12, "CONTINUOUS", 1}, {"O'SULLIVAN's", 10, "CONTINUOUS", 1}});
    PopupContext ctx = context();
    layer_control(ctx, layers);
    DrawingInfo info = sample_info();
    info.file_base_name = "JOHN'S";
    show_drawing_info(ctx, info);
    const Shot l = shot("layers.png"), i = shot("info.png");
    ASSERT_TRUE(l.ok && i.ok);
    const Cells a = cells(l, 141, layer_row_y(0) + 1, 4, 12, 8, 3);
    // Four inked cells show that no character was swallowed and that the later ones did not move
    // to the left.
    EXPECT_EQ(a.inked, 4) << "A, the apostrophe, + and B each drawn";
    EXPECT_FALSE(a.other_colour) << "'+ did not change the name's colour";
    EXPECT_EQ(cells(l, 141, layer_row_y(1) + 1, 12, 10, 8, 3).inked, 12);
    // "JOHN'S.DXF": the S after the apostrophe is drawn, with the title's red shadow.
    const Cells t = cells(i, 275 - 4 * 10 + 1, 171, 10, 15, 4, 2);
    EXPECT_EQ(t.inked, 10);
    EXPECT_FALSE(t.other_colour);
    EXPECT_EQ(text.text_colour, 12);
}

// ---- in the viewer, on the sample drawing ----

// The viewer over samples/house.dxf, converted in a scratch directory, fed by a script. The
// tests run in the build directory, where the archive and the fonts are.
struct SampleViewer {
    PopupRig rig;
    DrawingTables tables;
    DrawingInfo info;
    DisplayFlags flags;
    ViewState view;
    std::FILE* rdx = nullptr;
    // Stays null when one of the files could not be opened, so the tests assert it before they run
    // the viewer.
    std::unique_ptr<Viewer> viewer;

    explicit SampleViewer(const std::string& script) {
        // No pattern is painted, as the viewer draws the whole picture itself.
        rig.open(script, false);
        open_resource_archive(rig.archive, "zelk.res");
        std::FILE* dxf = std::fopen(ZELK_SAMPLE_DXF, "rb");
        EXPECT_NE(dxf, nullptr);
        rdx = std::fopen(rig.path("out.rdx").c_str(), "w+b");
        EXPECT_NE(rdx, nullptr);
        // gtest's ASSERT macros cannot be used in a constructor, so a failed open is reported by
        // EXPECT and the constructor leaves early.
        if (!dxf || !rdx) return;
        {
            // The inner block ends the reader and the record writer before the drawing file is
            // closed and the records are read back.
            DxfInput input(dxf);
            DxfReader reader(input, tables, info, flags);
            std::FILE* console = std::tmpfile();
            reader.console = console;
            // The converter's block directory and the viewer's, set at the end, have to be the
            // same, or the viewer would look for the blocks where none were written.
            reader.block_directory = rig.dir.path.string() + "/";
            RecordWriter out(rdx);
            convert_dxf(reader, out);
            // Records still held by the writer have to reach the file before it is read from the
            // start.
            out.flush();
            std::fclose(console);
        }
        std::fclose(dxf);
        info.file_base_name = "house";
        info.file_extension = ".dxf";
        // The viewer reads from the same stream the converter wrote to. C requires a repositioning
        // between writing and reading, and the records start at the beginning.
        std::rewind(rdx);
        viewer = std::make_unique<Viewer>(rig.dev, rig.text, rig.archive, tables, info, flags, view, rdx);
        viewer->pass.block_directory = rig.dir.path.string() + "/";
    }
    ~SampleViewer() {
        // The viewer goes first because it uses the archive, the font and the record file released
        // below. Left to the member destructors, it would be destroyed after them.
        viewer.reset();
        close_resource_archive(rig.archive);
        release_font(rig.text.font);
        if (rdx) std::fclose(rdx);
    }
    Shot shot(const std::string& name) const { return rig.shot(name); }

    // The shot against the golden picture beside this test; ZELK_UPDATE_GOLDEN=1 writes it.
    void expect_golden(const std::string& shot_name, const std::string& golden) const {
        const std::string golden_path = std::string(ZELK_GOLDEN_DIR) + "/" + golden;
        // In update mode the copy is made before the comparison, which then compares the shot with
        // itself and passes.
        if (const char* u = std::getenv("ZELK_UPDATE_GOLDEN"); u && std::string(u) == "1")
            std::filesystem::copy_file(rig.path(shot_name), golden_path, std::filesystem::copy_options::overwrite_existing);
        zelk::test::RgbImage a, b;
        ASSERT_TRUE(zelk::test::read_png(rig.path(shot_name), a));
        ASSERT_TRUE(zelk::test::read_png(golden_path, b)) << golden_path;
        // Equal sizes are checked first, as the loop uses the shot's index for both pictures.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        for (std::size_t i = 0; i < a.rgb.size(); i += 3)
            if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
                FAIL() << golden << " differs first at " << (i / 3) % std::size_t(a.width) << ","
                       << (i / 3) / std::size_t(a.width);
    }
};

int count_colour(const Shot& s, int colour) {
    int n = 0;
    // Just the drawing area is counted, so a panel button of the same colour does not add to the
    // sum.
    for (int y = 1; y <= 430; ++y)
        for (int x = 1; x <= 574; ++x) n += s.at(x, y) == colour;
    return n;
}

// The drawing area, its frame and the panel; the status lines below the drawing show where
// the pointer was and are left out.
void expect_same_picture(const Shot& a, const Shot& b, const char* what) {
    ASSERT_TRUE(a.ok && b.ok);
    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (!(y > 431 && x < 576) && a.at(x, y) != b.at(x, y) && wrong++ < 3)
                ADD_FAILURE() << what << " at " << x << "," << y;
}

TEST(PopupInViewer, InformationWindowOnTheSample) {
    // Opened by the key and by the button, closed by a key, a function key and a click on OK.
    SampleViewer s("wait 2\nshot $before.png nopointer\n"
                   "key i\nwait 2\nshot $info.png nopointer\nkey x\nwait 2\nshot $after_key.png nopointer\n"
                   "click left 608 185\nwait 2\nshot $button.png nopointer\nkey F10\nwait 2\n"
                   "shot $after_function_key.png nopointer\n"
                   "key I\nwait 2\nclick left 390 300\nwait 2\nshot $after_ok.png nopointer\nkey Q\n");
    ASSERT_TRUE(s.viewer);
    // The script has Q as its last event. Had x or F10 been left over from a closed window, the
    // viewer would have taken it as a command before that.
    EXPECT_EQ(run_viewer(*s.viewer), 'Q') << "the keys that closed the windows ran no command";
    s.expect_golden("info.png", "info_window.png");
    const Shot before = s.shot("before.png"), info = s.shot("info.png"), button = s.shot("button.png");
    ASSERT_TRUE(info.ok && button.ok);
    // The same window, but for the title's shadow: the first window leaves the shadow colour
    // at red, and later titles take it.
    int red_shadow = 0;
    for (int y = 141; y <= 341; ++y)
        for (int x = 126; x <= 426; ++x) {
            // The title's rows are 158 to 170 on the screen, and its shadow reaches one further.
            // Pixels that go from 8 to 4 in this band are the shadow and are counted; all others
            // have to be equal.
            if (y >= 158 && y <= 172 && info.at(x, y) == 8 && button.at(x, y) == 4) {
                ++red_shadow;
                continue;
            }
            ASSERT_EQ(button.at(x, y), info.at(x, y)) << "the button opens the same window: " << x << "," << y;
        }
    // Makes sure that the exception above was used at all, so the two titles really differ in
    // their shadow.
    EXPECT_GT(red_shadow, 10);
    expect_same_picture(s.shot("after_key.png"), before, "left behind by the window closed with a key");
    expect_same_picture(s.shot("after_function_key.png"), before, "left behind by the window closed with F10");
    expect_same_picture(s.shot("after_ok.png"), before, "left behind by the window closed with OK");
    // The click pressed the panel's button down; after the window it has to be raised again.
    EXPECT_EQ(s.viewer->buttons.info_button.state, 0);
}

TEST(PopupInViewer, ALayerSwitchedOffLeavesTheNextPictureAndComesBack) {
    // Row 2 of the sample's layers is DOORS, green (10); no other layer shown is green.
    SampleViewer s("wait 2\nshot $before.png nopointer\n"
                   "key F5\nwait 2\nshot $layers.png nopointer\n"
                   "click left 125 176\nwait 2\nclick left 460 310\nwait 2\nshot $off.png nopointer\n"
                   "key F5\nwait 2\nclick left 125 176\nwait 2\nkey F5\nwait 2\nshot $on.png nopointer\n"
                   "key F5\nwait 2\nkey up\nwait 2\nshot $unchanged.png nopointer\nkey q\n");
    ASSERT_TRUE(s.viewer);
    // Entry 2 is read next, so the table must have at least three.
    ASSERT_GE(s.tables.layers.layer_count, 3);
    ASSERT_EQ(field_string(s.tables.layers.entries[2].name), "DOORS");
    EXPECT_EQ(run_viewer(*s.viewer), 'q');
    s.expect_golden("layers.png", "layer_window.png");
    const Shot before = s.shot("before.png"), off = s.shot("off.png"), on = s.shot("on.png");
    ASSERT_TRUE(before.ok && off.ok && on.ok);
    // Without green in the first picture, the zero expected in the next one would prove nothing.
    EXPECT_GT(count_colour(before, 10), 50) << "the doors are drawn";
    EXPECT_EQ(count_colour(off, 10), 0) << "the doors' layer is off in the next picture";
    // The layer was switched twice, in two separate windows, and so is on again in the table the
    // viewer shares with this test.
    EXPECT_EQ(s.tables.layers.entries[2].visible, 1);
    expect_same_picture(on, before, "the doors back");
    expect_same_picture(s.shot("unchanged.png"), before, "after a window that changed nothing");
}

TEST(PopupInViewer, LayerControlRedrawsOnlyWhenAMarkWasClicked) {
    struct Case { const char* clicks; bool redrawn; };
    // Two clicks on the same mark leave the layer as it was, yet the picture is drawn again: what
    // counts is that a mark was clicked, not whether the table differs in the end.
    const Case cases[] = {{"", false}, {"click left 125 142\nwait 1\nclick left 125 142\nwait 1\n", true},
                          {"click left 300 200\nwait 1\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        SampleViewer s(std::string("wait 5\nkey F5\nwait 1\n") + c.clicks + "key x\nwait 1\n");
        ASSERT_TRUE(s.viewer);
        Viewer& v = *s.viewer;
        // The first picture has to be drawn before the test pixel is set, or it would be painted
        // over in any case.
        enter_viewer(v);
        // A mark no pass draws, in a corner of the drawing area the window does not cover.
        Display& d = s.rig.dev.display;
        set_colour(d, 13);
        // Relative to the drawing area, so this is (5, 5) on the screen, well away from the block
        // the window saves, which starts at (96, 100).
        set_pixel(d, 4, 4);
        // A poll that finds no key leaves the command at 0. The limit of 20 polls keeps the test
        // from running on if F5 never arrives.
        for (int i = 0; i < 20 && v.command == 0; ++i) ASSERT_TRUE(poll_viewer(v));
        // F5's code, with the key's scan code 3F in the high byte. The x that closed the window
        // has not replaced it.
        EXPECT_EQ(v.command, 0x3F00);
        // The pixel survives if the window just put back what it had covered, and is gone once the
        // whole picture was drawn again.
        EXPECT_EQ(screen_pixel(d, 5, 5) != 13, c.redrawn);
    }
}

}  // namespace
}  // namespace zelk
