/*
 * Turns numbers into text that fits the fixed fields of the status lines, and runs each redraw of
 * the drawing between a waiting message and its removal. fitted_number shortens a number until it
 * fits, write_field then pads or cuts the text to the field's exact width, and the two show
 * functions chain them for the pointer's position and the zoom factor. redraw works on the
 * viewer's own record file, buttons and pass.
 */
#include "viewer/readouts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/display.h"
#include "devices/mouse.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "viewer/pointer_shapes.h"
#include "viewer/setup_view.h"
#include "viewer/viewer.h"

namespace zelk {

namespace {

std::string formatted(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// `format` with its conversion's precision replaced ("%10.4f" with 2 decimals: "%10.2f"), or
// its conversion letter ("f" to "e").
std::string with_precision(const char* format, int decimals, char conversion) {
    // A doubled percent sign prints as one and takes no value, so the search passes over it.
    const char* percent = std::strchr(format, '%');
    while (percent && percent[1] == '%') percent = std::strchr(percent + 2, '%');
    if (!percent) return format;
    const char* letter = percent + 1;
    while (*letter && std::strchr("0123456789.-+ #", *letter)) ++letter;
    const char* dot = std::strchr(percent, '.');
    // A dot counts as the precision only when it stands before the conversion letter. In "%10.4f"
    // the copy stops after "%10", and the new precision follows.
    const char* width_end = dot && dot < letter ? dot : letter;
    std::string f(format, width_end);
    f += "." + std::to_string(decimals);
    f += conversion;
    f += *letter ? letter + 1 : letter;
    return f;
}

}  // namespace

std::string fitted_number(const char* format, double value, int width) {
    std::string text = formatted(format, value);
    if (int(text.size()) <= width) return text;
    const char* dot = std::strchr(format, '.');
    // Without a dot the conversion has printf's default of six decimals.
    const int decimals = dot ? std::atoi(dot + 1) : 6;
    // 12345678.9 in "x= %10.4f" takes 16 characters; with three decimals it takes 15 and fits the
    // position field.
    for (int d = decimals - 1; d >= 0; --d) {
        text = formatted(with_precision(format, d, 'f').c_str(), value);
        if (int(text.size()) <= width) return text;
    }
    // 1e15 takes 19 characters there even without decimals, while "%10.3e" brings it to 13.
    for (int d = 3; d >= 0; --d) {
        text = formatted(with_precision(format, d, 'e').c_str(), value);
        if (int(text.size()) <= width) return text;
    }
    return text;  // cut by the field
}

void write_field(Display& d, const ReadoutField& f, int colour, const std::string& text) {
    std::string shown = text.substr(0, std::size_t(f.width));
    shown.resize(std::size_t(f.width), ' ');
    status_text(d, f.row, f.column, colour, shown);
}

void show_position(Display& d, int px, int py) {
    double wx = 0, wy = 0;
    // The pointer is in absolute pixels and the mapping in the drawing area's: the readout
    // is one pixel off, as the program has always shown it.
    pixel_to_world(d, px, py, wx, wy);
    write_field(d, POSITION_X_FIELD, 15, fitted_number("x= %10.4f", wx, POSITION_X_FIELD.width));
    write_field(d, POSITION_Y_FIELD, 15, fitted_number("y= %10.4f", wy, POSITION_Y_FIELD.width));
}

float zoom_factor(const ViewWindow& limits, const ViewWindow& window) {
    // The small addition keeps a window of zero width from dividing by zero.
    return float((double(limits.x_max) - limits.x_min) / (double(window.x_max) - window.x_min + 0.000001));
}

void show_zoom(Display& d, const ViewWindow& limits, ViewWindow window) {
    write_field(d, ZOOM_FIELD, 10,
                fitted_number("Zoom = %.3fx", double(zoom_factor(limits, window)), ZOOM_FIELD.width));
}

void redraw(Viewer& v, ViewWindow window) {
    RenderContext& ctx = v.pass;
    // Every pass reads the same open file, so it must start again from the first record.
    std::rewind(v.records);
    status_text(ctx.display, WAIT_ROW, WAIT_COLUMN, 15, "Wait...");
    setup_view(ctx, v.archive, v.buttons, window);
    mouse_set_shape(ctx.mouse, POINTER_BUSY);
    mouse_show(ctx.mouse);
    draw_model_records(ctx, v.records, INTERACTIVE_VIEW);
    mouse_set_shape(ctx.mouse, POINTER_ARROW);
    mouse_show(ctx.mouse);
    // Seven blanks cover the seven characters of "Wait..."; the zoom field ends one column before
    // them.
    status_text(ctx.display, WAIT_ROW, WAIT_COLUMN, 15, "       ");
}

}  // namespace zelk
