// The interactive viewer: the command loop that polls the mouse and the keyboard and turns
// keys and panel presses into commands, and the state every command works with. A test
// makes a Viewer fresh over its own devices and record file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "viewer/capture_tools.h"
#include "core/flags.h"
#include "records/tables.h"
#include "core/view.h"
#include "render/render_context.h"
#include "viewer/screen_layout.h"
#include "core/view_state.h"

namespace zelk {

struct Devices;
struct ResourceArchive;
struct TextState;
struct PopupContext;

struct Viewer {
    Devices& devices;            // display, mouse, keys and the host
    TextState& text;
    ResourceArchive& archive;
    DrawingTables& tables;       // the layer window changes `visible`
    DrawingInfo& info;
    DisplayFlags& flags;
    ViewState& view;             // drawing_area, fitted_window, background
    std::FILE* records;          // the open "out.rdx"

    ViewWindow view_window{};    // the requested view
    std::int16_t pointer_step = 1;
    PanelButtons buttons{};
    // The last polled pointer position; none before the first poll, which counts as a move.
    bool polled = false;
    int last_x = 0, last_y = 0;
    // Where the position readout was last shown from the loop, so a view change can show
    // the new view's coordinates there while the pointer rests on the panel.
    bool readout_shown = false;
    int readout_x = 0, readout_y = 0;
    // The command of the current poll: a character, a scan code times 256, or 0.
    int command = 0;
    bool quit = false;
    int result = 0;              // what run_viewer returns: 1 for the quit button, else the key
    CaptureCounts captures{};    // snapshots and photos written in this run
    std::filesystem::path capture_directory;  // "album" goes below it; empty: the current directory

    RenderContext pass;          // the drawing passes' context, over the same state

    Viewer(Devices& devices, TextState& text, ResourceArchive& archive, DrawingTables& tables,
           DrawingInfo& info, DisplayFlags& flags, ViewState& view, std::FILE* records);
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;
};

using CommandFunction = void (*)(Viewer&);

// What a key or a panel button does. `codes` are the keys (0 for none); `button` the panel
// button whose left press selects it; `pressed` says the command presses that button (with
// its dotted focus) before and after it runs.
struct Command {
    std::int16_t codes[2];
    PanelButton PanelButtons::*button;
    bool pressed;
    CommandFunction run;
};

// The table, in the order presses on the panel are tested.
extern const Command COMMANDS[];
extern const std::size_t COMMAND_COUNT;

// The command of a key code, or nullptr for a key that is none.
const Command* command_for_key(int code);
// The command whose button holds (px, py), or nullptr for a press on no button.
const Command* command_for_press(const Viewer&, int px, int py);
// Runs one command as the loop does: pressing its button around it when it says so.
void run_command(Viewer&, const Command&);

// The viewer's entry: the first redraw (which lays out the screen), the toggle buttons of
// flags already set, the pointer's sensitivity, limits and place, pending presses dropped.
void enter_viewer(Viewer&);
// One poll: pointer shape and position readout, then a press on the panel, else a key, and
// its command. Returns false once the viewer is left.
bool poll_viewer(Viewer&);
// Entry, then polls until a quit. Returns 1 when the quit button ended it, else the key.
int run_viewer(Viewer&);

// The pointer's shape for the place (x, y) (the hand over a button) and, over the drawing,
// the position readout there.
void point_at(Viewer&, int x, int y);
// After every command and view change: the shape for where the pointer now is and the
// position readout in the view now shown, without waiting for the pointer to move.
void refresh_pointer(Viewer&);

// One key without echo: a function or cursor key (0, then its scan code) as scan code * 256.
int read_key_code(Devices&);

// What the pop-up windows work with, over the viewer's own devices and text state.
PopupContext popup_context(Viewer&);

// Presses a command button: hides the pointer, flips the button with its dotted focus, shows
// the pointer again.
void press_command_button(Viewer&, PanelButton& button);

// The commands of the table.
void zoom_in_step(Viewer&);
void zoom_out_step(Viewer&);
void zoom_to_limits(Viewer&);
void zoom_to_extents(Viewer&);  // E: everything the drawing draws, a few percent larger
void zoom_window(Viewer&);
void centre_view(Viewer&);
void toggle_background(Viewer&);
void toggle_fill(Viewer&);
void toggle_grid(Viewer&);
void toggle_fast(Viewer&);
void larger_pointer_step(Viewer&);
void smaller_pointer_step(Viewer&);
void pointer_up(Viewer&);
void pointer_down(Viewer&);
void pointer_left(Viewer&);
void pointer_right(Viewer&);
void distance_tool(Viewer&);
void snapshot_tool(Viewer&);
void photo_tool(Viewer&);
void information_window(Viewer&);    // I and the information button
void layer_control_window(Viewer&);  // F5: one redraw when a layer was switched
void quit_viewer(Viewer&);

// Pointer limits of the command loop: x 1 to 638, y over the drawing area.
constexpr int LOOP_POINTER_X_MAX = 638;
constexpr int FULL_POINTER_X_MAX = 639;

}  // namespace zelk
