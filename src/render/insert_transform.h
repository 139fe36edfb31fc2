// Inserts carried into the drawing: the map of one insert of a block and its composition with
// the block that holds a nested one. Worked out once per insert, not once per point.
#pragma once
#include <cmath>

#include "records/plane_map.h"
#include "records/records.h"
#include "render/drawers.h"

namespace zelk {

// The map of one insert of a block, from the block's coordinates into the drawing's. While it
// is the insert's own formula (the block's base point taken off, scaled, rotated about the
// block's origin, moved), points are carried by that formula in the same arithmetic as ever;
// `map` is the same map as a matrix, for what the formula cannot say: a nested insert under a
// parent whose scales differ, and the circles such maps turn into ellipses.
struct InsertTransform {
    InsertRecord insert;
    double base_x = 0, base_y = 0;
    double c = 1, s = 0;
    bool simple = true;
    // Circles stay circles of radius times the x scale, arcs turn with the rotation: the
    // formula with equal scales.
    bool round = true;
    PlaneMap map;

    explicit InsertTransform(const InsertRecord& ins, PointF base = {}) : insert(ins), base_x(base.x), base_y(base.y) {
        const double theta = ins.rotation / 180.0 * 3.1415927;
        c = std::cos(theta);
        s = std::sin(theta);
        round = ins.x_scale == ins.y_scale;
        map = insert_map(ins, c, s, base_x, base_y);
    }
    // A map that is no insert's own formula.
    InsertTransform(const InsertRecord& ins, const PlaneMap& m) : insert(ins), simple(false), round(false), map(m) {}

    void apply(float& x, float& y) const {
        if (!simple) {
            map.apply(x, y);
            return;
        }
        const double sx = (double(x) - base_x) * insert.x_scale, sy = (double(y) - base_y) * insert.y_scale;
        x = float(sx * c - sy * s + insert.x);
        y = float(sx * s + sy * c + insert.y);
    }
};

// A nested insert `child` (in the coordinates of the block `parent` draws) as one map from its
// block into the drawing: its insertion point carried by the parent, its scales and rotation
// composed with the parent's. Where the composition is again scales and a rotation it stays
// an insert's formula.
inline InsertTransform compose(const InsertTransform& parent, const InsertRecord& child, PointF base) {
    InsertRecord r = child;
    parent.apply(r.x, r.y);
    if (parent.simple) {
        const InsertRecord& p = parent.insert;
        bool simple = true;
        if (p.x_scale == p.y_scale) {
            r.rotation = p.rotation + child.rotation;
        } else if (p.x_scale == -p.y_scale) {
            r.rotation = p.rotation - child.rotation;  // a mirror turns the child's rotation back
        } else if (child.rotation == 0.0f) {
            r.rotation = p.rotation;
        } else {
            simple = false;
        }
        if (simple) {
            r.x_scale *= p.x_scale;
            r.y_scale *= p.y_scale;
            return InsertTransform(r, base);
        }
    }
    return InsertTransform(r, then(insert_map(child, base.x, base.y), parent.map));
}


}  // namespace zelk
