/*
 * Keeps the pointer's position, limits, show count, buttons and shape in one MouseDriver, changed
 * from two sides: the host's events and the program's calls. Queries run the host's hook before
 * reading, so input delivered there is already in their answer. Clicks add up per button until the
 * matching query takes them. Position changes pass through the limits, and generation grows when
 * the pointer's place, shape or show count changes, so a presenter can compare it with an earlier
 * value.
 */
#include "devices/mouse.h"

#include <algorithm>

#include "devices/display.h"

namespace zelk {

// Bit 15 is the leftmost column. In row 1, 0x1FFF clears columns 0 to 2 and 0x4000 then inverts
// column 1, giving colour 15 between two pixels of colour 0.
const PointerShape kDefaultPointer = {
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
     0x30FF, 0xF87F, 0xF87F, 0xFC3F},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
     0x0600, 0x0300, 0x0300, 0x0000},
    0,
    0,
};

namespace {

void poll(const MouseDriver& m) {
    if (m.poll_hook) m.poll_hook(m.poll_context);
}

// Needs min <= max on both axes, as std::clamp does; order_limits provides this for limits set by
// the program.
void hold_inside(MouseDriver& m) {
    const int x = std::clamp(m.x, m.x_min, m.x_max), y = std::clamp(m.y, m.y_min, m.y_max);
    if (x != m.x || y != m.y) {
        m.x = x;
        m.y = y;
        ++m.generation;
    }
}

bool valid_button(int button) { return button == 0 || button == 1; }

// Limits stay on the screen, whatever order the caller gives them in.
void order_limits(int& lo, int& hi, int screen_max) {
    // Sorted first, then clamped: 700 and -5 with a screen_max of 639 become 0 and 639.
    if (lo > hi) std::swap(lo, hi);
    lo = std::clamp(lo, 0, screen_max);
    hi = std::clamp(hi, 0, screen_max);
}

}  // namespace

MouseDriver::MouseDriver() : shape(kDefaultPointer) {}

MouseReset mouse_reset(MouseDriver& m) {
    if (!m.installed) return {0, 0};
    // Reset puts the pointer hidden in the middle of the screen with the whole screen as its
    // range and forgets every click, as a freshly loaded driver would.
    m.x = SCREEN_WIDTH / 2;
    m.y = SCREEN_HEIGHT / 2;
    m.x_min = 0;
    m.x_max = SCREEN_WIDTH - 1;
    m.y_min = 0;
    m.y_max = SCREEN_HEIGHT - 1;
    m.visibility = -1;
    // The down flags are left alone, so a button held through a reset still counts its later
    // release.
    for (int b = 0; b < 2; ++b) {
        m.press_count[b] = m.release_count[b] = 0;
        m.press_x[b] = m.press_y[b] = m.release_x[b] = m.release_y[b] = 0;
    }
    m.shape = kDefaultPointer;
    m.mickeys_x = 8;
    m.mickeys_y = 16;
    m.double_speed = 64;
    ++m.generation;
    return {0xFFFF, static_cast<std::int16_t>(m.buttons)};
}

void mouse_show(MouseDriver& m) {
    if (m.busy_hook) m.busy_hook(m.poll_context);
    // Extra shows are not saved up, while hides nest: after two hides of a shown pointer, two
    // shows are needed.
    if (m.visibility < 0) {
        ++m.visibility;
        ++m.generation;
    }
}

void mouse_hide(MouseDriver& m) {
    if (m.busy_hook) m.busy_hook(m.poll_context);
    // Bounded only so that a caller hiding forever cannot wrap the counter round.
    if (m.visibility > -32768) --m.visibility;
    ++m.generation;
}

bool mouse_visible(const MouseDriver& m) { return m.installed && m.visibility == 0; }

PointerSave save_pointer(const MouseDriver& m) { return {m.visibility, m.generation}; }

void restore_pointer(MouseDriver& m, const PointerSave& saved) {
    m.visibility = saved.visibility;
    // The old generation is not put back, since a number already used could hide a change: saved
    // at 10 and now 12, it becomes 13.
    if (m.generation != saved.generation) ++m.generation;
}

void set_pointer_visibility(MouseDriver& m, int visibility) {
    if (visibility == m.visibility) return;
    m.visibility = visibility;
    ++m.generation;
}

MouseState mouse_state(const MouseDriver& m) {
    poll(m);
    // Cleared after the poll, so a move delivered by the hook counts as read by this same call.
    m.move_unread = false;
    return {m.down[0] ? 1 : 0, m.down[1] ? 1 : 0, m.x, m.y};
}

void mouse_move_to(MouseDriver& m, int x, int y) {
    m.x = x;
    m.y = y;
    ++m.generation;
    hold_inside(m);
}

MouseClicks mouse_presses(MouseDriver& m, int button) {
    poll(m);
    if (!valid_button(button)) return {0, 0, m.x, m.y};
    // Copied before the count is cleared; the place of the last press is kept for later queries.
    MouseClicks c{m.down[button] ? 1 : 0, m.press_count[button], m.press_x[button], m.press_y[button]};
    m.press_count[button] = 0;
    return c;
}

MouseClicks mouse_releases(MouseDriver& m, int button) {
    poll(m);
    if (!valid_button(button)) return {0, 0, m.x, m.y};
    MouseClicks c{m.down[button] ? 1 : 0, m.release_count[button], m.release_x[button], m.release_y[button]};
    m.release_count[button] = 0;
    return c;
}

void mouse_x_limits(MouseDriver& m, int min, int max) {
    order_limits(min, max, SCREEN_WIDTH - 1);
    m.x_min = min;
    m.x_max = max;
    // A pointer outside the new range moves to its nearest edge: x 500 with limits 0 to 319
    // becomes 319.
    hold_inside(m);
}

void mouse_y_limits(MouseDriver& m, int min, int max) {
    order_limits(min, max, SCREEN_HEIGHT - 1);
    m.y_min = min;
    m.y_max = max;
    hold_inside(m);
}

void mouse_set_shape(MouseDriver& m, const PointerShape& shape) {
    m.shape = shape;
    ++m.generation;
}

void mouse_sensitivity(MouseDriver& m, int horizontal, int vertical, int threshold) {
    // Hosts report absolute pointer positions, so the speeds are only kept, for a caller
    // that reads them back.
    m.mickeys_x = horizontal;
    m.mickeys_y = vertical;
    m.double_speed = threshold;
}

void mouse_host_move(MouseDriver& m, int x, int y) {
    mouse_move_to(m, x, y);
    // Set only for host moves; a move by the program itself leaves the flag as it was.
    m.move_unread = true;
}

void mouse_host_button(MouseDriver& m, int button, bool down) {
    // A repeated report of the same state is ignored, so a held button counts one press.
    if (!valid_button(button) || m.down[button] == down) return;
    m.down[button] = down;
    if (down) {
        ++m.press_count[button];
        // The click takes the driver's present position, so a host must report the move before the
        // button.
        m.press_x[button] = m.x;
        m.press_y[button] = m.y;
    } else {
        ++m.release_count[button];
        m.release_x[button] = m.x;
        m.release_y[button] = m.y;
    }
}

int pointer_over(const MouseDriver& m, int x, int y, int index) {
    // The hot spot, not the box's corner, lies at the pointer's position. Visibility is not
    // checked here.
    const int col = x - (m.x - m.shape.hot_x), row = y - (m.y - m.shape.hot_y);
    if (col < 0 || col > 15 || row < 0 || row > 15) return index;
    const int bit = 15 - col;
    if (!((m.shape.screen_mask[row] >> bit) & 1)) index = 0;
    // With the screen bit set, a cursor bit inverts the picture, so 5 becomes 10; with it clear,
    // the result is 15.
    if ((m.shape.cursor_mask[row] >> bit) & 1) index ^= 15;
    return index;
}

}  // namespace zelk
