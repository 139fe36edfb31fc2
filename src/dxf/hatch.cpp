// HATCH into one Fill record: its boundary paths as rings of points, and for a pattern hatch
// the pattern's lines cut to the area the rings bound.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "dxf/dxf_reader.h"
#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

constexpr double PI = 3.14159265358979323846;

// The same point but for the rounding of the curves' sines and cosines.
bool same_point(Point2 a, Point2 b) {
    const double eps = 1e-9 * std::max({1.0, std::fabs(a.x), std::fabs(a.y)});
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}
double radians(double degrees) { return degrees / 180.0 * PI; }

// The rings of a hatch under construction, holding at most FILL_MAX_RINGS rings and
// FILL_MAX_POINTS points in all: what comes after is counted and passed over.
struct RingSet {
    std::vector<std::vector<Point2>> rings;
    std::vector<int> path_flags;  // group 92 of each ring's path
    std::size_t points = 0;
    bool cut = false;  // something was passed over

    std::size_t room() const { return std::size_t(FILL_MAX_POINTS) - points; }
    std::vector<Point2>* start(int flags) {
        if (rings.size() >= std::size_t(FILL_MAX_RINGS)) {
            cut = true;
            return nullptr;
        }
        path_flags.push_back(flags);
        return &rings.emplace_back();
    }
    void add(std::vector<Point2>& ring, Point2 p) {
        if (!finite(p)) return;
        if (!ring.empty() && same_point(ring.back(), p)) return;
        if (room() == 0) {
            cut = true;
            return;
        }
        ring.push_back(p);
        ++points;
    }
    // A ring ends at its first point again: the copy goes, and a ring of fewer than three
    // points bounds nothing.
    void finish() {
        if (rings.empty()) return;
        std::vector<Point2>& ring = rings.back();
        if (ring.size() > 1 && same_point(ring.front(), ring.back())) {
            ring.pop_back();
            --points;
        }
        if (ring.size() < 3) {
            points -= ring.size();
            rings.pop_back();
            path_flags.pop_back();
        }
    }
};

// Whether p lies inside an odd number of the rings.
bool inside_rings(const std::vector<std::vector<Point2>>& rings, Point2 p) {
    bool inside = false;
    for (const std::vector<Point2>& ring : rings)
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const Point2 a = ring[i], b = ring[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        }
    return inside;
}

// A path around a text (flag 8) keeps the text clear of the hatch wherever it stands. By the
// even-odd rule alone one that lies in a hole of the other paths would fill its box instead:
// such a path is dropped, as the text there is clear already.
constexpr int PATH_TEXT_BOX = 8;

void clear_text_boxes(RingSet& set) {
    std::vector<std::vector<Point2>> others;
    for (std::size_t i = 0; i < set.rings.size(); ++i)
        if ((set.path_flags[i] & PATH_TEXT_BOX) == 0) others.push_back(set.rings[i]);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < set.rings.size(); ++i) {
        const bool box = (set.path_flags[i] & PATH_TEXT_BOX) != 0;
        if (box && !inside_rings(others, set.rings[i].front())) {
            set.points -= set.rings[i].size();
            continue;
        }
        if (kept != i) {
            set.rings[kept] = std::move(set.rings[i]);
            set.path_flags[kept] = set.path_flags[i];
        }
        ++kept;
    }
    set.rings.resize(kept);
    set.path_flags.resize(kept);
}

// The chord points of a circular arc after its start point: `sweep` degrees from `start`,
// negative for clockwise, in ARC_SEGMENTS chords as the arcs of the drawing are drawn.
constexpr int HATCH_ARC_CHORDS = 16;

void add_arc(RingSet& set, std::vector<Point2>& ring, Point2 centre, double r, double start, double sweep) {
    for (int k = 0; k <= HATCH_ARC_CHORDS; ++k) {
        const double a = radians(start + sweep * k / HATCH_ARC_CHORDS);
        set.add(ring, {centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
}

// The sweep of an edge arc from its two stored angles: counter-clockwise from start to end,
// a whole turn when they meet.
double edge_sweep(double start, double end) {
    double sweep = std::fmod(end - start, 360.0);
    if (!(sweep > 1e-9)) sweep += 360.0;
    return std::isfinite(sweep) ? sweep : 0.0;
}

// The ellipse's parameter at the angle `a` (radians) seen from its centre.
double angle_to_parameter(double ratio, double a) {
    return std::atan2(std::sin(a) / (ratio != 0 ? ratio : 1.0), std::cos(a));
}

struct Edge {
    int type = 0;  // 1 line, 2 circular arc, 3 elliptic arc, 4 spline
    Point2 a, b;   // line start and end; arc and ellipse centre, ellipse major axis end
    double radius = 0, start = 0, end = 360;
    bool ccw = true;
    int degree = 3;
    bool rational = false;
    std::vector<double> knots, weights;
    std::vector<Point2> controls, fits;
};

void add_edge(RingSet& set, std::vector<Point2>& ring, const Edge& e) {
    switch (e.type) {
    case 1:
        set.add(ring, e.a);
        set.add(ring, e.b);
        break;
    case 2: {
        // A clockwise arc is stored with its angles mirrored: it runs clockwise from -start.
        const double sweep = edge_sweep(e.start, e.end);
        if (e.ccw)
            add_arc(set, ring, e.a, e.radius, e.start, sweep);
        else
            add_arc(set, ring, e.a, e.radius, -e.start, -sweep);
        break;
    }
    case 3: {
        const double ratio = e.radius;  // group 40 of an elliptic edge is its axis ratio
        const Point2 minor{-e.b.y * ratio, e.b.x * ratio};
        const double sweep = radians(edge_sweep(e.start, e.end));
        const double t0 = angle_to_parameter(ratio, radians(e.ccw ? e.start : -e.start));
        double t1 = angle_to_parameter(ratio, radians(e.ccw ? e.end : -e.end));
        // The parameter sweeps as far round as the angle does.
        double span = e.ccw ? t1 - t0 : t0 - t1;
        span = std::fmod(span, 2 * PI);
        if (span <= 1e-12) span += 2 * PI;
        if (sweep >= 2 * PI - 1e-9) span = 2 * PI;
        const double dir = e.ccw ? 1.0 : -1.0;
        for (int k = 0; k <= HATCH_ARC_CHORDS; ++k) {
            const double t = t0 + dir * span * k / HATCH_ARC_CHORDS;
            set.add(ring, {e.a.x + e.b.x * std::cos(t) + minor.x * std::sin(t),
                           e.a.y + e.b.y * std::cos(t) + minor.y * std::sin(t)});
        }
        break;
    }
    case 4: {
        const std::vector<Point2> points =
            e.controls.size() >= 2 ? spline_points(e.degree, e.knots, e.controls, e.rational ? e.weights : std::vector<double>{})
                                   : fit_points_curve(e.fits, false);
        for (const Point2& p : points) set.add(ring, p);
        break;
    }
    default:
        break;
    }
}

struct PolylineVertex {
    Point2 p;
    double bulge = 0;
};

// A polyline path: straight segments, and arcs where a vertex has a bulge (the tangent of a
// quarter of the arc's angle, positive counter-clockwise).
void add_polyline_path(RingSet& set, std::vector<Point2>& ring, const std::vector<PolylineVertex>& v, bool closed) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        set.add(ring, v[i].p);
        const bool last = i + 1 == n;
        if (last && !closed) break;
        const double b = v[i].bulge;
        if (b == 0 || !std::isfinite(b)) continue;
        const Point2 p = v[i].p, q = v[last ? 0 : i + 1].p;
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (dx == 0 && dy == 0) continue;
        const double k = (1 - b * b) / (4 * b);
        const Point2 centre{p.x + dx / 2 - dy * k, p.y + dy / 2 + dx * k};
        const double r = std::hypot(p.x - centre.x, p.y - centre.y);
        const double a0 = std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / PI;
        const double sweep = 4 * std::atan(b) * 180.0 / PI;
        // The chords after p, up to but not including q, which the next vertex brings.
        for (int c = 1; c < HATCH_ARC_CHORDS; ++c) {
            const double a = radians(a0 + sweep * c / HATCH_ARC_CHORDS);
            set.add(ring, {centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
    }
}

// Pattern lines kept per hatch and dash lengths per line: real patterns have a few of each.
constexpr std::size_t HATCH_MAX_PATTERN_LINES = 256;
constexpr std::size_t HATCH_MAX_DASHES = 64;

// The HATCH's groups as they come. Group codes mean different things in different places
// (10 is the elevation point, a vertex, an edge's start or centre, a control point or a
// seed point), so the reader keeps track of where in the entity it is.
struct HatchReader {
    char layer[32]{};
    std::int16_t colour = FILL_LAYER_COLOUR;
    bool solid = false, gradient = false, gradient_colour_seen = false;
    double extrusion_z = 1;
    RingSet set;
    std::vector<HatchPatternLine> pattern;
    bool pattern_cut = false;

    enum class Where { Head, Path, AfterPaths, Gradient } where = Where::Head;
    // The path being read.
    bool polyline = false, closed = true;
    std::vector<PolylineVertex> vertices;
    bool vertex_open = false;
    std::vector<Point2>* ring = nullptr;
    Edge edge;
    bool edge_open = false;

    void finish_edge() {
        if (edge_open && ring) add_edge(set, *ring, edge);
        edge_open = false;
        edge = Edge{};
    }
    void finish_path() {
        if (where != Where::Path) return;
        if (polyline) {
            if (ring) add_polyline_path(set, *ring, vertices, closed);
        } else {
            finish_edge();
        }
        if (ring) set.finish();
        ring = nullptr;
        vertices.clear();
        vertex_open = false;  // the next path's y or bulge before its first x belongs to no vertex
        where = Where::AfterPaths;
    }
    void start_path(int flags) {
        finish_path();
        where = Where::Path;
        polyline = (flags & 2) != 0;
        closed = true;
        ring = set.start(flags);
    }
    // A point list of an edge, within the ring's room (a spline edge of a million points
    // would otherwise be held whole before its points are counted).
    void keep_point(std::vector<Point2>& list, double x) {
        if (list.size() < std::min(set.room() + 1, SPLINE_MAX_POINTS))
            list.push_back({x, 0});
        else
            set.cut = true;
    }

    void path_group(int code, std::string_view value) {
        const double v = parse_double(value);
        if (polyline) {
            switch (code) {
            case 73: closed = parse_int(value) != 0; break;
            case 10:
                if (vertices.size() <= set.room()) {
                    vertices.push_back({{v, 0}, 0});
                    vertex_open = true;
                } else {
                    set.cut = true;
                    vertex_open = false;
                }
                break;
            case 20:
                if (vertex_open) vertices.back().p.y = v;
                break;
            case 42:
                if (vertex_open) vertices.back().bulge = v;
                break;
            default: break;
            }
            return;
        }
        if (code == 72) {
            finish_edge();
            edge.type = parse_int(value);
            edge_open = true;
            return;
        }
        if (!edge_open) return;
        Edge& e = edge;
        switch (code) {
        case 10:
            if (e.type == 4)
                keep_point(e.controls, v);
            else
                e.a.x = v;
            break;
        case 20:
            if (e.type == 4) {
                if (!e.controls.empty()) e.controls.back().y = v;
            } else {
                e.a.y = v;
            }
            break;
        case 11:
            if (e.type == 4)
                keep_point(e.fits, v);
            else
                e.b.x = v;
            break;
        case 21:
            if (e.type == 4) {
                if (!e.fits.empty()) e.fits.back().y = v;
            } else {
                e.b.y = v;
            }
            break;
        case 40:
            if (e.type == 4) {
                if (e.knots.size() < SPLINE_MAX_POINTS * 2) e.knots.push_back(v);
            } else {
                e.radius = v;
            }
            break;
        case 42:
            if (e.type == 4 && e.weights.size() < SPLINE_MAX_POINTS) e.weights.push_back(v);
            break;
        case 50: e.start = v; break;
        case 51: e.end = v; break;
        case 73:
            if (e.type == 4)
                e.rational = parse_int(value) != 0;
            else
                e.ccw = parse_int(value) != 0;
            break;
        case 94: e.degree = parse_int(value); break;
        default: break;
        }
    }

    void pattern_group(int code, std::string_view value) {
        const double v = parse_double(value);
        if (code == 53) {
            if (pattern.size() >= HATCH_MAX_PATTERN_LINES) {
                pattern_cut = true;
                return;
            }
            pattern.push_back({});
            pattern.back().angle = v;
            return;
        }
        if (pattern.empty() || pattern_cut) return;
        HatchPatternLine& l = pattern.back();
        switch (code) {
        case 43: l.base.x = v; break;
        case 44: l.base.y = v; break;
        case 45: l.offset.x = v; break;
        case 46: l.offset.y = v; break;
        case 49:
            if (l.dashes.size() < HATCH_MAX_DASHES) l.dashes.push_back(v);
            break;
        default: break;
        }
    }

    void group(int code, std::string_view value) {
        switch (code) {
        case 8: set_field(layer, value); return;
        // The entity's own colour (62) and line type go into the style record before the
        // hatch's, as for every entity; the Fill colour is only a gradient's.
        case 70: solid = (parse_int(value) & 1) != 0; return;
        case 230: extrusion_z = parse_double(value); return;
        case 92: start_path(parse_int(value)); return;
        // The groups that follow the boundary paths.
        case 75: case 76: case 52: case 41: case 77: case 78: case 47: case 98:
            finish_path();
            return;
        case 450:
            finish_path();
            gradient = parse_int(value) != 0;
            where = Where::Gradient;
            return;
        default: break;
        }
        if (where == Where::Path) {
            path_group(code, value);
        } else if (where == Where::AfterPaths) {
            pattern_group(code, value);
        } else if (where == Where::Gradient && code == 63 && !gradient_colour_seen) {
            // A gradient is shown in its first colour.
            gradient_colour_seen = true;
            const int c = std::abs(parse_int(value));
            if (c >= 1 && c <= 255) colour = dxf_colour_to_palette(c);
        }
    }
};

}  // namespace

bool hatch_pattern_pieces(const std::vector<std::vector<Point2>>& rings, const std::vector<HatchPatternLine>& lines,
                          std::vector<HatchPiece>& pieces) {
    pieces.clear();
    std::size_t crossings_seen = 0;
    double pieces_expected = 0;
    struct Crossing {
        std::int64_t line;
        double t;
        bool operator<(const Crossing& o) const { return line != o.line ? line < o.line : t < o.t; }
    };
    std::vector<Crossing> crossings;
    for (const HatchPatternLine& family : lines) {
        const double a = radians(family.angle);
        const Point2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        const double spacing = family.offset.x * n.x + family.offset.y * n.y;
        const double shift = family.offset.x * d.x + family.offset.y * d.y;
        // Lines on top of one another, or no number at all: no count of lines would do.
        if (!(std::fabs(spacing) > 0) || !std::isfinite(spacing) || !std::isfinite(shift) || !std::isfinite(a))
            return false;
        // The family's line nearest the boundary stands for its base point: the same lines,
        // counted from there, so a base point far away costs no precision.
        Point2 base = family.base;
        if (!rings.empty() && !rings.front().empty()) {
            const Point2 near = rings.front().front();
            const double steps = std::round(((near.x - base.x) * n.x + (near.y - base.y) * n.y) / spacing);
            if (!std::isfinite(steps) || std::fabs(steps) > 1e15) return false;
            base = {base.x + steps * family.offset.x, base.y + steps * family.offset.y};
        }
        const double base_n = base.x * n.x + base.y * n.y;
        const double base_t = base.x * d.x + base.y * d.y;
        if (!std::isfinite(base_n) || !std::isfinite(base_t)) return false;
        crossings.clear();
        for (const std::vector<Point2>& ring : rings) {
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Point2 p = ring[i], q = ring[i + 1 == ring.size() ? 0 : i + 1];
                // Line k of the family lies where this coordinate is k.
                const double up = ((p.x * n.x + p.y * n.y) - base_n) / spacing;
                const double uq = ((q.x * n.x + q.y * n.y) - base_n) / spacing;
                if (!std::isfinite(up) || !std::isfinite(uq)) return false;
                if (up == uq) continue;
                // The lines k with lo <= k < hi: an end on a line counts on one side only.
                const double lo = std::ceil(std::min(up, uq)), hi = std::ceil(std::max(up, uq));
                if (std::fabs(lo) > 1e15 || std::fabs(hi) > 1e15) return false;
                crossings_seen += std::size_t(hi - lo);
                if (hi - lo > double(HATCH_MAX_CROSSINGS) || crossings_seen > HATCH_MAX_CROSSINGS) return false;
                for (std::int64_t k = std::int64_t(lo); k < std::int64_t(hi); ++k) {
                    const double f = (double(k) - up) / (uq - up);
                    const Point2 x{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
                    crossings.push_back({k, (x.x * d.x + x.y * d.y) - (base_t + double(k) * shift)});
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        double period = 0;
        for (double dash : family.dashes) period += std::fabs(dash);
        if (!family.dashes.empty() && !(period > 0 && std::isfinite(period))) {
            if (!crossings.empty()) return false;  // dots only, or no length: without end
            continue;
        }
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            if (crossings[i].line != crossings[i + 1].line) continue;
            const std::int64_t k = crossings[i].line;
            const double t0 = crossings[i].t, t1 = crossings[i + 1].t;
            ++i;  // the pair is one stretch inside: even-odd
            const Point2 origin{base.x + double(k) * family.offset.x, base.y + double(k) * family.offset.y};
            auto piece = [&](double s0, double s1) {
                pieces.push_back({{origin.x + d.x * s0, origin.y + d.y * s0}, {origin.x + d.x * s1, origin.y + d.y * s1}});
            };
            if (family.dashes.empty()) {
                if (pieces.size() >= std::size_t(HATCH_MAX_PIECES)) return false;
                piece(t0, t1);
                continue;
            }
            pieces_expected += (t1 - t0) / period * double(family.dashes.size()) + double(family.dashes.size());
            if (pieces_expected > 4.0 * HATCH_MAX_PIECES || std::fabs(t0 / period) > 1e12) return false;
            // The dashes repeat from the line's origin on.
            for (double start = std::floor(t0 / period) * period; start <= t1; start += period) {
                double at = start;
                for (double dash : family.dashes) {
                    const double len = std::fabs(dash);
                    if (dash > 0) {
                        const double s0 = std::max(at, t0), s1 = std::min(at + len, t1);
                        if (s0 < s1) {
                            if (pieces.size() >= std::size_t(HATCH_MAX_PIECES)) return false;
                            piece(s0, s1);
                        }
                    } else if (dash == 0 && at >= t0 && at <= t1) {
                        if (pieces.size() >= std::size_t(HATCH_MAX_PIECES)) return false;
                        piece(at, at);
                    }
                    at += len;
                }
            }
        }
    }
    return true;
}

void read_hatch(DxfReader& r, RecordWriter& out) {
    HatchReader h;
    read_value_groups(r, [&](int code, std::string_view value) { h.group(code, value); });
    h.finish_path();
    clear_text_boxes(h.set);
    if (h.set.rings.empty()) return;  // a hatch without a boundary covers nothing

    FillHeader header;
    std::copy(std::begin(h.layer), std::end(h.layer), header.layer);
    header.colour = h.colour;
    std::vector<HatchPiece> pieces;
    if (h.solid || h.gradient) {
        header.flags = FILL_SOLID;
    } else if (!hatch_pattern_pieces(h.set.rings, h.pattern, pieces)) {
        // Too dense to draw line by line: the boundary stands for it.
        pieces.clear();
        header.flags = FILL_OUTLINE;
    }
    // Seen from below (extrusion downwards) the hatch's own x runs the other way.
    const double sx = h.extrusion_z < 0 ? -1.0 : 1.0;
    FillPayload payload;
    for (const auto& ring : h.set.rings) {
        payload.ring_sizes.push_back(std::int32_t(ring.size()));
        for (const Point2& p : ring) {
            payload.points.push_back(to_single(sx * p.x));
            payload.points.push_back(to_single(p.y));
        }
    }
    for (const HatchPiece& piece : pieces)
        for (const Point2& p : {piece.a, piece.b}) {
            payload.lines.push_back(to_single(sx * p.x));
            payload.lines.push_back(to_single(p.y));
        }
    write_fill_record(out, header, payload);
}

}  // namespace zelk
