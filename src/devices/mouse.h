// The mouse driver: the services the program calls (reset, show and hide, state, move, press
// and release counts, limits, pointer shape, sensitivity) kept as plain state that a host fills
// from its input events. The pointer is only composed over the picture when it is presented.
#pragma once
#include <cstdint>

namespace zelk {

struct PointerShape {
    std::uint16_t screen_mask[16];  // AND: a 0 bit clears the screen pixel
    std::uint16_t cursor_mask[16];  // XOR: a 1 bit then inverts it
    std::int16_t hot_x, hot_y;
};

// The host hook a query calls first, so that a program polling the driver also lets the host
// deliver its input (window events, the next line of a headless script).
using MousePollHook = void (*)(void* context);

struct MouseDriver {
    bool installed = true;   // a host without a mouse reports 0 buttons from reset
    int buttons = 2;
    int x = 320, y = 240;
    int x_min = 0, x_max = 639, y_min = 0, y_max = 479;
    int visibility = -1;     // shown at 0; never above 0
    bool down[2] = {false, false};
    int press_count[2] = {0, 0}, release_count[2] = {0, 0};
    int press_x[2] = {0, 0}, press_y[2] = {0, 0};
    int release_x[2] = {0, 0}, release_y[2] = {0, 0};
    PointerShape shape{};
    int mickeys_x = 8, mickeys_y = 16, double_speed = 64;
    // Bumped by every change to what the presented pointer looks like or where it is.
    std::uint64_t generation = 0;
    // Set when a host moves the pointer, cleared when the program next reads its state: until
    // then the program has not seen the place (nor given the pointer its shape for it).
    mutable bool move_unread = false;

    MousePollHook poll_hook = nullptr;
    void* poll_context = nullptr;
    // Called by show and hide, which the drawing pass does around every record: lets a window
    // host keep the picture fresh and count clicks while the program is busy drawing.
    MousePollHook busy_hook = nullptr;

    MouseDriver();
};

struct MouseReset {
    std::uint16_t status;  // 0xFFFF when a driver is there, 0 otherwise
    std::int16_t buttons;  // 0 means no mouse
};
struct MouseState {
    int left, right, x, y;
};
struct MouseClicks {
    int state, count, x, y;
};

MouseReset mouse_reset(MouseDriver&);  // function 0
void mouse_show(MouseDriver&);         // function 1
void mouse_hide(MouseDriver&);         // function 2
MouseState mouse_state(const MouseDriver&);          // function 3
void mouse_move_to(MouseDriver&, int x, int y);      // function 4, held inside the limits
MouseClicks mouse_presses(MouseDriver&, int button);   // function 5; 0 left, 1 right; resets that count
MouseClicks mouse_releases(MouseDriver&, int button);  // function 6
void mouse_x_limits(MouseDriver&, int min, int max);   // function 7
void mouse_y_limits(MouseDriver&, int min, int max);   // function 8
void mouse_set_shape(MouseDriver&, const PointerShape&);  // function 9
void mouse_sensitivity(MouseDriver&, int horizontal, int vertical, int threshold);  // function 1Ah

bool mouse_visible(const MouseDriver&);

// The pointer as a drawing pass finds it, for putting it back when the pass is drawn again
// from the start.
struct PointerSave {
    int visibility = 0;
    std::uint64_t generation = 0;
};
PointerSave save_pointer(const MouseDriver&);
// The show count as saved; the pointer counts as changed when anything changed it since.
void restore_pointer(MouseDriver&, const PointerSave&);
// The show count that shows and hides counted away from the driver (a drawing thread's) made
// of it; the pointer counts as changed when the count does.
void set_pointer_visibility(MouseDriver&, int visibility);

// What a host reports: the pointer moved to an absolute screen position (held inside the
// limits), a button went down or up at the present position.
void mouse_host_move(MouseDriver&, int x, int y);
void mouse_host_button(MouseDriver&, int button, bool down);

// The pointer composed over an absolute screen pixel of colour index `index`: the index the
// viewer sees there. Pixels outside the pointer's 16x16 box come back unchanged.
int pointer_over(const MouseDriver&, int x, int y, int index);

// The driver's own default shape, an arrow, installed by reset.
extern const PointerShape kDefaultPointer;

}  // namespace zelk
