// The pop-up windows' common pattern: the band under the window saved, a framed window with a
// centred title, its content, an OK button and "Press any key to continue.", a modal wait for
// a key or a press on OK, and the band put back.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/view.h"
#include "viewer/panel.h"

namespace zelk {

struct Devices;
struct Display;
struct TextState;
struct ResourceArchive;

constexpr const char* POPUP_FONT = "13x8.fon";
constexpr int POPUP_FRAME_STYLE = 1;
constexpr int POPUP_FRAME_INSET = 10;  // the engraved line of frame style 1
// More than any window needs (the layer window's save is 49 372 bytes); a caller may lower it.
constexpr std::size_t SCREEN_SAVE_MEMORY = 1 << 20;

// What a pop-up window works with; the command loop hands in its own.
struct PopupContext {
    Devices& devices;
    TextState& text;
    ResourceArchive& archive;
    ScreenRect drawing_area;  // press_button sets the viewport back to it; the pointer's y range after
    std::string font_file;    // empty: POPUP_FONT where the program finds its data files
    std::size_t save_memory = SCREEN_SAVE_MEMORY;  // the largest screen save that can be had
};

struct PopupWindow {
    ScreenRect rect;  // relative to the drawing area for drawing, absolute for the save and the pointer
    int face_colour = 0;
    std::string title;
    int ok_above_bottom = 50;  // the OK button's top is this far above y2
    // Buttons of the content besides OK: the pointer is a hand over them too.
    std::vector<PanelButton> buttons;
};

// The window's own part, called with the font loaded and drawing relative to the drawing area.
using PopupContent = std::function<void(PopupContext&)>;
// Called in a poll of the modal loop that reports a left press, with its absolute position,
// before the key and OK tests.
using PopupPress = std::function<void(PopupContext&, int px, int py)>;

// The OK button of a window.
PanelButton popup_ok_button(const PopupWindow&);

// The x at which a string of `length` characters of `glyph_width` is centred in the window.
int popup_centred_x(const ScreenRect&, int length, int glyph_width);

// `text` cut to at most `max_chars` characters; a cut one ends in "..." so the cut shows.
std::string fit_text(std::string_view text, int max_chars);

// Draws `text` at angle 0 without spacing as it stands: an apostrophe in a file or layer name
// is a character there, not one of the text drawing's colour and shadow marks.
void draw_plain_string(Display&, TextState&, int x, int y, std::string_view text, int shadow_depth);

// Runs the whole pattern. False when no screen save could be had: nothing was drawn and the
// pointer is left hidden (the command loop shows it again at its next poll).
bool run_popup(PopupContext&, const PopupWindow&, const PopupContent& content, const PopupPress& on_press);

// The pattern's font, loaded into the context's text state.
void load_popup_font(PopupContext&);

}  // namespace zelk
