/*
 * Exercises the interactive viewer against headless devices and checks what ends up on the screen,
 * in the button states and in the status lines. The usual path is to build a rig, call
 * enter_viewer, feed a key, a click or a pointer move, call poll_viewer to act on it, then read
 * pixels or cells back. Input meant as a command has to come after enter_viewer, because earlier
 * presses are dropped. Expected pictures are drawn on a second, fresh Display and compared with
 * the viewer's. Colour 12 serves as a mark the viewer itself does not draw here: whether it
 * survives tells whether a redraw ran. A few file-scope variables carry findings out of the hooks
 * that run during a pass, and the tests using them reset them first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/pointer_shapes.h"
#include "viewer/readouts.h"
#include "viewer/screen_layout.h"
#include "core/program_exit.h"
#include "support/temp_dir.h"
#include "viewer_rig.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

using test::pixels;
using test::RecordBytes;
using test::status_line;
using test::ViewerRig;

// A square of lines around the limits' middle, so every pass draws something.
RecordBytes square() {
    // The default limits span 0 to 100, so a square from 40 to 60 is centred on (50, 50). Its
    // sides also lie on multiples of 10, which the grid tests below rely on.
    RecordBytes r;
    r.line(40, 40, 60, 40).line(60, 40, 60, 60).line(60, 60, 40, 60).line(40, 60, 40, 40);
    return r;
}


// Checks the whole first layout by sampling single pixels for flat areas and comparing full
// rectangles where a picture or text is expected.
TEST(ViewerScreen, FirstPassLaysOutFramePanelButtonsCaptionsAndLogo) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    const Display& d = rig.display();
    EXPECT_EQ(screen_pixel(d, 0, 0), 14) << "yellow frame";
    EXPECT_EQ(screen_pixel(d, 575, 200), 14);
    EXPECT_EQ(screen_pixel(d, 300, 431), 14);
    EXPECT_EQ(screen_pixel(d, 578, 10), 1) << "blue panel";
    EXPECT_EQ(screen_pixel(d, 581, 5), 8) << "the panel's engraved line, dark at the top";
    EXPECT_EQ(screen_pixel(d, 634, 100), 7) << "and light at the right";

    // The pointer to member lets one table row name its button, so the same checks run over all of
    // PanelButtons' rows.
    struct Case {
        PanelButton PanelButtons::*button;
        int colour, y, height, width;
        const char* picture;
    };
    // The picture buttons step down by 50 pixels and the small toggles by 15. An empty picture
    // name marks a toggle whose face is plain colour.
    const Case cases[] = {
        {&PanelButtons::zoom_out_button, 3, 20, 30, 40, "zoomo"},
        {&PanelButtons::zoom_window_button, 3, 70, 30, 40, "zoomw"},
        {&PanelButtons::centre_button, 2, 120, 30, 40, "center"},
        {&PanelButtons::info_button, 5, 170, 30, 40, "info"},
        {&PanelButtons::distance_button, 2, 220, 30, 40, "dist"},
        {&PanelButtons::snapshot_button, 4, 270, 30, 40, "snapshot"},
        {&PanelButtons::quit_button, 4, 320, 30, 40, "quit"},
        {&PanelButtons::fill_button, 6, 370, 10, 10, ""},
        {&PanelButtons::grid_button, 4, 385, 10, 10, ""},
        {&PanelButtons::fast_button, 2, 400, 10, 10, ""},
    };
    for (const Case& c : cases) {
        const PanelButton& b = rig.v().buttons.*c.button;
        SCOPED_TRACE(c.y);
        EXPECT_EQ(b.x, 588);
        EXPECT_EQ(b.y, c.y);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.colour, c.colour);
        EXPECT_EQ(b.state, 0);
        EXPECT_STREQ(b.image_name, c.picture);
        // Raised: light grey above and left, dark grey below and right, outside the face.
        const int n = bevel_width(b) - 1;
        // The offset n reaches the outermost ring of the bevel. Each side is sampled at its
        // midpoint, clear of the corners where light and dark meet: with a bevel two pixels wide,
        // n is 1 and the zoom-out button is read at (608, 19), (587, 35), (608, 51) and (629, 35).
        EXPECT_EQ(screen_pixel(d, b.x + b.width / 2, b.y - n), 7);
        EXPECT_EQ(screen_pixel(d, b.x - n, b.y + b.height / 2), 7);
        EXPECT_EQ(screen_pixel(d, b.x + b.width / 2, b.y + b.height + n), 8);
        EXPECT_EQ(screen_pixel(d, b.x + b.width + n, b.y + b.height / 2), 8);
        // A toggle is 10 by 10, so an offset of 5 lands in the middle of its face, away from the
        // bevel.
        if (c.picture[0] == '\0') {
            EXPECT_EQ(screen_pixel(d, b.x + 5, b.y + 5), c.colour);
        } else {
            // The face is the archive's picture, pixel for pixel.
            Display expected;
            // The expected picture comes from the same loader the comparison is about. With a
            // missing entry both sides could show the placeholder and agree, so a placeholder is
            // ruled out before the pixels are compared.
            const std::vector<std::uint8_t> image = load_resource(rig.archive, c.picture);
            ASSERT_TRUE(is_image_block(image));
            ASSERT_NE(image, placeholder_image()) << "the build's archive holds " << c.picture;
            put_image(expected, b.x, b.y, image.data(), image.size(), WriteMode::Replace);
            // Width and height are read from the first four bytes, low byte first. The comparison
            // leaves out one pixel on each edge, where the bevel may cover the picture: for a
            // width of 40 at x 588 it runs from 589 to 626.
            const int w = image[0] | image[1] << 8, h = image[2] | image[3] << 8;
            EXPECT_EQ(pixels(d, b.x + 1, b.y + 1, b.x + w - 2, b.y + h - 2),
                      pixels(expected, b.x + 1, b.y + 1, b.x + w - 2, b.y + h - 2));
        }
    }

    // Captions in the small font, white, beside the three small buttons.
    Display expected;
    // A separate TextState is used, so the expected captions do not depend on any font the viewer
    // has loaded into the rig's own.
    TextState text;
    load_font(text.font, "8x5.fon");
    draw_string(expected, text, 601, 379, "Fill", 0, 0, 0);
    draw_string(expected, text, 601, 394, "Grid", 0, 0, 0);
    draw_string(expected, text, 601, 409, "Fast", 0, 0, 0);
    int ink = 0;
    for (int y = 365; y <= 412; ++y)
        for (int x = 599; x <= 636; ++x) {
            // Only white against not white is compared, since the fresh display has no blue panel
            // behind its text. The test works both ways: missing ink fails, and so does stray
            // white. The area begins at x 599, to the right of the toggles.
            const bool caption = screen_pixel(expected, x, y) == 15;
            ink += caption;
            EXPECT_EQ(screen_pixel(d, x, y) == 15, caption) << x << "," << y;
        }
    // Without this floor, an expected picture with no text at all would match a panel with no
    // captions.
    EXPECT_GT(ink, 40) << "the captions have ink to compare";

    // The logo fills the lower right corner, 64 by 50 pixels from (576, 430), and here the edges
    // are compared too.
    const std::vector<std::uint8_t> logo = load_resource(rig.archive, "zelk");
    ASSERT_NE(logo, placeholder_image());
    Display logo_only;
    put_image(logo_only, 576, 430, logo.data(), logo.size(), WriteMode::Replace);
    EXPECT_EQ(pixels(d, 576, 430, 639, 479), pixels(logo_only, 576, 430, 639, 479));

    // Text cells are 8 by 16 pixels, so row 28 starts at y 27 * 16 = 432, just under the frame
    // line at 431, and column 70 ends at x 559, short of the logo at 576.
    EXPECT_EQ(d.tw_row1, 28);
    EXPECT_EQ(d.tw_row2, 30);
    EXPECT_EQ(d.tw_col1, 1);
    EXPECT_EQ(d.tw_col2, 70);
    // On entry the view equals the limits, which gives a factor of one.
    EXPECT_EQ(status_line(d, 3, 2, 12), "Zoom = 1.000");
}

// The pass shows and hides the pointer around every record; each of those lets the host look.
bool shape_is(const PointerShape& a, const PointerShape& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Set by the hook below and read after the redraw; the test clears it before installing the hook.
bool g_busy_seen = false;
// The hook's argument is taken as the Devices it runs for. The result is accumulated, so a later
// look that finds another shape does not erase an earlier sighting of the busy pointer.
void note_busy_pointer(void* devices) {
    const MouseDriver& m = static_cast<Devices*>(devices)->mouse;
    g_busy_seen = g_busy_seen || shape_is(m.shape, POINTER_BUSY);
}

// Calls redraw without enter_viewer, so the first redraw also has to do the screen layout by
// itself.
TEST(ViewerScreen, ARedrawShowsTheBusyPointerWhileItDrawsAndTheArrowAfter) {
    ViewerRig rig(square());
    g_busy_seen = false;
    rig.mouse().busy_hook = note_busy_pointer;
    redraw(rig.v(), rig.v().info.limits);
    EXPECT_TRUE(g_busy_seen);
    EXPECT_TRUE(mouse_visible(rig.mouse()));
    EXPECT_TRUE(shape_is(rig.mouse().shape, POINTER_ARROW));
    EXPECT_EQ(rig.v().view.screen_ready, 1) << "the first redraw lays out the screen";
}

// Repeats a pass over the same view and looks for damage to something only the first pass should
// have drawn.
TEST(ViewerScreen, LaterPassesTouchOnlyTheDrawingArea) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    Display& d = rig.display();
    // Paint over the panel: a later pass must not lay it out again.
    set_viewport(d, 0, 0, 639, 479);
    set_colour(d, 12);
    draw_rectangle(d, true, 600, 100, 610, 110);
    // Goes back from the full screen to the area inside the frame lines at 0, 575 and 431 before
    // the viewer draws again.
    set_viewport(d, 1, 1, 574, 430);
    redraw(rig.v(), rig.v().view_window);
    // This point is inside the painted rectangle and in the gap between the buttons at y 70 and y
    // 120, so a repainted panel would turn it blue.
    EXPECT_EQ(screen_pixel(d, 605, 105), 12);
}

TEST(ViewerScreen, MissingArchiveShowsPlaceholdersAndTheViewerRuns) {
    ViewerRig rig(square());
    // The archive is closed before the entry, so the pictures are already unavailable when the
    // first pass lays out the panel.
    close_resource_archive(rig.archive);
    enter_viewer(rig.v());
    const std::vector<std::uint8_t> ph = placeholder_image();
    Display expected;
    const PanelButton& b = rig.v().buttons.zoom_out_button;
    put_image(expected, b.x, b.y, ph.data(), ph.size(), WriteMode::Replace);
    // Inside the bevel, which is drawn over the picture's edge.
    EXPECT_EQ(pixels(rig.display(), b.x + 1, b.y + 1, b.x + 14, b.y + 10),
              pixels(expected, b.x + 1, b.y + 1, b.x + 14, b.y + 10));
}

// The flags are set before enter_viewer, which has to derive the button states from them rather
// than start with all toggles raised.
TEST(ViewerEntry, TogglesOfFlagsAlreadySetArePressedAndThePointerIsPlaced) {
    struct Case {
        std::uint8_t bits;
        int fill, grid, fast;
    };
    // The last row adds DISPLAY_QUIET, a bit without a toggle here, to show that it disturbs none
    // of the three states.
    const Case cases[] = {{0, 0, 0, 0}, {DISPLAY_FILL, 1, 0, 0}, {DISPLAY_GRID | DISPLAY_FAST, 0, 1, 1},
                          {DISPLAY_FILL | DISPLAY_GRID | DISPLAY_FAST | DISPLAY_QUIET, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        ViewerRig rig(square());
        rig.flags.bits = c.bits;
        enter_viewer(rig.v());
        EXPECT_EQ(rig.v().buttons.fill_button.state, c.fill);
        EXPECT_EQ(rig.v().buttons.grid_button.state, c.grid);
        EXPECT_EQ(rig.v().buttons.fast_button.state, c.fast);
        // A pressed toggle is sunken: dark grey above it.
        const PanelButton& f = rig.v().buttons.fill_button;
        EXPECT_EQ(screen_pixel(rig.display(), f.x + 5, f.y), c.fill ? 8 : 7);
        // The pointer starts near the middle of the drawing area, and its vertical range of 1 to
        // 430 matches the area between the frame lines.
        EXPECT_EQ(rig.mouse().x, 286);
        EXPECT_EQ(rig.mouse().y, 214);
        EXPECT_EQ(rig.mouse().y_min, 1);
        EXPECT_EQ(rig.mouse().y_max, 430);
        EXPECT_EQ(rig.mouse().mickeys_x, 30);
        EXPECT_EQ(rig.mouse().mickeys_y, 40);
        EXPECT_EQ(rig.mouse().double_speed, 50);
        EXPECT_EQ(rig.v().pointer_step, 1);
    }
}

// The same click after the entry ends the viewer, as QuitByKeysAndByTheButton shows, so a poll
// that returns true here means the press was discarded.
TEST(ViewerEntry, PressesMadeBeforeTheViewerIsReadyAreNoCommands) {
    ViewerRig rig(square());
    rig.click(600, 335);  // on the quit button, before the entry
    enter_viewer(rig.v());
    EXPECT_TRUE(poll_viewer(rig.v()));
}

// Checks the table in both directions: from a key code to its function and button, and from a
// position to its command.
TEST(CommandTable, KeysAndButtonsFindTheirCommands) {
    struct Case {
        int code;
        CommandFunction run;
        PanelButton PanelButtons::*button;
    };
    // Plain keys use their character code; extended keys carry the scan code in the high byte with
    // a zero low byte, so 0x4800 is the up arrow. Both cases of a letter share a command except R
    // and r, which move the pointer step in opposite directions. A null button means the command
    // has no place on the panel.
    const Case cases[] = {
        {'+', zoom_in_step, nullptr},
        {'-', zoom_out_step, nullptr},
        {'B', toggle_background, nullptr},
        {'b', toggle_background, nullptr},
        {'C', centre_view, &PanelButtons::centre_button},
        {'c', centre_view, &PanelButtons::centre_button},
        {'D', distance_tool, &PanelButtons::distance_button},
        {'E', zoom_to_extents, nullptr},
        {'e', zoom_to_extents, nullptr},
        {'d', distance_tool, &PanelButtons::distance_button},
        {'F', toggle_fill, &PanelButtons::fill_button},
        {'f', toggle_fill, &PanelButtons::fill_button},
        {'G', toggle_grid, &PanelButtons::grid_button},
        {'g', toggle_grid, &PanelButtons::grid_button},
        {'I', information_window, &PanelButtons::info_button},
        {'i', information_window, &PanelButtons::info_button},
        {'O', zoom_to_limits, &PanelButtons::zoom_out_button},
        {'o', zoom_to_limits, &PanelButtons::zoom_out_button},
        {'Q', quit_viewer, &PanelButtons::quit_button},
        {'q', quit_viewer, &PanelButtons::quit_button},
        {'R', larger_pointer_step, nullptr},
        {'r', smaller_pointer_step, nullptr},
        {'W', zoom_window, &PanelButtons::zoom_window_button},
        {'w', zoom_window, &PanelButtons::zoom_window_button},
        {0x3F00, layer_control_window, nullptr},
        {0x4300, snapshot_tool, &PanelButtons::snapshot_button},
        {0x4400, photo_tool, nullptr},
        {0x4800, pointer_up, nullptr},
        {0x4B00, pointer_left, nullptr},
        {0x4D00, pointer_right, nullptr},
        {0x5000, pointer_down, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Command* command = command_for_key(c.code);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->run, c.run);
        EXPECT_EQ(command->button, c.button);
    }
    // The code 'E' + 1000 is 1069, or 0x042D, whose low byte is '-'. It must find nothing, so a
    // lookup has to compare the whole code and not just its low byte.
    for (int code : {0, int('x'), int('E') + 1000, int('z'), int(' '), 0x3B00, 0x4700})
        EXPECT_EQ(command_for_key(code), nullptr) << code;
    // The fast toggle has a button and no key.
    ViewerRig rig(square());
    enter_viewer(rig.v());
    const Command* fast = command_for_press(rig.v(), 593, 405);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->run, toggle_fast);
}

// The edge itself does not count as a hit, on either side.
TEST(CommandTable, PressesHitButtonsOnlyInsideTheirEdges) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    struct Case {
        int x, y;
        PanelButton PanelButtons::*button;
    };
    // The zoom-out button starts at x 588 and is 40 wide: 588 and 628 miss while 589 and 627 hit.
    // Likewise y 380 is the fill toggle's 370 + 10 and misses, and (615, 375) lies on its caption
    // rather than on the button.
    const Case cases[] = {
        {589, 21, &PanelButtons::zoom_out_button}, {588, 35, nullptr}, {628, 35, nullptr},
        {627, 49, &PanelButtons::zoom_out_button}, {600, 60, nullptr}, {600, 335, &PanelButtons::quit_button},
        {593, 375, &PanelButtons::fill_button},    {593, 390, &PanelButtons::grid_button},
        {593, 380, nullptr},                       {300, 200, nullptr}, {615, 375, nullptr},
    };
    for (const Case& c : cases) {
        const Command* command = command_for_press(rig.v(), c.x, c.y);
        // A miss gives no command, which is mapped to a null button so that hits and misses fit
        // one table.
        EXPECT_EQ(command ? command->button : nullptr, c.button) << c.x << "," << c.y;
    }
}

// Thirty presses are more than either direction needs, so the step must both reach its bound and
// stay there. Falling stops at 2, although the step is 1 on entry.
TEST(CommandLoop, PointerStepRisesToTwentyAndFallsToTwo) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    for (int i = 0; i < 30; ++i) {
        rig.key('R');
        poll_viewer(rig.v());
    }
    EXPECT_EQ(rig.v().pointer_step, 20);
    for (int i = 0; i < 30; ++i) {
        rig.key('r');
        poll_viewer(rig.v());
    }
    EXPECT_EQ(rig.v().pointer_step, 2);
}

TEST(CommandLoop, ArrowKeysMoveThePointerByTheStepInsideTheLimits) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    rig.v().pointer_step = 5;
    struct Case {
        int code, x, y;
    };
    // The rows form a chain from the entry position (286, 214) with a step of 5, each starting
    // where the one before ended, so their order matters.
    const Case cases[] = {{0x4800, 286, 209}, {0x4B00, 281, 209}, {0x4D00, 286, 209}, {0x5000, 286, 214}};
    for (const Case& c : cases) {
        rig.key(c.code);
        poll_viewer(rig.v());
        EXPECT_EQ(rig.mouse().x, c.x) << c.code;
        EXPECT_EQ(rig.mouse().y, c.y) << c.code;
    }
    rig.v().pointer_step = 20;
    // From (630, 5) a step of 20 would lead to x 650 and y -15, so both moves have to be cut off
    // at a limit.
    mouse_move_to(rig.mouse(), 630, 5);
    for (int code : {0x4D00, 0x4800}) {
        rig.key(code);
        poll_viewer(rig.v());
    }
    EXPECT_EQ(rig.mouse().x, 638) << "the loop's right limit";
    EXPECT_EQ(rig.mouse().y, 1) << "the drawing area's top";
}

TEST(CommandLoop, QuitByKeysAndByTheButton) {
    struct Case {
        int key;
        bool click;
        int result;
    };
    // Each way out needs a new rig, because the viewer has ended after the first. The result tells
    // them apart: a key returns its own code, the button returns 1.
    for (const Case c : {Case{'Q', false, 'Q'}, Case{'q', false, 'q'}, Case{0, true, 1}}) {
        ViewerRig rig(square());
        enter_viewer(rig.v());
        if (c.click)
            rig.click(600, 335);
        else
            rig.key(c.key);
        EXPECT_FALSE(poll_viewer(rig.v()));
        EXPECT_EQ(rig.v().result, c.result);
    }
}

// Pins down the order within a poll: the click is handled first and the key stays queued, so
// neither is lost.
TEST(CommandLoop, AKeyWithAClickInTheSamePollWaitsForTheNextPoll) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    rig.click(600, 35);  // zoom out to the limits: no change of the view
    rig.key('+');
    ASSERT_TRUE(poll_viewer(rig.v()));
    // A button press records its command by the key letter, here the one for zooming to the
    // limits.
    EXPECT_EQ(rig.v().command, 'O');
    EXPECT_FLOAT_EQ(rig.v().view_window.x_min, 0);
    ASSERT_TRUE(poll_viewer(rig.v()));
    EXPECT_EQ(rig.v().command, '+');
    // Zooming in halves the view about its centre: 0 to 100 becomes 25 to 75.
    EXPECT_FLOAT_EQ(rig.v().view_window.x_min, 25);
}

// The positions are the drawing area, the gaps below the zoom-out and quit buttons, a spot right
// of the fill toggle and the panel's margin.
TEST(CommandLoop, ClicksOffTheButtonsStartNoCommand) {
    for (auto [x, y] : {std::pair{300, 200}, {600, 60}, {600, 360}, {620, 375}, {580, 10}}) {
        ViewerRig rig(square());
        enter_viewer(rig.v());
        Display& d = rig.display();
        // A mark in the drawing area shows whether a redraw ran.
        set_colour(d, 12);
        set_pixel(d, 10, 10);
        // The comparison stops at y 430 because the status lines below may change as the pointer
        // moves.
        const std::vector<int> before = pixels(d, 0, 0, 639, 430);
        rig.click(x, y);
        ASSERT_TRUE(poll_viewer(rig.v()));
        EXPECT_EQ(rig.v().command, 0) << x << "," << y;
        EXPECT_EQ(pixels(d, 0, 0, 639, 430), before) << x << "," << y;
        EXPECT_EQ(rig.v().view_window.x_max, 100);
    }
}

TEST(CommandLoop, PointerShapeFollowsWhereItIs) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    struct Case {
        int x, y;
        const PointerShape* shape;
    };
    // Hand and arrow alternate, so every row after the first requires a change of shape and a
    // pointer left as it was would fail.
    const Case cases[] = {{300, 200, &POINTER_ARROW}, {600, 35, &POINTER_HAND}, {600, 60, &POINTER_ARROW},
                          {593, 405, &POINTER_HAND},  {200, 100, &POINTER_ARROW}};
    for (const Case& c : cases) {
        mouse_host_move(rig.mouse(), c.x, c.y);
        poll_viewer(rig.v());
        EXPECT_EQ(std::memcmp(&rig.mouse().shape, c.shape, sizeof(PointerShape)), 0) << c.x << "," << c.y;
    }
    // Over the drawing the position readout follows the pointer.
    mouse_host_move(rig.mouse(), 287, 215);
    poll_viewer(rig.v());
    // The expected number uses the display's own pixel mapping, so the test checks that the
    // readout follows the pointer and not the mapping itself. The label and the ten-wide field
    // make up the 13 cells read.
    double wx, wy;
    pixel_to_world(rig.display(), 287, 215, wx, wy);
    char expected[40];
    std::snprintf(expected, sizeof expected, "x= %10.4f", wx);
    EXPECT_EQ(status_line(rig.display(), 1, 2, 13), expected);
}

// The background is palette entry 0, so its pixels change colour without being touched. The grid
// dots are pixels with a colour number of their own and have to be painted again.
TEST(CommandLoop, BackgroundTogglesPaletteEntryZeroAndRecoloursTheGridWithoutARedraw) {
    ViewerRig rig(square());
    rig.flags.bits = DISPLAY_GRID;
    rig.info.grid_spacing_x = rig.info.grid_spacing_y = 10;
    enter_viewer(rig.v());
    Display& d = rig.display();
    int gx, gy;
    // World (10, 10) is a grid point well outside the square, so nothing but a dot can colour it.
    world_to_pixel(d, 10, 10, gx, gy);
    set_colour(d, 12);
    set_pixel(d, 5, 5);  // survives only when nothing is redrawn
    EXPECT_EQ(get_pixel(d, gx, gy), 7);
    rig.key('B');
    poll_viewer(rig.v());
    EXPECT_EQ(rig.view.background, 7);
    EXPECT_EQ(d.palette[0].r, 44);
    EXPECT_EQ(d.palette[0].g, 44);
    EXPECT_EQ(d.palette[0].b, 44);
    EXPECT_EQ(get_pixel(d, gx, gy), 8) << "dark dots on grey";
    EXPECT_EQ(get_pixel(d, 5, 5), 12);
    rig.key('b');
    poll_viewer(rig.v());
    EXPECT_EQ(rig.view.background, 0);
    EXPECT_EQ(d.palette[0].r, 0);
    EXPECT_EQ(get_pixel(d, gx, gy), 7);
    EXPECT_EQ(get_pixel(d, 5, 5), 12);
}

// Switching on can simply add dots, but switching off cannot just erase them: a dot may lie on a
// line, and blanking it would leave a gap there.
TEST(CommandLoop, GridOnDrawsTheDotsWithoutARedrawAndOffLeavesThePictureAsNeverGridded) {
    ViewerRig rig(square());  // its corners and sides lie on grid points
    rig.info.grid_spacing_x = rig.info.grid_spacing_y = 10;
    enter_viewer(rig.v());
    Display& d = rig.display();
    // The reference is taken before the colour 12 mark is set, and the last comparison depends on
    // that order.
    const std::vector<int> never_gridded = pixels(d, 1, 1, 574, 430);
    int gx, gy, lx, ly;
    world_to_pixel(d, 10, 10, gx, gy);
    world_to_pixel(d, 50, 40, lx, ly);  // a grid point on the square's bottom side
    ASSERT_EQ(get_pixel(d, lx, ly), 15);
    set_colour(d, 12);
    set_pixel(d, 5, 5);
    EXPECT_EQ(get_pixel(d, gx, gy), 0);
    rig.key('g');
    poll_viewer(rig.v());
    EXPECT_TRUE(rig.flags.has(DISPLAY_GRID));
    EXPECT_EQ(rig.v().buttons.grid_button.state, 1);
    EXPECT_EQ(get_pixel(d, gx, gy), 7);
    EXPECT_EQ(get_pixel(d, 5, 5), 12) << "the dots come without a redraw";
    rig.key('G');
    poll_viewer(rig.v());
    EXPECT_FALSE(rig.flags.has(DISPLAY_GRID));
    EXPECT_EQ(rig.v().buttons.grid_button.state, 0);
    EXPECT_EQ(get_pixel(d, gx, gy), 0);
    EXPECT_EQ(get_pixel(d, lx, ly), 15) << "no hole where a dot lay on the line";
    // The reference lacks the mark at (5, 5), so equality also shows that switching the grid off
    // redrew the picture.
    EXPECT_EQ(pixels(d, 1, 1, 574, 430), never_gridded);
}

// Grid spacing is set while the flag is off. Recolouring that looked only at the spacing would
// paint dots over the square's sides, which both checks below would catch.
TEST(CommandLoop, BackgroundWithTheGridOffPaintsNoDots) {
    ViewerRig rig(square());
    rig.info.grid_spacing_x = rig.info.grid_spacing_y = 10;
    enter_viewer(rig.v());
    Display& d = rig.display();
    const std::vector<int> black = pixels(d, 1, 1, 574, 430);
    rig.key('B');
    poll_viewer(rig.v());
    int lx, ly;
    world_to_pixel(d, 50, 40, lx, ly);
    EXPECT_EQ(get_pixel(d, lx, ly), 15) << "the line under a grid point is whole on grey";
    rig.key('B');
    poll_viewer(rig.v());
    EXPECT_EQ(pixels(d, 1, 1, 574, 430), black);
}

TEST(CommandLoop, FillAndFastToggleTheirFlagsAndRedraw) {
    struct Case {
        int key;
        int click_x, click_y;
        std::uint8_t bit;
        PanelButton PanelButtons::*button;
    };
    // A key of 0 means the row uses its click position instead. Fast appears only as a click
    // because it has no key.
    const Case cases[] = {{'f', 0, 0, DISPLAY_FILL, &PanelButtons::fill_button},
                          {0, 593, 375, DISPLAY_FILL, &PanelButtons::fill_button},
                          {0, 593, 405, DISPLAY_FAST, &PanelButtons::fast_button}};
    for (const Case& c : cases) {
        ViewerRig rig(square());
        enter_viewer(rig.v());
        Display& d = rig.display();
        set_colour(d, 12);
        set_pixel(d, 5, 5);
        // The first round switches the flag on and the second switches it off again.
        for (int round = 1; round <= 2; ++round) {
            if (c.key)
                rig.key(c.key);
            else
                rig.click(c.click_x, c.click_y);
            poll_viewer(rig.v());
            EXPECT_EQ(rig.flags.has(c.bit), round == 1);
            EXPECT_EQ((rig.v().buttons.*c.button).state, round == 1 ? 1 : 0);
            EXPECT_EQ(get_pixel(d, 5, 5), 0) << "redrawn";
        }
    }
    ViewerRig rig(square());
    enter_viewer(rig.v());
    rig.key('F');
    poll_viewer(rig.v());
    EXPECT_FALSE(rig.flags.has(DISPLAY_FAST)) << "F is fill, not fast";
}

TEST(Readouts, PositionAndZoomTextsAtTheirCells) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    Display& d = rig.display();
    // The window is set on the display directly, since the readout functions work from the Display
    // alone. World y grows upwards, so pixel row 0 shows the upper bound, 100.
    set_world_window(d, -2000, 0, 1000, 100);
    struct Case {
        double wx;
        const char* text;
    };
    // The world x of pixel 0 is the window's left edge: -2000 right-aligned in ten.
    show_position(d, 0, 0);
    int colour = 0;
    EXPECT_EQ(status_line(d, 1, 1, 16, &colour), " x= -2000.0000  ");
    EXPECT_EQ(colour, 15);
    EXPECT_EQ(status_line(d, 2, 1, 16), " y=   100.0000  ");
    // A value too long for its field loses decimals rather than running into the distance
    // readout at column 17; one longer still takes the exponent form. Never a digit cut.
    struct Long {
        double x_min;
        const char* text;
    };
    // Twelve cells are left for the value, columns 5 to 16. With four decimals -123456789 would
    // take 15, so it keeps one decimal and fits exactly; -12345678901 fits only with none; -1.5e20
    // fits only as an exponent.
    const Long longs[] = {{-123456789, "x= -123456789.0 "}, {-12345678901.0, "x= -12345678901 "},
                          {-1.5e20, "x= -1.500e+20   "}};
    for (const Long& l : longs) {
        set_world_window(d, l.x_min, 0, 1000, 100);
        show_position(d, 0, 0);
        EXPECT_EQ(status_line(d, 1, 2, 16), l.text);
    }

    // Shows a very long zoom text first, so that the short one after it has something to clear.
    show_zoom(d, {0, 0, 1000, 100}, {0, 0, 1.0f / 1024, 1});
    char long_zoom[40];
    // The small addend in the divisor keeps a view of no width from dividing by zero. Here it
    // gives about 1022952, a text of 19 characters, which is why 19 cells are read for the shorter
    // text.
    std::snprintf(long_zoom, sizeof long_zoom, "Zoom = %.3fx", double(float(1000 / (1.0 / 1024 + 0.000001))));
    ASSERT_GE(std::string(long_zoom).size(), 18u);
    EXPECT_EQ(status_line(d, 3, 2, int(std::string(long_zoom).size())), long_zoom);
    show_zoom(d, {0, 0, 100, 100}, {25, 25, 75, 75});
    EXPECT_EQ(status_line(d, 3, 2, 19, &colour), "Zoom = 2.000x      ") << "nothing left of the longer text";
    EXPECT_EQ(colour, 10);
    EXPECT_FLOAT_EQ(zoom_factor({0, 0, 100, 100}, {0, 0, 100, 100}), 1.0f);
    // With the same addend, limits and view both of no width give 0 / 0.000001 = 0, while limits
    // 100 wide over an empty view give about 1e8.
    EXPECT_FLOAT_EQ(zoom_factor({5, 0, 5, 0}, {5, 0, 5, 0}), 0.0f) << "limits and view of no width";
    EXPECT_GT(zoom_factor({0, 0, 100, 0}, {3, 0, 3, 0}), 1e7f) << "a view of no width";
}

// "Wait..." stands in the status lines for the whole pass: checked from inside the pass,
// where it hides and shows the pointer around each record.
ViewerRig* g_rig = nullptr;
// Counts the looks taken during the pass and those that found the text; the two must end up equal.
int g_checks = 0, g_waits = 0;
// The argument is ignored and the rig is found through g_rig. Looks without a rig or outside
// graphics mode are not counted, as there are no status cells to read then.
void during_pass(void*) {
    if (!g_rig || !g_rig->display().graphics_mode) return;
    ++g_checks;
    if (status_line(g_rig->display(), 3, 30, 7) == "Wait...") ++g_waits;
}

TEST(Readouts, WaitStandsForTheWholeRedrawAndGoesAfterIt) {
    ViewerRig rig(square());
    enter_viewer(rig.v());
    g_rig = &rig;
    g_checks = g_waits = 0;
    // The host looks in through the pointer's shows and hides and, when the pass is drawn by
    // threads, through the pass's own call between records.
    rig.mouse().busy_hook = during_pass;
    rig.v().pass.host_look = {during_pass, nullptr};
    redraw(rig.v(), {0, 0, 50, 50});
    rig.mouse().busy_hook = nullptr;
    // The rig is a local of this test, so the pointer is cleared before it can outlive it; any
    // further call of the hook then returns at once.
    g_rig = nullptr;
    // Requires a minimum number of looks, because zero looks would make the equality below true
    // without proving anything.
    EXPECT_GE(g_checks, 8) << "hidden and shown around each of the four lines";
    EXPECT_EQ(g_waits, g_checks);
    EXPECT_EQ(status_line(rig.display(), 3, 30, 7), "       ");
    EXPECT_FLOAT_EQ(rig.view.fitted_window.y_max, 50) << "the pass drew the given window";
}

// Uses two separate lines so that the first record and the rest can be told apart by one pixel
// each.
TEST(Readouts, AClosedWindowStopsARedrawBetweenRecords) {
    RecordBytes r;
    r.line(10, 20, 90, 20).line(10, 80, 90, 80);
    ViewerRig rig(r);
    enter_viewer(rig.v());
    Display& d = rig.display();
    int x1, y1, x2, y2;
    world_to_pixel(d, 50, 20, x1, y1);
    world_to_pixel(d, 50, 80, x2, y2);
    EXPECT_EQ(get_pixel(d, x1, y1), 15);
    EXPECT_EQ(get_pixel(d, x2, y2), 15);
    // The quit request comes after the entry has drawn both lines, so the blank second line below
    // shows that the new pass cleared the area and then stopped early.
    request_quit(rig.devices);
    redraw(rig.v(), rig.v().view_window);
    EXPECT_EQ(get_pixel(d, x1, y1), 15) << "the record being drawn is finished";
    EXPECT_EQ(get_pixel(d, x2, y2), 0) << "the rest is left";
}

TEST(ViewerScreen, AMissingSmallFontEndsWithItsMessageAndCodeSeven) {
    ViewerRig rig(square());
    // The rig is built first, so its archive is opened before the working directory changes to the
    // empty one.
    TempDir empty(TempDir::enter);  // no "8x5.fon" here, nor beside the test program
    try {
        enter_viewer(rig.v());
        ADD_FAILURE() << "the viewer ran without its font";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 7);
    }
}

TEST(ViewerEntry, LimitsOfNoWidthOrHeightDivideByZeroNowhere) {
    // The three limits are a single point, a flat strip and a thin column, so each axis is empty
    // alone and both are empty together.
    for (const ViewWindow limits : {ViewWindow{5, 5, 5, 5}, ViewWindow{0, 3, 100, 3}, ViewWindow{7, 0, 7, 50}}) {
        ViewerRig rig(square());
        rig.info.limits = limits;
        rig.flags.bits = DISPLAY_GRID;
        enter_viewer(rig.v());
        // The keys run one after another on the same viewer, so each command also meets whatever
        // view the previous one left behind.
        for (int key : {int('+'), int('-'), int('O'), int('B'), int('G')}) {
            rig.key(key);
            poll_viewer(rig.v());
        }
        mouse_host_move(rig.mouse(), 100, 100);
        poll_viewer(rig.v());
        const std::string x = status_line(rig.display(), 1, 2, 13), zoom = status_line(rig.display(), 3, 2, 13);
        EXPECT_EQ(x.find("nan"), std::string::npos) << x;
        EXPECT_EQ(x.find("inf"), std::string::npos) << x;
        // Makes sure the readout is really there, since a blank line would pass the searches for
        // nan and inf.
        EXPECT_EQ(zoom.substr(0, 7), "Zoom = ");
        EXPECT_EQ(zoom.find("nan"), std::string::npos) << zoom;
        EXPECT_EQ(zoom.find("inf"), std::string::npos) << zoom;
    }
}

}  // namespace
}  // namespace zelk
