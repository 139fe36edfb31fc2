/*
 * Builds, draws, hit-tests and presses buttons held as plain records, and draws the engraved frame
 * used behind windows. A button's look is a face plus a bevel whose two colours swap between
 * raised and sunken, so a press redraws the bevel without the face. No button state is kept here:
 * press_button works on a copy and hands back the new state for the caller to store. What is
 * shared is the display's colour, line style, write mode and viewport, which is why the order of
 * the setting calls matters.
 */
#include "viewer/panel.h"

#include <algorithm>
#include <cstring>

#include "devices/display.h"
#include "images/resource.h"

namespace zelk {
namespace {

void line(Display& d, int x1, int y1, int x2, int y2) {
    move_to(d, x1, y1);
    line_to(d, x2, y2);
}

// The bevel lies outside the face, n lines deep: `top_left` above and left of it,
// `bottom_right` below and right.
void draw_bevel(Display& d, const PanelButton& b, int top_left, int bottom_right) {
    const int n = bevel_width(b);
    for (int i = 0; i < n; ++i) {
        set_colour(d, top_left);
        line(d, b.x - i, b.y - i, b.x + b.width + i, b.y - i);
        set_colour(d, bottom_right);
        line(d, b.x - i, b.y + b.height + i, b.x + b.width + i, b.y + b.height + i);
    }
    // The columns come after the rows and run their full height, so they settle the corners:
    // bottom left takes the top_left colour, top right the bottom_right one.
    for (int i = 0; i < n; ++i) {
        set_colour(d, top_left);
        line(d, b.x - i, b.y - i, b.x - i, b.y + b.height + i);
        set_colour(d, bottom_right);
        line(d, b.x + b.width + i, b.y - i, b.x + b.width + i, b.y + b.height + i);
    }
}

}  // namespace

PanelButton make_button(int colour, int x, int y, int height, int width, const char* image_name) {
    PanelButton b;
    b.colour = std::int16_t(colour);
    b.x = std::int16_t(x);
    b.y = std::int16_t(y);
    b.height = std::int16_t(height);
    b.width = std::int16_t(width);
    b.state = 0;
    if (image_name) {
        // One byte is held back for the terminator, so a longer name is cut; a null name leaves
        // the field empty, which means a plain face.
        const std::size_t n = std::min(std::strlen(image_name), std::size_t(BUTTON_IMAGE_NAME_SIZE - 1));
        std::memcpy(b.image_name, image_name, n);
        b.image_name[n] = '\0';
    }
    return b;
}

// Integer division, with 1 as the least width. A button 20 high and 30 wide gives max(20 / 15 + 1,
// 30 / 20 + 1) = 2.
int bevel_width(const PanelButton& b) { return std::max(b.height / 15 + 1, b.width / 20 + 1); }

void draw_panel_button(Display& d, ResourceArchive& archive, const PanelButton& b) {
    const int remembered = get_colour(d);
    set_colour(d, b.colour);
    if (b.image_name[0] == '\0') {
        draw_rectangle(d, true, b.x, b.y, b.x + b.width, b.y + b.height);
    } else {
        // The picture's own size decides what it covers.
        const std::vector<std::uint8_t> image = load_resource(archive, b.image_name);
        put_image(d, b.x, b.y, image.data(), image.size(), WriteMode::Replace);
    }
    // Drawn after the face, because the bevel's innermost ring lies on the face's own edge pixels.
    draw_bevel(d, b, 7, 8);
    set_colour(d, remembered);
}

int button_contains(int px, int py, const PanelButton& b) {
    return b.x < px && px < b.x + b.width && b.y < py && py < b.y + b.height ? 1 : 0;
}

int press_button(Display& d, PanelButton b, ScreenRect restore, int focus) {
    set_line_style(d, 0xFFFF);
    set_write_mode(d, WriteMode::Replace);
    const int remembered = get_colour(d);
    // Button coordinates are screen pixels, so the viewport is opened to the whole screen before
    // anything is drawn.
    set_viewport(d, 0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1);

    const int state = b.state ^ 1;
    if (state == 1)
        draw_bevel(d, b, 8, 7);  // sunken
    else
        draw_bevel(d, b, 7, 8);  // raised
    if (focus == 1) {
        // Drawn in XOR, so the second press of a command button takes it away again.
        set_colour(d, 8);
        set_line_style(d, 0xCCCC);
        set_write_mode(d, WriteMode::Xor);
        // For a button 30 wide and 20 high the rectangle sits 2 pixels in from each side. Both
        // presses must use the same record, colour and dash pattern, or XOR would leave pixels
        // behind.
        draw_rectangle(d, false, b.x + b.width / 12, b.y + b.height / 10, b.x + b.width - b.width / 12,
                       b.y + b.height - b.height / 10);
        set_line_style(d, 0xFFFF);
        set_write_mode(d, WriteMode::Replace);
    }
    set_colour(d, remembered);
    // The colour and viewport are put back, but the line style stays solid and the write mode
    // Replace, whatever they were before.
    set_viewport(d, restore.x1, restore.y1, restore.x2, restore.y2);
    return state;
}

void draw_frame(Display& d, int x1, int y1, int x2, int y2, int style, int colour) {
    const int remembered = get_colour(d);
    set_colour(d, colour);
    set_line_style(d, 0xFFFF);
    draw_rectangle(d, true, x1, y1, x2, y2);

    // Against a light grey or a dark grey face the usual pair would not show.
    const int light = colour == 7 ? 15 : 7;
    const int dark = colour == 8 ? 1 : 8;
    // With an unlisted style both lines keep the face colour and run along the outer edge, so they
    // do not show.
    int first = colour, second = colour, inset = 0;
    switch (style) {
        case 1: first = dark, second = light, inset = 10; break;
        case 2: first = dark, second = light, inset = 5; break;
        case 3: first = light, second = dark, inset = 10; break;
        case 4: first = light, second = dark, inset = 5; break;
        default: break;
    }
    // One continuous path from the bottom left corner: up and right in the first colour, then down
    // and back left in the second. Each line_to starts where the last ended, so the calls cannot
    // be reordered.
    set_colour(d, first);
    move_to(d, x1 + inset, y2 - inset);
    line_to(d, x1 + inset, y1 + inset);
    line_to(d, x2 - inset, y1 + inset);
    set_colour(d, second);
    line_to(d, x2 - inset, y2 - inset);
    line_to(d, x1 + inset, y2 - inset);
    set_colour(d, remembered);
}

}  // namespace zelk
