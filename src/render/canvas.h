// The narrow seam the drawers draw through: colour, line-style mask, and world-coordinate
// move, line, pixel, flood fill and TEXT records. The software display implements it
// (DisplayCanvas); tests put a recording double in its place.
#pragma once
#include <cstdint>

#include "records/records.h"
#include "core/view.h"

namespace zelk {

struct Display;
struct TextState;

struct WorldCanvas {
    virtual ~WorldCanvas() = default;
    virtual void set_colour(int index) = 0;
    virtual void set_line_style(std::uint16_t mask) = 0;
    virtual void move_to(double x, double y) = 0;
    virtual void line_to(double x, double y) = 0;
    virtual void set_pixel(double x, double y) = 0;  // the mask does not apply
    // A move to the first of n points (x, y pairs), then a line to each of the others.
    virtual void chain(const double* xy, int n) {
        if (n <= 0) return;
        move_to(xy[0], xy[1]);
        for (int k = 1; k < n; ++k) line_to(xy[2 * k], xy[2 * k + 1]);
    }
    // Paints the region around (x, y) in the current colour up to pixels of `boundary`.
    virtual void flood_fill(double x, double y, int boundary) = 0;
    // The fill of a four-sided outline (x, y pairs in outline order) from a seed within it: a
    // region that would run on beyond the outline's box is not the shape's inside, and is left
    // unpainted; a seed beyond the view is replaced by one on the part of the shape that shows.
    // A canvas that cannot tell fills as flood_fill.
    virtual void flood_fill_quad(double x, double y, int boundary, const double (&)[8]) {
        flood_fill(x, y, boundary);
    }
    // Paints the area the rings bound by the even-odd rule (x, y pairs, ring i of sizes[i]
    // points, each closed back to its first). A canvas that cannot fill paints nothing.
    virtual void fill_polygon(const double*, const int*, int) {}
    // A TEXT record whose layer is shown, in the colour the layer selection chose.
    virtual void text(const TextRecord& record, int entity_colour, bool fast,
                      const ScreenRect& drawing_area, const ViewWindow& fitted_window) = 0;
    // False when nothing drawn within the world box could be seen, so a drawer may skip it;
    // a canvas that cannot tell says true.
    virtual bool may_show(double, double, double, double) { return true; }
    // True for a canvas that measures what is drawn rather than showing it: a line without
    // ends, drawn across the view, has no size of its own to measure.
    virtual bool measures_extents() const { return false; }
};

// The real thing: world operations of the software display, TEXT through the text drawer.
struct DisplayCanvas final : WorldCanvas {
    Display& display;
    TextState& text_state;

    DisplayCanvas(Display& d, TextState& t) : display(d), text_state(t) {}
    void set_colour(int index) override;
    void set_line_style(std::uint16_t mask) override;
    void move_to(double x, double y) override;
    void line_to(double x, double y) override;
    void set_pixel(double x, double y) override;
    void chain(const double* xy, int n) override;
    void flood_fill(double x, double y, int boundary) override;
    void flood_fill_quad(double x, double y, int boundary, const double (&xy)[8]) override;
    void fill_polygon(const double* xy, const int* sizes, int rings) override;
    void text(const TextRecord& record, int entity_colour, bool fast,
              const ScreenRect& drawing_area, const ViewWindow& fitted_window) override;
    bool may_show(double x1, double y1, double x2, double y2) override;
};

}  // namespace zelk
