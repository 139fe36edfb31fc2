#include "viewer/viewer.h"

#include "devices/devices.h"
#include "render/grid.h"
#include "viewer/first_view.h"
#include "viewer/info_window.h"
#include "viewer/layer_window.h"
#include "viewer/pointer_shapes.h"
#include "viewer/popup.h"
#include "viewer/readouts.h"
#include "viewer/zoom.h"

namespace zelk {

Viewer::Viewer(Devices& d, TextState& t, ResourceArchive& a, DrawingTables& tb, DrawingInfo& i,
               DisplayFlags& f, ViewState& v, std::FILE* r)
    : devices(d), text(t), archive(a), tables(tb), info(i), flags(f), view(v), records(r),
      pass(d.display, d.mouse, t, tb, i, f, v) {
    pass.host_look = {&let_host_look_at, &d};
    pass.stop_request = &d.quit;
}

constexpr std::int16_t key_code(std::uint8_t scan) { return std::int16_t(scan << 8); }

// Presses on the panel are tested in this order; the quit button is handled by the loop
// itself, which leaves at once.
const Command COMMANDS[] = {
    {{'Q', 'q'}, &PanelButtons::quit_button, false, quit_viewer},
    {{'O', 'o'}, &PanelButtons::zoom_out_button, true, zoom_to_limits},
    {{'F', 'f'}, &PanelButtons::fill_button, false, toggle_fill},
    {{0, 0}, &PanelButtons::fast_button, false, toggle_fast},  // no key
    {{'G', 'g'}, &PanelButtons::grid_button, false, toggle_grid},
    {{'C', 'c'}, &PanelButtons::centre_button, true, centre_view},
    {{'W', 'w'}, &PanelButtons::zoom_window_button, true, zoom_window},
    {{'I', 'i'}, &PanelButtons::info_button, true, information_window},
    {{'D', 'd'}, &PanelButtons::distance_button, true, distance_tool},
    {{key_code(SCAN_F9), 0}, &PanelButtons::snapshot_button, true, snapshot_tool},
    {{'+', 0}, nullptr, false, zoom_in_step},
    {{'-', 0}, nullptr, false, zoom_out_step},
    // Not one of the classic commands: the whole drawing, where the limits may show nothing.
    {{'E', 'e'}, nullptr, false, zoom_to_extents},
    {{'B', 'b'}, nullptr, false, toggle_background},
    {{'R', 0}, nullptr, false, larger_pointer_step},
    {{'r', 0}, nullptr, false, smaller_pointer_step},
    {{key_code(SCAN_F5), 0}, nullptr, false, layer_control_window},
    {{key_code(SCAN_F10), 0}, nullptr, false, photo_tool},
    {{key_code(SCAN_UP), 0}, nullptr, false, pointer_up},
    {{key_code(SCAN_LEFT), 0}, nullptr, false, pointer_left},
    {{key_code(SCAN_RIGHT), 0}, nullptr, false, pointer_right},
    {{key_code(SCAN_DOWN), 0}, nullptr, false, pointer_down},
};
const std::size_t COMMAND_COUNT = std::size(COMMANDS);

const Command* command_for_key(int code) {
    if (code == 0) return nullptr;
    for (const Command& c : COMMANDS)
        if (c.codes[0] == code || c.codes[1] == code) return &c;
    return nullptr;
}

const Command* command_for_press(const Viewer& v, int px, int py) {
    for (const Command& c : COMMANDS)
        if (c.button && button_contains(px, py, v.buttons.*c.button)) return &c;
    return nullptr;
}

void press_command_button(Viewer& v, PanelButton& b) {
    mouse_hide(v.devices.mouse);
    b.state = std::int16_t(press_button(v.devices.display, b, v.view.drawing_area, 1));
    mouse_show(v.devices.mouse);
}

void run_command(Viewer& v, const Command& c) {
    PanelButton* pressed = c.pressed && c.button ? &(v.buttons.*c.button) : nullptr;
    if (pressed) press_command_button(v, *pressed);
    c.run(v);
    if (pressed) press_command_button(v, *pressed);
    if (!v.quit) refresh_pointer(v);
}

void point_at(Viewer& v, int x, int y) {
    MouseDriver& m = v.devices.mouse;
    if (x < v.view.drawing_area.x2) {
        mouse_set_shape(m, POINTER_ARROW);
        show_position(v.devices.display, x, y);
        v.readout_shown = true;
        v.readout_x = x;
        v.readout_y = y;
        return;
    }
    bool over_button = false;
    for (PanelButton PanelButtons::*b : PANEL_ORDER)
        if (button_contains(x, y, v.buttons.*b)) over_button = true;
    mouse_set_shape(m, over_button ? POINTER_HAND : POINTER_ARROW);
}

void refresh_pointer(Viewer& v) {
    const MouseState s = mouse_state(v.devices.mouse);
    point_at(v, s.x, s.y);
    // Over the panel the readout keeps the place it last showed, in the view now shown.
    if (s.x >= v.view.drawing_area.x2 && v.readout_shown) show_position(v.devices.display, v.readout_x, v.readout_y);
    v.polled = true;
    v.last_x = s.x;
    v.last_y = s.y;
}

int read_key_code(Devices& d) {
    const int first = read_key(d);
    if (first == 0) return read_key(d) * 256;
    return first;
}

namespace {

const ScreenRect& area(const Viewer& v) { return v.view.drawing_area; }

void centre_pointer(Viewer& v) {
    const ScreenRect& a = area(v);
    mouse_move_to(v.devices.mouse, (a.x2 - a.x1) / 2, (a.y2 - a.y1) / 2);
}

// A toggle button shows its flag: pressed (focus 0) once per change.
void flip_toggle(Viewer& v, PanelButton& b, std::uint8_t bit) {
    mouse_hide(v.devices.mouse);
    b.state = std::int16_t(press_button(v.devices.display, b, area(v), 0));
    mouse_show(v.devices.mouse);
    v.flags.bits ^= bit;
}

void move_pointer_by(Viewer& v, int dx, int dy) {
    const MouseState s = mouse_state(v.devices.mouse);
    // The driver holds the new place inside the loop's limits.
    mouse_move_to(v.devices.mouse, s.x + dx * v.pointer_step, s.y + dy * v.pointer_step);
}

}  // namespace

PopupContext popup_context(Viewer& v) { return PopupContext{v.devices, v.text, v.archive, v.view.drawing_area, {}}; }

void information_window(Viewer& v) {
    PopupContext ctx = popup_context(v);
    show_drawing_info(ctx, v.info);
}

void layer_control_window(Viewer& v) {
    PopupContext ctx = popup_context(v);
    if (layer_control(ctx, v.tables.layers) != 0) redraw(v, v.view_window);
}

void toggle_background(Viewer& v) {
    if (v.view.background == 0) {
        v.view.background = 7;
        set_palette_entry(v.devices.display, 0, 44, 44, 44);
    } else if (v.view.background == 7) {
        v.view.background = 0;
        set_palette_entry(v.devices.display, 0, 0, 0, 0);
    }
    // Only the grid dots change colour with the background; nothing is redrawn. With the
    // grid off there are no dots, and painting them in the background's colour would punch
    // holes in the lines they lie on.
    if (v.flags.has(DISPLAY_GRID)) draw_grid(v.pass);
}

void toggle_fill(Viewer& v) {
    flip_toggle(v, v.buttons.fill_button, DISPLAY_FILL);
    redraw(v, v.view_window);
}

void toggle_grid(Viewer& v) {
    flip_toggle(v, v.buttons.grid_button, DISPLAY_GRID);
    // On: the dots over the picture as it stands. Off: the dots lie on lines and texts as
    // well as on the background, and only a redraw tells which, so the picture is drawn
    // again, exactly as one never gridded.
    if (v.flags.has(DISPLAY_GRID))
        draw_grid(v.pass);
    else
        redraw(v, v.view_window);
}

void toggle_fast(Viewer& v) {
    flip_toggle(v, v.buttons.fast_button, DISPLAY_FAST);
    redraw(v, v.view_window);
}

void larger_pointer_step(Viewer& v) {
    if (v.pointer_step < 20) ++v.pointer_step;
}

void smaller_pointer_step(Viewer& v) {
    if (v.pointer_step > 2) --v.pointer_step;
}

void pointer_up(Viewer& v) { move_pointer_by(v, 0, -1); }
void pointer_down(Viewer& v) { move_pointer_by(v, 0, 1); }
void pointer_left(Viewer& v) { move_pointer_by(v, -1, 0); }
void pointer_right(Viewer& v) { move_pointer_by(v, 1, 0); }

void quit_viewer(Viewer& v) {
    v.quit = true;
    v.result = v.command;
}

void enter_viewer(Viewer& v) {
    MouseDriver& m = v.devices.mouse;
    v.pointer_step = 1;
    // The limits, unless they show next to nothing of the drawing: then its extents (the zoom
    // readout still measures against the limits, and O still gives them).
    v.view_window = first_view(v.tables, v.info, v.flags, v.records, v.pass.block_directory);
    v.quit = false;
    v.polled = false;
    redraw(v, v.view_window);  // the first pass lays out the screen
    struct Toggle {
        std::uint8_t bit;
        PanelButton PanelButtons::*button;
    };
    for (const Toggle t : {Toggle{DISPLAY_FILL, &PanelButtons::fill_button}, Toggle{DISPLAY_GRID, &PanelButtons::grid_button},
                           Toggle{DISPLAY_FAST, &PanelButtons::fast_button}}) {
        PanelButton& b = v.buttons.*t.button;
        if (v.flags.has(t.bit)) b.state = std::int16_t(press_button(v.devices.display, b, area(v), 0));
    }
    mouse_sensitivity(m, 30, 40, 50);
    mouse_y_limits(m, area(v).y1, area(v).y2);
    centre_pointer(v);
    // Presses made before the viewer was ready are no commands.
    mouse_releases(m, 0);
    mouse_presses(m, 0);
    // The zoom readout comes last: once it shows, the viewer takes clicks (one made while it
    // was already on the screen but the presses were still to be dropped would be lost).
    show_zoom(v.devices.display, v.info.limits, v.view_window);
}

bool poll_viewer(Viewer& v) {
    MouseDriver& m = v.devices.mouse;
    mouse_show(m);
    mouse_x_limits(m, area(v).x1, LOOP_POINTER_X_MAX);
    const MouseState s = mouse_state(m);
    const bool moved = !v.polled || s.x != v.last_x || s.y != v.last_y;
    if (moved) {
        point_at(v, s.x, s.y);
        v.polled = true;
        v.last_x = s.x;
        v.last_y = s.y;
    }
    mouse_releases(m, 0);
    const MouseClicks press = mouse_presses(m, 0);
    const Command* command = nullptr;
    v.command = 0;
    if (press.count != 0) {
        command = command_for_press(v, press.x, press.y);
        if (command && command->button == &PanelButtons::quit_button) {
            v.quit = true;
            v.result = 1;
            return false;
        }
        if (command) v.command = command->codes[0];
    } else if (key_waiting(v.devices)) {
        // A key waits for a poll without a press.
        v.command = read_key_code(v.devices);
        command = command_for_key(v.command);
    }
    if (command)
        run_command(v, *command);
    else if (!moved && press.count == 0)
        wait_for_input(v);  // nothing to do: the host sleeps until an event, not spinning
    return !v.quit;
}

int run_viewer(Viewer& v) {
    enter_viewer(v);
    while (poll_viewer(v)) {
    }
    return v.result;
}

}  // namespace zelk
