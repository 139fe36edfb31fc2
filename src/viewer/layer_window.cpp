#include "viewer/layer_window.h"

#include <algorithm>
#include <array>
#include <string>

#include "devices/devices.h"
#include "records/records.h"
#include "records/tables.h"
#include "render/layers.h"
#include "text/text.h"
#include "viewer/popup.h"

namespace zelk {
namespace {

constexpr int CHECK_X = LAYER_X1 + 25;

// Page switches, shown only when the layers do not fit one page: small buttons right of the
// title, with the page number before them.
constexpr int PAGE_BUTTON_Y = 116, PAGE_BUTTON_HEIGHT = 12, PAGE_BUTTON_WIDTH = 16;
constexpr int PREVIOUS_PAGE_X = 438, NEXT_PAGE_X = 460;
constexpr int PAGE_NUMBER_RIGHT = 434;

// What is cleared before another page's rows are drawn: the rows above OK's top, then
// the last row's stretch left of OK.
constexpr ScreenRect ROWS_AREA = {LAYER_X1 + POPUP_FRAME_INSET + 1, 133, LAYER_X2 - POPUP_FRAME_INSET - 1, 297};
constexpr ScreenRect LAST_ROW_AREA = {LAYER_X1 + POPUP_FRAME_INSET + 1, 298, 446, 306};
constexpr ScreenRect PAGE_NUMBER_AREA = {380, 113, PAGE_NUMBER_RIGHT, 131};

struct LayerWindow {
    LayerTable& layers;
    int count = 0;  // rows of the table that hold layers
    int page = 0;
    int pages = 1;
    std::array<LayerCheck, LAYER_ROWS_PER_PAGE> checks{};
    PanelButton previous_page = make_button(1, PREVIOUS_PAGE_X, PAGE_BUTTON_Y, PAGE_BUTTON_HEIGHT, PAGE_BUTTON_WIDTH, "");
    PanelButton next_page = make_button(1, NEXT_PAGE_X, PAGE_BUTTON_Y, PAGE_BUTTON_HEIGHT, PAGE_BUTTON_WIDTH, "");
    std::int16_t changed = 0;
    int row_shadow = 8;  // the shadow colour the first page's names had, kept for later pages

    int first() const { return page * LAYER_ROWS_PER_PAGE; }
    int rows_on_page() const { return std::clamp(count - first(), 0, LAYER_ROWS_PER_PAGE); }
};

void fill(Display& d, const ScreenRect& r, int colour) {
    set_colour(d, colour);
    draw_rectangle(d, true, r.x1, r.y1, r.x2, r.y2);
}

// An arrow head pointing left (`direction` -1) or right (1), drawn on a page button.
void draw_arrow(Display& d, const PanelButton& b, int direction) {
    const int cx = b.x + b.width / 2, cy = b.y + b.height / 2;
    set_colour(d, 15);
    for (int i = 0; i < 5; ++i) {
        const int x = cx + 2 * direction - direction * i;  // the tip first, then wider columns
        move_to(d, x, cy - i);
        line_to(d, x, cy + i);
    }
}

void draw_page_controls(PopupContext& ctx, LayerWindow& w) {
    Display& d = ctx.devices.display;
    fill(d, PAGE_NUMBER_AREA, LAYER_FACE_COLOUR);
    const std::string number = std::to_string(w.page + 1) + "/" + std::to_string(w.pages);
    ctx.text.text_colour = 15;
    draw_string(d, ctx.text, PAGE_NUMBER_RIGHT - ctx.text.font.width * int(number.size()), 129, number, 0, 0, 1);
    draw_panel_button(d, ctx.archive, w.previous_page);
    draw_arrow(d, w.previous_page, -1);
    draw_panel_button(d, ctx.archive, w.next_page);
    draw_arrow(d, w.next_page, 1);
}

// The rows of the current page; the font must be loaded.
void draw_rows(PopupContext& ctx, LayerWindow& w) {
    Display& d = ctx.devices.display;
    // A name wider than the row is cut at the sample line.
    const int glyph = ctx.text.font.width > 0 ? ctx.text.font.width : 8;
    const std::size_t room = std::size_t((LAYER_SAMPLE_X1 - LAYER_NAME_X) / glyph);
    for (int n = 0; n < w.rows_on_page(); ++n) {
        const LayerEntry& e = w.layers.entries[std::size_t(w.first() + n)];
        const int y = layer_row_y(n);
        LayerCheck& check = w.checks[std::size_t(n)];
        check = LayerCheck{};
        check.cx = CHECK_X;
        check.cy = std::int16_t(y - 8);
        check.clear_colour = LAYER_FACE_COLOUR;
        check.state = e.visible;
        draw_layer_check(d, check);

        ctx.text.text_colour = e.colour;
        const std::string_view name = field_string(e.name);
        draw_plain_string(d, ctx.text, LAYER_NAME_X, y, name.substr(0, std::min(room, name.size())), 1);

        set_colour(d, e.colour);
        set_line_style(d, linetype_mask(field_string(e.linetype)));
        move_to(d, LAYER_SAMPLE_X1, y - 6);
        line_to(d, LAYER_SAMPLE_X2, y - 6);
    }
    set_line_style(d, MASK_SOLID);
}

void turn_page(PopupContext& ctx, LayerWindow& w, int step) {
    Display& d = ctx.devices.display;
    w.page = (w.page + step + w.pages) % w.pages;
    mouse_hide(ctx.devices.mouse);
    fill(d, ROWS_AREA, LAYER_FACE_COLOUR);
    fill(d, LAST_ROW_AREA, LAYER_FACE_COLOUR);
    load_popup_font(ctx);
    // A later page looks like the first: the colours the window leaves set are put back after.
    const int text_colour = ctx.text.text_colour, shadow_colour = ctx.text.shadow_colour;
    ctx.text.shadow_colour = w.row_shadow;
    draw_page_controls(ctx, w);
    draw_rows(ctx, w);
    ctx.text.text_colour = text_colour;
    ctx.text.shadow_colour = shadow_colour;
    release_font(ctx.text.font);
    mouse_show(ctx.devices.mouse);
}

void on_press(PopupContext& ctx, LayerWindow& w, int px, int py) {
    Display& d = ctx.devices.display;
    for (int n = 0; n < w.rows_on_page(); ++n) {
        LayerCheck& check = w.checks[std::size_t(n)];
        if (!layer_check_contains(px, py, check)) continue;
        mouse_hide(ctx.devices.mouse);
        check.state = std::int16_t(toggle_layer_check(d, check));
        LayerEntry& row = w.layers.entries[std::size_t(w.first() + n)];
        row.visible = check.state;
        row.frozen = 0;  // the user's choice now: on, or off as any layer is
        w.changed = 1;
        mouse_show(ctx.devices.mouse);
    }
    if (w.pages > 1) {
        if (button_contains(px, py, w.previous_page)) turn_page(ctx, w, -1);
        else if (button_contains(px, py, w.next_page)) turn_page(ctx, w, 1);
    }
}

}  // namespace

int layer_row_y(int n) { return LAYER_Y1 + 50 + LAYER_ROW_STEP * n; }

int draw_layer_check(Display& d, LayerCheck c) {
    const int r = c.size / 2, q = r / 2;
    set_colour(d, c.mark_colour);
    draw_ellipse(d, false, c.cx - r, c.cy - r, c.cx + r, c.cy + r);
    draw_ellipse(d, c.state != 0, c.cx - q, c.cy - q, c.cx + q, c.cy + q);
    return c.state;
}

int layer_check_contains(int px, int py, LayerCheck c) {
    const int r = c.size / 2;
    return c.cx - r < px && px < c.cx + r && c.cy - r < py && py < c.cy + r ? 1 : 0;
}

int toggle_layer_check(Display& d, LayerCheck c) {
    const int q = c.size / 2 / 2;
    if (c.state != 0) {
        set_colour(d, c.clear_colour);
        draw_ellipse(d, true, c.cx - q, c.cy - q, c.cx + q, c.cy + q);
        set_colour(d, c.mark_colour);
        draw_ellipse(d, false, c.cx - q, c.cy - q, c.cx + q, c.cy + q);
        return 0;
    }
    set_colour(d, c.mark_colour);
    draw_ellipse(d, true, c.cx - q, c.cy - q, c.cx + q, c.cy + q);
    return 1;
}

std::int16_t layer_control(PopupContext& ctx, LayerTable& layers) {
    LayerWindow w{layers};
    w.count = std::clamp<int>(layers.layer_count, 0, int(layers.entries.size()));
    w.pages = std::max(1, (w.count + LAYER_ROWS_PER_PAGE - 1) / LAYER_ROWS_PER_PAGE);

    PopupWindow window;
    window.rect = {LAYER_X1, LAYER_Y1, LAYER_X2, LAYER_Y2};
    window.face_colour = LAYER_FACE_COLOUR;
    window.title = "LAYER CONTROL";
    window.ok_above_bottom = 40;
    if (w.pages > 1) window.buttons = {w.previous_page, w.next_page};
    const bool shown = run_popup(
        ctx, window,
        [&w](PopupContext& c) {
            w.row_shadow = c.text.shadow_colour;
            if (w.pages > 1) draw_page_controls(c, w);
            draw_rows(c, w);
        },
        [&w](PopupContext& c, int px, int py) { on_press(c, w, px, py); });
    return shown ? w.changed : 0;
}

}  // namespace zelk
