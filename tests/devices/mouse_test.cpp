// The mouse driver's counters, limits, visibility and pointer composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/devices.h"
#include "devices/mouse.h"
#include "devices/window_host.h"

namespace zelk {
namespace {

TEST(MouseDriver, ResetReportsButtonsOrNoMouse) {
    MouseDriver m;
    mouse_host_move(m, 10, 10);
    mouse_host_button(m, 0, true);
    mouse_show(m);
    const MouseReset r = mouse_reset(m);
    EXPECT_EQ(r.status, 0xFFFF);
    EXPECT_EQ(r.buttons, 2);
    EXPECT_FALSE(mouse_visible(m));  // hidden after a reset
    EXPECT_EQ(mouse_presses(m, 0).count, 0);  // earlier clicks forgotten
    EXPECT_EQ(mouse_state(m).x, 320);

    MouseDriver none;
    none.installed = false;
    EXPECT_EQ(mouse_reset(none).buttons, 0);
    EXPECT_EQ(mouse_reset(none).status, 0);
}

TEST(MouseDriver, ShowHideCounterNeverRisesAboveZero) {
    struct Case {
        const char* ops;  // s = show, h = hide
        bool visible;
    };
    const Case cases[] = {
        {"", false},      {"s", true},      {"ss", true},     {"sssh", false}, {"ssshs", true},
        {"hs", false},    {"hss", true},    {"hhs", false},   {"hhss", false}, {"hhsss", true},
    };
    for (const Case& c : cases) {
        MouseDriver m;
        mouse_reset(m);  // starts hidden at -1
        for (const char* p = c.ops; *p; ++p) *p == 's' ? mouse_show(m) : mouse_hide(m);
        EXPECT_EQ(mouse_visible(m), c.visible) << c.ops;
        EXPECT_LE(m.visibility, 0) << c.ops;
    }
}

TEST(MouseDriver, PressAndReleaseCountsAreResetByEachQuery) {
    MouseDriver m;
    mouse_reset(m);
    mouse_host_move(m, 100, 50);
    mouse_host_button(m, 0, true);
    mouse_host_button(m, 0, false);
    mouse_host_move(m, 200, 60);
    mouse_host_button(m, 0, true);
    mouse_host_button(m, 1, true);

    MouseClicks c = mouse_presses(m, 0);
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.state, 1);  // still down
    EXPECT_EQ(c.x, 200);    // position of the last press
    EXPECT_EQ(c.y, 60);
    EXPECT_EQ(mouse_presses(m, 0).count, 0);  // the query emptied it

    c = mouse_releases(m, 0);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.x, 100);
    EXPECT_EQ(mouse_releases(m, 0).count, 0);

    // The right button keeps its own count.
    c = mouse_presses(m, 1);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.state, 1);
    const MouseState s = mouse_state(m);
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.right, 1);
    // A button the driver does not have reports nothing and touches nothing.
    EXPECT_EQ(mouse_presses(m, 2).count, 0);
    EXPECT_EQ(mouse_presses(m, -1).count, 0);
}

TEST(MouseDriver, LimitsHoldThePointerAndMoveItInside) {
    struct Case {
        int x_min, x_max, y_min, y_max;
        int move_x, move_y;
        int x, y;
    };
    const Case cases[] = {
        {1, 638, 1, 430, 0, 0, 1, 1},
        {1, 638, 1, 430, 700, 479, 638, 430},
        {50, 100, 50, 100, 75, 80, 75, 80},
        {100, 50, 100, 50, 0, 0, 50, 50},          // given the wrong way round
        {-100, 9999, -5, 9999, 9999, -50, 639, 0},  // held on the screen
    };
    for (const Case& c : cases) {
        MouseDriver m;
        mouse_reset(m);
        mouse_x_limits(m, c.x_min, c.x_max);
        mouse_y_limits(m, c.y_min, c.y_max);
        mouse_move_to(m, c.move_x, c.move_y);
        EXPECT_EQ(mouse_state(m).x, c.x);
        EXPECT_EQ(mouse_state(m).y, c.y);
        mouse_host_move(m, c.move_x, c.move_y);  // the host's reports are held too
        EXPECT_EQ(mouse_state(m).x, c.x);
    }
    // Narrowing the range moves a pointer outside it inside.
    MouseDriver m;
    mouse_reset(m);
    mouse_move_to(m, 600, 470);
    mouse_y_limits(m, 1, 425);
    EXPECT_EQ(mouse_state(m).y, 425);
    mouse_x_limits(m, 1, 574);
    EXPECT_EQ(mouse_state(m).x, 574);
}

TEST(MouseDriver, PointerIsComposedOverThePictureAndNeverIntoThePlanes) {
    PointerShape shape{};
    for (int r = 0; r < 16; ++r) {
        shape.screen_mask[r] = 0xFFFF;
        shape.cursor_mask[r] = 0;
    }
    shape.screen_mask[0] = 0x3FFF;  // row 0: columns 0, 1 cleared ...
    shape.cursor_mask[0] = 0x6000;  // ... then column 1 and 2 inverted
    shape.hot_x = 1;
    shape.hot_y = 0;
    MouseDriver m;
    mouse_reset(m);
    mouse_set_shape(m, shape);
    mouse_move_to(m, 101, 200);
    mouse_show(m);

    Display d;
    set_colour(d, 5);
    draw_rectangle(d, true, 0, 0, 639, 479);
    const auto planes = d.planes;
    std::vector<std::uint8_t> idx;
    compose_indexes(d, &m, idx);
    auto at = [&](int x, int y) { return idx[y * SCREEN_WIDTH + x]; };
    EXPECT_EQ(at(100, 200), 0);       // cleared by the screen mask
    EXPECT_EQ(at(101, 200), 15);      // cleared, then inverted
    EXPECT_EQ(at(102, 200), 5 ^ 15);  // kept, then inverted
    EXPECT_EQ(at(103, 200), 5);
    EXPECT_EQ(at(99, 200), 5);        // outside the pointer's box
    EXPECT_EQ(d.planes, planes);

    // A saved rectangle under the pointer holds the picture only.
    std::vector<std::uint8_t> block(image_size(96, 196, 110, 204));
    save_image(d, 96, 196, 110, 204, block.data());
    Display e;
    put_image(e, 96, 196, block.data(), block.size(), WriteMode::Replace);
    EXPECT_EQ(screen_pixel(e, 101, 200), 5);

    // Hidden, it is not composed at all; nor near the edge does it reach outside the screen.
    mouse_hide(m);
    compose_indexes(d, &m, idx);
    EXPECT_EQ(at(101, 200), 5);
    mouse_show(m);
    mouse_move_to(m, 639, 479);
    compose_indexes(d, &m, idx);
    EXPECT_EQ(at(638, 479), 0);
    EXPECT_EQ(at(639, 479), 15);
    compose_indexes(d, nullptr, idx);
    EXPECT_EQ(at(639, 479), 5);
}

}  // namespace
}  // namespace zelk
