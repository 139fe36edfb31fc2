// ELLIPSE and SPLINE into POLYLINE records of chords along the curve.
#include <algorithm>
#include <cmath>

#include "dxf/dxf_reader.h"
#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

constexpr double PI = 3.1415927;  // the renderer's value, so an ellipse meets the circle's chords
constexpr double TWO_PI = 2 * 3.14159265358979323846;

}  // namespace

std::vector<Point2> ellipse_points(Point2 centre, Point2 major, double ratio, double start, double end,
                                   bool mirrored) {
    std::vector<Point2> points;
    if (!finite(centre) || !finite(major) || !std::isfinite(ratio) || !std::isfinite(start) ||
        !std::isfinite(end))
        return points;
    // The minor axis is the major one turned a quarter counter-clockwise (clockwise when the
    // ellipse lies mirrored) and scaled by the ratio.
    const double sign = mirrored ? -1.0 : 1.0;
    const Point2 minor{-major.y * ratio * sign, major.x * ratio * sign};
    // The walk is that of an arc: 16 steps of a single-precision angle in degrees, so an
    // ellipse with equal axes along x lands on a circle's chords.
    double sweep = end - start;
    const bool full = std::fabs(sweep) < 1e-9 || std::fabs(std::fabs(sweep) - TWO_PI) < 1e-6;
    if (!full) {
        sweep = std::fmod(sweep, TWO_PI);
        if (sweep <= 0) sweep += TWO_PI;
    }
    const float a0 = full && std::fabs(start) < 1e-12 ? 0.0f : static_cast<float>(start / PI * 180.0);
    const float step = full ? 360.0f / ELLIPSE_CHORDS : static_cast<float>(sweep / PI * 180.0) / ELLIPSE_CHORDS;
    float a = a0;
    for (int k = 0; k <= ELLIPSE_CHORDS; ++k) {
        const double t = a / 180.0 * PI;
        const double c = std::cos(t), s = std::sin(t);
        points.push_back({centre.x + major.x * c + minor.x * s, centre.y + major.y * c + minor.y * s});
        a += step;
    }
    return points;
}

void write_arc_in_plane(RecordWriter& out, const char (&layer)[32], const PlaneMap& plane, float cx, float cy,
                        float z, float r, float a0, float a1) {
    const bool down = a0 > a1;
    const float step = down ? (360.0f - (a0 - a1)) / ELLIPSE_CHORDS : (a1 - a0) / ELLIPSE_CHORDS;
    float a = down ? a1 : a0;
    PolylineChain chain(out, layer, 0);
    for (int k = 0; k <= ELLIPSE_CHORDS; ++k) {
        VertexRecord v;
        v.x = static_cast<float>(cx + r * std::cos(a / 180.0 * PI));
        v.y = static_cast<float>(cy + r * std::sin(a / 180.0 * PI));
        v.z = z;
        apply_at_height(plane, v.x, v.y, z);
        chain.add(v);
        a = down ? a - step : a + step;
    }
    chain.finish();
}

std::vector<Point2> spline_points(int degree, std::vector<double> knots, const std::vector<Point2>& controls,
                                  const std::vector<double>& weights) {
    std::vector<Point2> points;
    const int n = static_cast<int>(controls.size());
    if (n < 2) return points;
    const int p = std::clamp(degree, 1, std::min(n - 1, 11));
    const std::size_t knot_count = static_cast<std::size_t>(n + p + 1);
    bool knots_fit = knots.size() == knot_count;
    for (std::size_t i = 0; knots_fit && i < knots.size(); ++i)
        knots_fit = std::isfinite(knots[i]) && (i == 0 || knots[i] >= knots[i - 1]);
    if (knots_fit) knots_fit = knots[static_cast<std::size_t>(n)] > knots[static_cast<std::size_t>(p)];
    if (!knots_fit) {
        // Clamped and uniform: the curve starts at the first control point and ends at the last.
        knots.assign(knot_count, 0.0);
        for (std::size_t i = 0; i < knot_count; ++i)
            knots[i] = static_cast<double>(std::clamp<long>(static_cast<long>(i) - p, 0, n - p));
    }
    const bool weighted = weights.size() == controls.size();
    auto weight = [&](int i) {
        const double w = weighted ? weights[static_cast<std::size_t>(i)] : 1.0;
        return std::isfinite(w) && w > 0 ? w : 1.0;  // a weight of 0 or less is no weight at all
    };
    // De Boor's algorithm in homogeneous coordinates, for u in the span [knots[span], knots[span+1]).
    std::vector<double> dx(static_cast<std::size_t>(p) + 1), dy(dx.size()), dw(dx.size());
    auto evaluate = [&](int span, double u) {
        for (int j = 0; j <= p; ++j) {
            const int i = span - p + j;
            const double w = weight(i);
            dx[j] = controls[i].x * w;
            dy[j] = controls[i].y * w;
            dw[j] = w;
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const double lo = knots[static_cast<std::size_t>(span - p + j)];
                const double hi = knots[static_cast<std::size_t>(span + 1 + j - r)];
                const double alpha = hi > lo ? (u - lo) / (hi - lo) : 0.0;
                dx[j] = (1 - alpha) * dx[j - 1] + alpha * dx[j];
                dy[j] = (1 - alpha) * dy[j - 1] + alpha * dy[j];
                dw[j] = (1 - alpha) * dw[j - 1] + alpha * dw[j];
            }
        }
        points.push_back({dx[p] / dw[p], dy[p] / dw[p]});
    };
    const int chords = p == 1 ? 1 : SPLINE_CHORDS_PER_SPAN;
    int last_span = p;
    for (int i = p; i < n; ++i) {
        const double lo = knots[static_cast<std::size_t>(i)], hi = knots[static_cast<std::size_t>(i) + 1];
        if (!(hi > lo)) continue;
        for (int k = 0; k < chords; ++k) evaluate(i, lo + (hi - lo) * k / chords);
        last_span = i;
    }
    evaluate(last_span, knots[static_cast<std::size_t>(n)]);
    return points;
}

std::vector<Point2> fit_points_curve(const std::vector<Point2>& fits, bool closed) {
    const std::size_t n = fits.size();
    if (n < 3) return fits;
    // A centripetal Catmull-Rom curve: it passes through every fit point, as the spline does,
    // and its knots spaced by the square roots of the distances keep it from looping.
    auto at = [&](long i) -> Point2 {
        const long m = static_cast<long>(n);
        if (closed) return fits[static_cast<std::size_t>(((i % m) + m) % m)];
        if (i < 0) return {2 * fits[0].x - fits[1].x, 2 * fits[0].y - fits[1].y};
        if (i >= m) return {2 * fits[n - 1].x - fits[n - 2].x, 2 * fits[n - 1].y - fits[n - 2].y};
        return fits[static_cast<std::size_t>(i)];
    };
    auto knot = [](Point2 a, Point2 b) {
        const double d = std::sqrt(std::hypot(b.x - a.x, b.y - a.y));
        return d > 0 ? d : 1e-9;
    };
    auto lerp = [](Point2 a, Point2 b, double t0, double t1, double t) {
        const double f = (t - t0) / (t1 - t0);
        return Point2{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    };
    std::vector<Point2> points;
    const long segments = static_cast<long>(closed ? n : n - 1);
    for (long i = 0; i < segments; ++i) {
        const Point2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
        for (int k = 0; k < SPLINE_CHORDS_PER_SPAN; ++k) {
            const double t = t1 + (t2 - t1) * k / SPLINE_CHORDS_PER_SPAN;
            const Point2 a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
            const Point2 b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
            points.push_back(lerp(b1, b2, t1, t2, t));
        }
    }
    points.push_back(closed ? fits[0] : fits[n - 1]);
    return points;
}

void read_ellipse(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    Point2 centre, major;
    double ratio = 1.0, start = 0.0, end = TWO_PI, extrusion_z = 1.0;
    read_value_groups(r, [&](int code, std::string_view value) {
        const double v = parse_double(value);
        switch (code) {
            case 8: set_field(layer, value); break;
            // Stored in single precision first, as every coordinate of the records is.
            case 10: centre.x = to_single(v); break;
            case 20: centre.y = to_single(v); break;
            case 11: major.x = to_single(v); break;
            case 21: major.y = to_single(v); break;
            case 40: ratio = v; break;
            case 41: start = v; break;
            case 42: end = v; break;
            case 230: extrusion_z = v; break;
            default: break;
        }
    });
    write_point_chain(out, layer, ellipse_points(centre, major, ratio, start, end, extrusion_z < 0));
}

void read_spline(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    int degree = 3, flags = 0;
    std::vector<double> knots, weights;
    // Points past the limit are passed over whole, their y with their x.
    struct Points {
        std::vector<Point2> list;
        std::size_t seen = 0;
        void x(double v) {
            if (++seen <= SPLINE_MAX_POINTS) list.push_back({v, 0});
        }
        void y(double v) {
            if (seen >= 1 && seen <= SPLINE_MAX_POINTS) list.back().y = v;
        }
    } controls, fits;
    // A HELIX is read here too: its spline comes first, and the groups of its own subclass
    // after it (axis points 10 and 11, radius 40, turns 41) are no part of the curve.
    bool helix_part = false;
    read_value_groups(r, [&](int code, std::string_view value) {
        auto keep = [](auto& list, auto item) {
            if (list.size() < SPLINE_MAX_POINTS * 2) list.push_back(item);
        };
        if (code == 100 && value == "AcDbHelix") helix_part = true;
        if (helix_part && code != 8) return;
        switch (code) {
            case 8: set_field(layer, value); break;
            case 70: flags = parse_int(value); break;
            case 71: degree = parse_int(value); break;
            case 40: keep(knots, parse_double(value)); break;
            case 41: keep(weights, parse_double(value)); break;
            case 10: controls.x(parse_double(value)); break;
            case 20: controls.y(parse_double(value)); break;
            case 11: fits.x(parse_double(value)); break;
            case 21: fits.y(parse_double(value)); break;
            default: break;
        }
    });
    // Without control points a smooth curve through the fit points stands for it.
    std::vector<Point2> points = controls.list.size() >= 2 ? spline_points(degree, knots, controls.list, weights)
                                                           : fit_points_curve(fits.list, (flags & 1) != 0);
    points.erase(std::remove_if(points.begin(), points.end(), [](Point2 p) { return !finite(p); }), points.end());
    write_point_chain(out, layer, points);
}

}  // namespace zelk
