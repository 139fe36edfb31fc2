// The viewer's first view: the drawing's limits, unless they would show little or nothing of
// what the drawing draws, in which case its extents.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/flags.h"
#include "records/tables.h"
#include "core/view.h"
#include "render/extents.h"

namespace zelk {

// Where a drawing's lines lie against its limits: their length inside the limits and in all
// (a text by the diagonal of the box it covers), and, for a drawing of points only, the
// points. Widens an ExtentsCanvas's rectangle as it goes, so one pass gives both.
struct SpreadCanvas final : WorldCanvas {
    ViewWindow limits{};
    ExtentsCanvas box;
    double inside_length = 0, total_length = 0;
    long long points_inside = 0, points = 0;

    // The limits in order, whichever way round the header gave their corners.
    explicit SpreadCanvas(const ViewWindow& l)
        : limits{std::min(l.x_min, l.x_max), std::min(l.y_min, l.y_max), std::max(l.x_min, l.x_max),
                 std::max(l.y_min, l.y_max)} {}
    void set_colour(int) override {}
    void set_line_style(std::uint16_t) override {}
    void move_to(double x, double y) override;
    void line_to(double x, double y) override;
    void set_pixel(double x, double y) override;
    void flood_fill(double, double, int) override {}
    void text(const TextRecord& record, int entity_colour, bool fast, const ScreenRect& drawing_area,
              const ViewWindow& fitted_window) override;
    // Everything counts, also what lies inside the rectangle found so far.
    bool may_show(double, double, double, double) override { return true; }
    // A line without ends has no length to share out, nor a place in the extents.
    bool measures_extents() const override { return true; }

    void add_segment(double x1, double y1, double x2, double y2);
    // The part of what is drawn that lies inside the limits, 0 to 1 (1 for nothing drawn).
    double share_inside() const;

private:
    double at_x_ = 0, at_y_ = 0;
};

// The length of the segment (x1, y1)-(x2, y2) inside the rectangle `r` (corners in order).
double length_inside(const ViewWindow& r, double x1, double y1, double x2, double y2);

// Less than this part of what the drawing draws inside its limits, or a drawing whose rectangle
// covers less than COVER_AT_LEAST of their area, and the limits would show next to nothing.
constexpr double SHARE_AT_LEAST = 0.5;
constexpr double COVER_AT_LEAST = 0.01;

// The limits or the extents window, by the rule above, from one measuring pass over "out.rdx"
// (left rewound). Stores the extents in `info` as measure_extents does.
ViewWindow first_view(const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags, std::FILE* out_rdx,
                      const std::string& block_directory);
// The rule itself, for a measured drawing.
bool extents_first(const SpreadCanvas& spread);

}  // namespace zelk
