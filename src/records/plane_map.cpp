/*
 * Builds and combines affine maps of the plane, then rewrites insert and text records so that
 * their own scale, rotation, height and spacing fields express the mapped result. Maps from an
 * extrusion hold their translation per unit of height, so they go through apply_at_height for
 * points, and only their linear part is combined with an insert's map.
 */
#include "records/plane_map.h"

#include <cmath>

namespace zelk {

namespace {

constexpr double PI = 3.1415927;  // the renderer's value throughout

}  // namespace

PlaneMap then(const PlaneMap& a, const PlaneMap& b) {
    PlaneMap m;
    m.xx = b.xx * a.xx + b.xy * a.yx;
    m.xy = b.xx * a.xy + b.xy * a.yy;
    m.yx = b.yx * a.xx + b.yy * a.yx;
    m.yy = b.yx * a.xy + b.yy * a.yy;
    m.dx = b.xx * a.dx + b.xy * a.dy + b.dx;
    m.dy = b.yx * a.dx + b.yy * a.dy + b.dy;
    return m;
}

PlaneMap insert_map(const InsertRecord& r, double base_x, double base_y) {
    const double theta = r.rotation / 180.0 * PI;
    return insert_map(r, std::cos(theta), std::sin(theta), base_x, base_y);
}

// The translation is chosen so that the base point lands on the insertion point. With scale 2, no
// rotation, base x 1 and insertion x 10, dx is 8, and 2 * 1 + 8 gives 10.
PlaneMap insert_map(const InsertRecord& r, double c, double s, double base_x, double base_y) {
    PlaneMap m;
    m.xx = r.x_scale * c;
    m.xy = -r.y_scale * s;
    m.yx = r.x_scale * s;
    m.yy = r.y_scale * c;
    m.dx = r.x - (m.xx * base_x + m.xy * base_y);
    m.dy = r.y - (m.yx * base_x + m.yy * base_y);
    return m;
}

std::optional<PlaneMap> extrusion_map(double nx, double ny, double nz) {
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!std::isfinite(length) || length == 0.0) return std::nullopt;
    if (nx == 0.0 && ny == 0.0 && nz > 0.0) return std::nullopt;
    nx /= length, ny /= length, nz /= length;
    // The plane's x axis is the world's y axis (near the poles) or z axis crossed with the
    // extrusion; its y axis the extrusion crossed with that.
    double ax, ay, az;
    // Near the poles the world's z axis is almost parallel to the extrusion, and their cross
    // product would be too short to normalise reliably. Straight down, (0, 0, -1), gives xx -1 and
    // yy 1, the case place_insert tests for exactly.
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        ax = nz, ay = 0, az = -nx;  // (0, 1, 0) x N
    } else {
        ax = -ny, ay = nx, az = 0;  // (0, 0, 1) x N
    }
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al, ay /= al, az /= al;
    double bx = ny * az - nz * ay, by = nz * ax - nx * az, bz = nx * ay - ny * ax;
    const double bl = std::sqrt(bx * bx + by * by + bz * bz);
    bx /= bl, by /= bl;
    PlaneMap m;
    m.xx = ax, m.xy = bx, m.dx = nx;
    m.yx = ay, m.yy = by, m.dy = ny;
    return m;
}

void apply_at_height(const PlaneMap& plane, float& x, float& y, double z) {
    PlaneMap at = plane;
    at.dx *= z;
    at.dy *= z;
    at.apply(x, y);
}

void place_insert(InsertRecord& r, const PlaneMap& m) {
    apply_at_height(m, r.x, r.y, r.z);
    if (m.xx == -1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0) {
        // Upside down (the extrusion straight down): mirrored in x, which scales and a
        // rotation say exactly.
        r.x_scale = -r.x_scale;
        r.rotation = -r.rotation;
        r.column_spacing = -r.column_spacing;
        return;
    }
    const PlaneMap own = insert_map(r);  // its translation plays no part below
    const PlaneMap whole = then(own, PlaneMap{m.xx, m.xy, m.yx, m.yy, 0, 0});
    const double a = std::hypot(whole.xx, whole.yx);
    // The x axis has collapsed or is not finite: the insertion point stays moved, the other fields
    // stay as they were.
    if (!(a > 0) || !std::isfinite(a)) return;
    // The determinant over the x length is the height across the new x axis, negative when
    // mirrored: lengths 2 and -3 give -6 / 2 = -3.
    const double b = whole.det() / a;
    // The spacings need the old scales, so they are changed before those are overwritten.
    if (r.x_scale != 0) r.column_spacing = static_cast<float>(r.column_spacing * a / std::fabs(r.x_scale));
    if (r.y_scale != 0) r.row_spacing = static_cast<float>(r.row_spacing * std::fabs(b) / std::fabs(r.y_scale));
    r.rotation = static_cast<float>(std::atan2(whole.yx, whole.xx) / PI * 180.0);
    r.x_scale = static_cast<float>(a);
    r.y_scale = static_cast<float>(b);
}

void turn_text(TextRecord& r, const PlaneMap& m) {
    const double a = std::isfinite(r.rotation) ? r.rotation / 180.0 * PI : 0.0;
    double ux = m.xx * std::cos(a) + m.xy * std::sin(a);
    double uy = m.yx * std::cos(a) + m.yy * std::sin(a);
    const double up = std::hypot(m.xy, m.yy);
    r.height = static_cast<float>(r.height * up);
    const double length = std::hypot(ux, uy);
    if (!(length > 0) || !std::isfinite(length)) return;
    // The height must already be scaled here. Four characters of height 2 running left after
    // mirroring start 8 further left and run right again.
    if (m.mirrors()) {
        const double along = static_cast<double>(field_string(r.text).size()) * std::fabs(double(r.height));
        r.x = static_cast<float>(r.x + ux / length * along);
        r.y = static_cast<float>(r.y + uy / length * along);
        ux = -ux, uy = -uy;
    }
    r.rotation = static_cast<float>(std::atan2(uy, ux) / PI * 180.0);
}

}  // namespace zelk
