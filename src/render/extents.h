// The drawing's extents: the bounding rectangle of everything a drawing pass draws, inserts
// expanded as the pass transforms them. Measured by running the pass through a canvas that
// only widens a rectangle, so it agrees with the picture by construction.
#pragma once
#include <cstdio>
#include <string>

#include "core/flags.h"
#include "records/tables.h"
#include "render/canvas.h"

namespace zelk {

// Widens its rectangle by every point a line, pixel or TEXT record would cover; fills lie
// inside outlines already drawn. Points that are no finite number are passed over.
struct ExtentsCanvas final : WorldCanvas {
    bool found = false;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;

    void add(double x, double y);
    void set_colour(int) override {}
    void set_line_style(std::uint16_t) override {}
    void move_to(double x, double y) override;
    void line_to(double x, double y) override;
    void set_pixel(double x, double y) override { add(x, y); }
    void flood_fill(double, double, int) override {}
    // A filled area counts by its rings, which its outline draws already; counted here too, so
    // the extents hold every fill whatever draws its outline.
    void fill_polygon(const double* xy, const int* sizes, int rings) override;
    // A TEXT record covers its characters at one text height each along its line (the bitmap
    // fonts' pitch) and one height across, in the nearest right angle as the fonts draw it.
    void text(const TextRecord& record, int entity_colour, bool fast, const ScreenRect& drawing_area,
              const ViewWindow& fitted_window) override;
    // What lies wholly inside the rectangle found so far cannot widen it: drawers may skip it.
    bool may_show(double x1, double y1, double x2, double y2) override {
        return !(found && x1 >= x_min && x2 <= x_max && y1 >= y_min && y2 <= y_max);
    }
    bool measures_extents() const override { return true; }

private:
    double at_x_ = 0, at_y_ = 0;
};

// Runs one pass over "out.rdx" from its start without drawing and stores the result in
// info.extents and info.has_extents (false when nothing would be drawn). The file is left
// rewound. Hidden layers count for nothing, as they draw nothing; polylines count by their
// centre lines, as fast display draws them.
void measure_extents(const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags,
                     std::FILE* out_rdx, const std::string& block_directory);
// That pass through any measuring canvas, as measure_extents runs it (fast display, from the
// file's start, the file left rewound).
void run_measuring_pass(WorldCanvas& canvas, const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags,
                        std::FILE* out_rdx, const std::string& block_directory);
// info.extents and info.has_extents from what `extents` found.
void store_extents(const ExtentsCanvas& extents, DrawingInfo& info);

// The view window that shows the extents with a margin of EXTENTS_MARGIN of their size on
// every side, so nothing touches the frame, widened to the screen's 4:3 shape; the limits
// when there are no extents. A drawing that is a single point or a line along one axis gets
// a window of a sensible size around it.
constexpr double EXTENTS_MARGIN = 0.03;
ViewWindow extents_window(const DrawingInfo& info);

}  // namespace zelk
