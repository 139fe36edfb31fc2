// Maps of the plane shared by the converter and the renderer: an insert carrying its block's
// records into the drawing, and an entity's own plane (its extrusion direction) seen from
// above. Plain data and pure functions on the records.
#pragma once
#include <optional>

#include "records/records.h"

namespace zelk {

// x' = xx·x + xy·y + dx, y' = yx·x + yy·y + dy.
struct PlaneMap {
    double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

    void apply(double& x, double& y) const {
        const double px = x, py = y;
        x = xx * px + xy * py + dx;
        y = yx * px + yy * py + dy;
    }
    // Stored back in single precision, as the records' coordinates are.
    void apply(float& x, float& y) const {
        double px = x, py = y;
        apply(px, py);
        x = static_cast<float>(px);
        y = static_cast<float>(py);
    }
    double det() const { return xx * yy - xy * yx; }
    // A map that turns the plane over: arcs run the other way round.
    bool mirrors() const { return det() < 0; }
};

// This map first, then `outer`.
PlaneMap then(const PlaneMap& inner, const PlaneMap& outer);

// An insert's map: scaled by its x and y scale, rotated by its rotation (degrees, with the
// renderer's value of pi), moved to its insertion point; `base_x`, `base_y`, the block's base
// point, are taken off first.
PlaneMap insert_map(const InsertRecord& insert, double base_x = 0, double base_y = 0);
// The same from the cosine `c` and sine `s` of the rotation, for a caller that has them.
PlaneMap insert_map(const InsertRecord& insert, double c, double s, double base_x, double base_y);

// The plan view of an entity's own plane by DXF's arbitrary-axis rule for its extrusion
// (nx, ny, nz): the point (x, y) of the plane at height z along the extrusion lands at
// (xx·x + xy·y + dx·z, yx·x + yy·y + dy·z) seen from above (dx, dy: the extrusion's own x
// and y). None for the extrusion straight up (the plane is the plan itself) and for one of
// no length.
std::optional<PlaneMap> extrusion_map(double nx, double ny, double nz);
// The point (x, y) at height z of the plane `extrusion_map` gave, onto the plan.
void apply_at_height(const PlaneMap& plane, float& x, float& y, double z);
// The insert (its insertion point at its height z) of a plane onto the plan: its scales and
// rotation turned with the plane as far as scales and a rotation can say (a tilted plane's
// shear is lost), its array spacings along its new axes.
void place_insert(InsertRecord& insert, const PlaneMap& plane);

// A TEXT whose insertion point `m` has already carried: its direction and height through the
// map's linear part. The height goes by the length the map gives the y direction: an insert's
// y scale. The bitmap fonts cannot draw a text mirrored: a map that turns
// the plane over leaves it readable, running back over the place its mirror image would cover
// (its characters take one text height each along the line, as the fonts draw them).
void turn_text(TextRecord& text, const PlaneMap& m);

}  // namespace zelk
