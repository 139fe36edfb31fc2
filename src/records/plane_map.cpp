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
    const double c = std::cos(theta), s = std::sin(theta);
    PlaneMap m;
    m.xx = r.x_scale * c;
    m.xy = -r.y_scale * s;
    m.yx = r.x_scale * s;
    m.yy = r.y_scale * c;
    m.dx = r.x - (m.xx * base_x + m.xy * base_y);
    m.dy = r.y - (m.yx * base_x + m.yy * base_y);
    return m;
}

std::optional<PlaneMap> extrusion_map(double nx, double ny, double nz, double elevation) {
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!std::isfinite(length) || length == 0.0) return std::nullopt;
    if (nx == 0.0 && ny == 0.0 && nz > 0.0) return std::nullopt;
    nx /= length, ny /= length, nz /= length;
    // The plane's x axis is the world's y axis (near the poles) or z axis crossed with the
    // extrusion; its y axis the extrusion crossed with that.
    double ax, ay, az;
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
    m.xx = ax, m.xy = bx, m.dx = nx * elevation;
    m.yx = ay, m.yy = by, m.dy = ny * elevation;
    return m;
}

void turn_text(TextRecord& r, const PlaneMap& m) {
    const double a = std::isfinite(r.rotation) ? r.rotation / 180.0 * PI : 0.0;
    double ux = m.xx * std::cos(a) + m.xy * std::sin(a);
    double uy = m.yx * std::cos(a) + m.yy * std::sin(a);
    const double up = std::hypot(m.xy, m.yy);
    r.height = static_cast<float>(r.height * up);
    const double length = std::hypot(ux, uy);
    if (!(length > 0) || !std::isfinite(length)) return;
    if (m.mirrors()) {
        const double along = static_cast<double>(field_string(r.text).size()) * std::fabs(double(r.height));
        r.x = static_cast<float>(r.x + ux / length * along);
        r.y = static_cast<float>(r.y + uy / length * along);
        ux = -ux, uy = -uy;
    }
    r.rotation = static_cast<float>(std::atan2(uy, ux) / PI * 180.0);
}

}  // namespace zelk
