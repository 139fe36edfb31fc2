// A stand-in for the display that logs every world operation the drawers make, so geometry
// tests can compare exact coordinates. Also a fixture that builds a fresh render context.
#pragma once
#include <string>
#include <vector>

#include "devices/display.h"
#include "devices/mouse.h"
#include "core/flags.h"
#include "records/tables.h"
#include "render/canvas.h"
#include "render/render_context.h"
#include "text/text.h"
#include "core/view_state.h"

namespace zelk::test {

enum class Op { Colour, Style, Move, Line, Pixel, Fill, Text };

struct Step {
    Op op;
    double x = 0, y = 0;
    int value = 0;       // colour, mask or fill boundary
    TextRecord text{};   // for Op::Text
};

struct RecordingCanvas final : WorldCanvas {
    std::vector<Step> steps;

    void set_colour(int index) override { steps.push_back({Op::Colour, 0, 0, index}); }
    void set_line_style(std::uint16_t mask) override { steps.push_back({Op::Style, 0, 0, mask}); }
    void move_to(double x, double y) override { steps.push_back({Op::Move, x, y}); }
    void line_to(double x, double y) override { steps.push_back({Op::Line, x, y}); }
    void set_pixel(double x, double y) override { steps.push_back({Op::Pixel, x, y}); }
    void flood_fill(double x, double y, int boundary) override {
        steps.push_back({Op::Fill, x, y, boundary});
    }
    void text(const TextRecord& record, int entity_colour, bool, const ScreenRect&,
              const ViewWindow&) override {
        steps.push_back({Op::Text, record.x, record.y, entity_colour, record});
    }

    std::vector<Step> only(Op op) const {
        std::vector<Step> out;
        for (const Step& s : steps)
            if (s.op == op) out.push_back(s);
        return out;
    }
    // Moves and lines, the path the pen takes.
    std::vector<Step> path() const {
        std::vector<Step> out;
        for (const Step& s : steps)
            if (s.op == Op::Move || s.op == Op::Line) out.push_back(s);
        return out;
    }
};

// Everything a pass needs, fresh for each test. The recorder is installed as the canvas.
struct RenderFixture {
    Display display;
    MouseDriver mouse;
    TextState text;
    DrawingTables tables;
    DrawingInfo info;
    DisplayFlags flags;
    ViewState view;
    RecordingCanvas recorder;
    RenderContext ctx{display, mouse, text, tables, info, flags, view};

    RenderFixture() { ctx.canvas = &recorder; }

    void add_layer(const std::string& name, int colour, const std::string& linetype,
                   bool visible = true) {
        LayerEntry& row = tables.layers.entries[std::size_t(tables.layers.layer_count++)];
        set_field(row.name, name);
        row.colour = std::int16_t(colour);
        set_field(row.linetype, linetype);
        row.visible = visible ? 1 : 0;
    }
};

}  // namespace zelk::test
