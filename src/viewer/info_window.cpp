/*
 * Fills a pop-up window with the drawing's file name as title and four labelled header values,
 * leaving the saving of the screen, the waiting and the restoring to run_popup.
 */
#include "viewer/info_window.h"

#include <string>

#include "devices/devices.h"
#include "records/records.h"
#include "records/tables.h"
#include "text/text.h"
#include "viewer/popup.h"

namespace zelk {

void show_drawing_info(PopupContext& ctx, const DrawingInfo& info) {
    PopupWindow w;
    w.rect = {INFO_X1, INFO_Y1, INFO_X2, INFO_Y2};
    w.face_colour = INFO_FACE_COLOUR;
    w.title = info.file_base_name + info.file_extension;
    w.ok_above_bottom = 50;

    struct Line {
        const char* label;
        std::string_view value;
    };
    const Line lines[] = {
        {"Origin : AutoCAD ", field_string(info.version)},
        {"Created: ", field_string(info.created)},
        {"Edited : ", field_string(info.updated)},
        {"Edit time: ", field_string(info.edit_time)},
    };
    // run_popup calls the content function with the font already loaded; the null press handler
    // means that clicks off OK do nothing.
    run_popup(
        ctx, w,
        [&lines](PopupContext& c) {
            Display& d = c.devices.display;
            const int x = INFO_X1 + 20;
            // A value longer than the frame is cut there rather than drawn over the drawing.
            const int glyph = c.text.font.width > 0 ? c.text.font.width : 8;
            // Counted in characters for label and value together, since they are joined before
            // being cut.
            const int room = (INFO_X2 - POPUP_FRAME_INSET - x) / glyph;
            c.text.text_colour = 15;
            // The rows fall at 190, 210, 230 and 250, above OK's top at 340 - 50 = 290.
            int y = INFO_Y1 + 50;
            for (const Line& line : lines) {
                draw_plain_string(d, c.text, x, y, fit_text(std::string(line.label) + std::string(line.value), room), 0);
                y += 20;
            }
        },
        nullptr);
}

}  // namespace zelk
