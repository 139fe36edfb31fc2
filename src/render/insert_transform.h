// An insert's transform of the points of its block: scaled by the insert's x and y scale,
// rotated about the block origin, moved to the insertion point; in double precision, stored
// back as single precision. The cosine and sine are worked out once, not once per point.
#pragma once
#include <cmath>

#include "records/records.h"

namespace zelk {

struct InsertTransform {
    const InsertRecord& insert;
    double c, s;
    explicit InsertTransform(const InsertRecord& ins) : insert(ins) {
        const double theta = ins.rotation / 180.0 * 3.1415927;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    void apply(float& x, float& y) const {
        const double sx = double(x) * insert.x_scale, sy = double(y) * insert.y_scale;
        x = float(sx * c - sy * s + insert.x);
        y = float(sx * s + sy * c + insert.y);
    }
};

}  // namespace zelk
