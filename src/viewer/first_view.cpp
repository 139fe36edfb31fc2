/*
 * Chooses the window a drawing opens with by running one measuring pass over it into a
 * SpreadCanvas. The pass's line, pixel and text calls widen the canvas's box and also add up how
 * much line length, or how many points, falls inside the limits. extents_first weighs those sums
 * and the box against the two thresholds, so it has a meaningful answer only once the pass is
 * over.
 */
#include "viewer/first_view.h"

#include <algorithm>
#include <cmath>

namespace zelk {

double length_inside(const ViewWindow& r, double x1, double y1, double x2, double y2) {
    // The segment's parameter range inside each pair of edges, narrowed edge by edge.
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    // p is negative where the segment enters across an edge and positive where it leaves; q is the
    // signed room to that edge. With limits 0 to 10 both ways, (-5, 5)-(15, 5) gives t0 = 5/20 =
    // 0.25 and t1 = 15/20 = 0.75, so 0.5 * 20 = 10 lies inside.
    auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;  // parallel: inside this pair or not at all
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!clip(-dx, x1 - r.x_min) || !clip(dx, r.x_max - x1) || !clip(-dy, y1 - r.y_min) || !clip(dy, r.y_max - y1))
        return 0;
    return (t1 - t0) * std::hypot(dx, dy);
}

void SpreadCanvas::add_segment(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const double l = std::hypot(x2 - x1, y2 - y1);
    // Finite ends can still be so far apart that their distance overflows, and one infinite length
    // would spoil both sums for good.
    if (!std::isfinite(l)) return;
    total_length += l;
    inside_length += length_inside(limits, x1, y1, x2, y2);
}

void SpreadCanvas::move_to(double x, double y) {
    box.move_to(x, y);
    at_x_ = x;
    at_y_ = y;
}

void SpreadCanvas::line_to(double x, double y) {
    box.line_to(x, y);
    add_segment(at_x_, at_y_, x, y);
    at_x_ = x;
    at_y_ = y;
}

void SpreadCanvas::set_pixel(double x, double y) {
    box.set_pixel(x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    ++points;
    points_inside += x >= limits.x_min && x <= limits.x_max && y >= limits.y_min && y <= limits.y_max;
}

void SpreadCanvas::text(const TextRecord& record, int entity_colour, bool fast, const ScreenRect& drawing_area,
                        const ViewWindow& fitted_window) {
    box.text(record, entity_colour, fast, drawing_area, fitted_window);
    // A fresh canvas yields this text's own rectangle; the shared box already holds everything
    // drawn before it.
    ExtentsCanvas own;
    own.text(record, entity_colour, fast, drawing_area, fitted_window);
    if (own.found) add_segment(own.x_min, own.y_min, own.x_max, own.y_max);
}

double SpreadCanvas::share_inside() const {
    // Points decide only when no line or text has given any length.
    if (total_length > 0) return inside_length / total_length;
    if (points > 0) return double(points_inside) / double(points);
    return 1;
}

bool extents_first(const SpreadCanvas& spread) {
    if (!spread.box.found) return false;  // nothing drawn: the limits are as good as anything
    if (spread.share_inside() < SHARE_AT_LEAST) return true;
    // The part of the limits' area that the drawing's rectangle covers.
    const ViewWindow& l = spread.limits;
    const double limits_area = (double(l.x_max) - l.x_min) * (double(l.y_max) - l.y_min);
    const double w = std::min(spread.box.x_max, double(l.x_max)) - std::max(spread.box.x_min, double(l.x_min));
    const double h = std::min(spread.box.y_max, double(l.y_max)) - std::max(spread.box.y_min, double(l.y_min));
    // Both overlaps must be positive: two negative ones, from a box diagonally off the limits,
    // would multiply to a positive area.
    const double covered = w > 0 && h > 0 ? w * h : 0;
    // Limits of no area show nothing whatever lies in them.
    return !(limits_area > 0) || !(covered >= COVER_AT_LEAST * limits_area);
}

ViewWindow first_view(const DrawingTables& tables, DrawingInfo& info, const DisplayFlags& flags, std::FILE* out_rdx,
                      const std::string& block_directory) {
    SpreadCanvas spread(info.limits);
    run_measuring_pass(spread, tables, info, flags, out_rdx, block_directory);
    // The extents must be in info before extents_window reads them from there.
    store_extents(spread.box, info);
    return extents_first(spread) ? extents_window(info) : info.limits;
}

}  // namespace zelk
