#include "viewer/popup.h"

#include <new>

#include "devices/data_files.h"
#include "devices/devices.h"
#include "text/text.h"
#include "viewer/pointer_shapes.h"
#include "viewer/screen_save.h"
#include "viewer/viewer.h"

namespace zelk {
namespace {

constexpr int OK_COLOUR = 1, OK_HEIGHT = 20, OK_WIDTH = 30;

// The buffer of one window, or false when it cannot be had.
bool obtain_screen_save(const PopupContext& ctx, std::uint32_t size, ScreenSave& save) {
    if (size > ctx.save_memory) return false;
    try {
        save.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool over_a_button(int x, int y, const PanelButton& ok, const std::vector<PanelButton>& others) {
    if (button_contains(x, y, ok)) return true;
    for (const PanelButton& b : others)
        if (button_contains(x, y, b)) return true;
    return false;
}

void wait_in_window(PopupContext& ctx, const PanelButton& ok, const std::vector<PanelButton>& others,
                    const PopupPress& on_press) {
    Devices& dev = ctx.devices;
    MouseDriver& m = dev.mouse;
    int press_x = 0, press_y = 0;
    const PointerShape* shape = nullptr;
    for (;;) {
        const MouseState s = mouse_state(m);
        const PointerShape* wanted = over_a_button(s.x, s.y, ok, others) ? &POINTER_HAND : &POINTER_ARROW;
        // Set only on a change, so an idle window does not look changed to the host.
        if (wanted != shape) mouse_set_shape(m, *wanted);
        shape = wanted;
        const MouseClicks c = mouse_presses(m, 0);
        if (c.count != 0) {
            press_x = c.x;
            press_y = c.y;
            if (on_press) on_press(ctx, press_x, press_y);
        }
        if (key_waiting(dev)) {
            read_key_code(dev);  // both codes of a function or cursor key
            return;
        }
        if (button_contains(press_x, press_y, ok)) return;
        if (c.count == 0) idle_host(dev);
    }
}

// The marks the text drawing reads after an apostrophe.
bool is_mark(char c) { return c == '*' || c == '/' || c == '+' || c == '-' || c == 'S' || c == 's'; }

// Steps a string takes: blanks and characters the font has.
int advances(const BitmapFont& font, std::string_view text) {
    int n = 0;
    for (char c : text) n += c == ' ' || find_glyph(font, std::uint8_t(c)) ? 1 : 0;
    return n;
}

}  // namespace

void draw_plain_string(Display& d, TextState& text, int x, int y, std::string_view s, int shadow_depth) {
    // An apostrophe that ends a string is an ordinary character, so the string is drawn in
    // pieces that end at each apostrophe a mark would follow.
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '\'' || !is_mark(s[i + 1])) continue;
        const std::string_view piece = s.substr(start, i + 1 - start);
        draw_string(d, text, x, y, piece, 0, 0, shadow_depth);
        x += text.font.width * advances(text.font, piece);
        start = i + 1;
    }
    draw_string(d, text, x, y, s.substr(start), 0, 0, shadow_depth);
}

PanelButton popup_ok_button(const PopupWindow& w) {
    return make_button(OK_COLOUR, w.rect.x2 - 50, w.rect.y2 - w.ok_above_bottom, OK_HEIGHT, OK_WIDTH, "");
}

int popup_centred_x(const ScreenRect& r, int length, int glyph_width) {
    return (r.x2 - r.x1) / 2 + r.x1 - (glyph_width * length) / 2;
}

std::string fit_text(std::string_view text, int max_chars) {
    if (max_chars < 0) max_chars = 0;
    if (text.size() <= std::size_t(max_chars)) return std::string(text);
    if (max_chars <= 3) return std::string(text.substr(0, std::size_t(max_chars)));
    return std::string(text.substr(0, std::size_t(max_chars - 3))) + "...";
}

void load_popup_font(PopupContext& ctx) {
    load_font(ctx.text.font, ctx.font_file.empty() ? find_data_file(POPUP_FONT) : ctx.font_file);
}

bool run_popup(PopupContext& ctx, const PopupWindow& w, const PopupContent& content, const PopupPress& on_press) {
    Devices& dev = ctx.devices;
    Display& d = dev.display;
    MouseDriver& m = dev.mouse;
    TextState& text = ctx.text;
    const ScreenRect& r = w.rect;

    mouse_hide(m);
    ScreenSave save;
    if (!obtain_screen_save(ctx, screen_save_size(r.x1, r.y1, r.x2, r.y2), save)) return false;
    save_screen_rect(d, r.x1, r.y1, r.x2, r.y2, save.data());
    load_popup_font(ctx);

    draw_frame(d, r.x1, r.y1, r.x2, r.y2, POPUP_FRAME_STYLE, w.face_colour);
    // A title wider than the frame would be drawn outside the saved band and stay behind.
    const int glyph = text.font.width > 0 ? text.font.width : 8;
    const std::string title = fit_text(w.title, (r.x2 - r.x1 - 2 * POPUP_FRAME_INSET - 8) / glyph);
    text.text_colour = 15;
    draw_plain_string(d, text, popup_centred_x(r, int(title.size()), glyph), r.y1 + 30, title, 1);

    if (content) content(ctx);

    PanelButton ok = popup_ok_button(w);
    draw_panel_button(d, ctx.archive, ok);
    text.text_colour = 15;
    text.shadow_colour = 7;
    draw_string_bold(d, text, ok.x + 7, ok.y + 18, "OK", 0, 3, 1);
    // Not set back: later text starts from these colours.
    text.text_colour = 12;
    text.shadow_colour = 4;
    draw_string(d, text, r.x1 + 35, r.y2 - 20, "Press any key to continue.", 0, 0, 1);
    release_font(text.font);

    mouse_y_limits(m, r.y1, r.y2);
    mouse_x_limits(m, r.x1, r.x2);
    mouse_move_to(m, (r.x2 - r.x1) / 2 + r.x1, (r.y2 - r.y1) / 2 + r.y1);
    mouse_show(m);

    wait_in_window(ctx, ok, w.buttons, on_press);

    ok.state = std::int16_t(press_button(d, ok, ctx.drawing_area, 1));
    mouse_hide(m);
    restore_screen_rect(d, r.x1, r.y1, save.data(), save.size());
    save.clear();
    save.shrink_to_fit();
    mouse_show(m);
    // The command loop's range, so the last rows of the drawing area stay reachable.
    mouse_y_limits(m, ctx.drawing_area.y1, ctx.drawing_area.y2);
    // The press on OK (or any other) is not taken as a command afterwards.
    mouse_presses(m, 0);
    return true;
}

}  // namespace zelk
