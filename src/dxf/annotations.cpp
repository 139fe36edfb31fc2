// DIMENSION, LEADER, MULTILEADER and TOLERANCE. A dimension is drawn through the block its
// writer made of it (group 2) when that block was written with something in it; without one
// (some writers leave it out, and -E reads no blocks) it is drawn from its definition points:
// dimension and extension lines, arrowheads and the measured value.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Points of one leader (or of all the lines of a multileader) kept, and lines of a
// multileader: the rest of a longer (hostile) one is read past.
constexpr std::size_t LEADER_POINT_LIMIT = 65536;
constexpr std::size_t MULTILEADER_LINE_LIMIT = 4096;

Point2 add(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 sub(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 scaled(Point2 a, double k) { return {a.x * k, a.y * k}; }
double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
double length(Point2 a) { return std::hypot(a.x, a.y); }
Point2 unit(Point2 a, Point2 fallback = {1, 0}) {
    const double l = length(a);
    return l > 0 && std::isfinite(l) ? scaled(a, 1 / l) : fallback;
}
double degrees_of(Point2 v) { return std::atan2(v.y, v.x) * 180.0 / kPi; }
Point2 at_angle(Point2 centre, double radius, double degrees) {
    const double t = degrees / 180.0 * kPi;
    return {centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
}
// The counter-clockwise turn from angle a to angle b, 0 to 360 degrees.
double ccw_sweep(double a, double b) {
    double s = std::fmod(b - a, 360.0);
    if (s < 0) s += 360.0;
    return s;
}

struct DimensionEntity {
    char layer[32]{};
    std::string block, text, style;
    bool text_given = false, text_point = false, rotation_given = false, measurement_given = false;
    Point2 p[7]{};  // groups 10..16 (index 0..6); 12 is unused here
    double angle = 0, text_rotation = 0, measurement = 0;
    int type = 0;
};

// The measured value as the dimension shows it: group 1 when it says something, with "<>"
// standing for the value; a lone blank suppresses the text.
std::string dimension_text(const DimensionEntity& d, const std::string& value) {
    if (!d.text_given || d.text.empty() || d.text == "<>") return value;
    if (d.text == " ") return {};
    std::string s = d.text;
    const std::size_t at = s.find("<>");
    if (at != std::string::npos) s.replace(at, 2, value);
    return s;
}

std::string format_value(double v, int decimals) {
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return "?";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A text rotation that reads from the left or from below, as dimension texts are turned.
double readable(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    if (a > 90.0 + 1e-9 && a <= 270.0 + 1e-9) a -= 180.0;
    if (a > 270.0) a -= 360.0;
    return a;
}

struct DimensionDrawing {
    RecordWriter& out;
    const DimensionEntity& d;
    const AnnotationSettings& a;
    double scale = a.overall();
    double arrow = a.arrow_size * scale, height = a.text_height * scale;

    void line(Point2 p, Point2 q) { write_line_record(out, d.layer, p, q); }
    void arrowhead(Point2 tip, Point2 from) { write_arrowhead(out, d.layer, tip, from, arrow); }
    // An extension line from the measured point towards the dimension line, leaving a gap at
    // the point and reaching a little beyond the line.
    void extension(Point2 from, Point2 to) {
        const Point2 v = sub(to, from);
        const double l = length(v);
        if (!(l > 0)) return;
        const Point2 u = scaled(v, 1 / l);
        const double offset = a.extension_offset * scale;
        if (offset >= l) return;
        line(add(from, scaled(u, offset)), add(to, scaled(u, a.extension_beyond * scale)));
    }
    void text(const std::string& value, Point2 fallback, double rotation) {
        const std::string s = dimension_text(d, value);
        if (s.empty()) return;
        TextRecord rec;
        set_field(rec.style, "STANDARD");
        std::copy(std::begin(d.layer), std::end(d.layer), rec.layer);
        const Point2 at = d.text_point ? d.p[1] : fallback;
        if (d.rotation_given) rotation = d.text_rotation;
        write_paragraph_text(out, rec, s, at.x, at.y, height, rotation, 1.0, 0.0, 5);
    }

    void linear() {
        const bool aligned = (d.type & 7) == 1;
        const Point2 p1 = d.p[3], p2 = d.p[4], on_line = d.p[0];
        const Point2 u = aligned ? unit(sub(p2, p1)) : unit(at_angle({0, 0}, 1, d.angle));
        const Point2 d1 = add(on_line, scaled(u, dot(sub(p1, on_line), u)));
        const Point2 d2 = add(on_line, scaled(u, dot(sub(p2, on_line), u)));
        line(d1, d2);
        arrowhead(d1, d2);
        arrowhead(d2, d1);
        extension(p1, d1);
        extension(p2, d2);
        const double measured = d.measurement_given ? d.measurement : std::fabs(dot(sub(p2, p1), u));
        const Point2 normal{-u.y, u.x};
        const Point2 middle = scaled(add(d1, d2), 0.5);
        text(format_value(measured, a.decimals), add(middle, scaled(normal, height / 2 + a.text_gap * scale)),
             readable(degrees_of(u)));
    }

    // The arc of an angular dimension about `centre` from angle `from` counter-clockwise by
    // `sweep`, with its arrowheads, and the angle as its text.
    void arc(Point2 centre, double radius, double from, double sweep) {
        if (!(radius > 0) || !std::isfinite(radius) || !(sweep > 0)) return;
        ArcRecord rec;
        rec.x = to_single(centre.x);
        rec.y = to_single(centre.y);
        rec.radius = to_single(radius);
        rec.start_angle = to_single(from);
        rec.end_angle = to_single(from + sweep);
        std::copy(std::begin(d.layer), std::end(d.layer), rec.layer);
        write_record<ArcRecord, kArcRecordSize>(out, RecordKind::Arc, rec);
        const Point2 start = at_angle(centre, radius, from), end = at_angle(centre, radius, from + sweep);
        // Each arrowhead lies along the arc's tangent, pointing out of the arc.
        const double t0 = (from + 90) / 180.0 * kPi, t1 = (from + sweep + 90) / 180.0 * kPi;
        arrowhead(start, add(start, {std::cos(t0) * arrow, std::sin(t0) * arrow}));
        arrowhead(end, sub(end, {std::cos(t1) * arrow, std::sin(t1) * arrow}));
        const double measured = d.measurement_given ? d.measurement * 180.0 / kPi : sweep;
        text(format_value(measured, 0) + "\xF8", at_angle(centre, radius + height, from + sweep / 2), 0.0);
    }

    void angular_two_lines() {
        // The first line through 13 and 14, the second through 10 and 15; the arc through 16
        // lies in the quarter between them that holds that point.
        const Point2 a1 = d.p[3], b1 = d.p[4], a2 = d.p[0], b2 = d.p[5], arc_point = d.p[6];
        const Point2 u1 = sub(b1, a1), u2 = sub(b2, a2);
        const double cross = u1.x * u2.y - u1.y * u2.x;
        if (cross == 0 || !std::isfinite(cross)) return;
        const double t = ((a2.x - a1.x) * u2.y - (a2.y - a1.y) * u2.x) / cross;
        const Point2 centre = add(a1, scaled(u1, t));
        const double at = degrees_of(sub(arc_point, centre));
        for (const double s1 : {1.0, -1.0}) {
            for (const double s2 : {1.0, -1.0}) {
                const double e1 = degrees_of(scaled(u1, s1)), e2 = degrees_of(scaled(u2, s2));
                for (const auto& [from, to] : {std::pair{e1, e2}, std::pair{e2, e1}}) {
                    const double sweep = ccw_sweep(from, to);
                    if (sweep < 180.0 && ccw_sweep(from, at) <= sweep) {
                        arc(centre, length(sub(arc_point, centre)), from, sweep);
                        return;
                    }
                }
            }
        }
    }

    void angular_three_points() {
        // The vertex 15, the two points 13 and 14; the arc passes through 10.
        const Point2 centre = d.p[5], arc_point = d.p[0];
        const double e1 = degrees_of(sub(d.p[3], centre)), e2 = degrees_of(sub(d.p[4], centre));
        const double at = degrees_of(sub(arc_point, centre));
        const double radius = length(sub(arc_point, centre));
        if (ccw_sweep(e1, at) <= ccw_sweep(e1, e2))
            arc(centre, radius, e1, ccw_sweep(e1, e2));
        else
            arc(centre, radius, e2, ccw_sweep(e2, e1));
    }

    // Diameter: 15 and 10 are opposite points of the circle. Radius: 10 is the centre, 15 the
    // point on the circle.
    void radial(bool diameter) {
        const Point2 p = d.p[5], q = d.p[0];
        line(q, p);
        arrowhead(p, q);
        if (diameter) arrowhead(q, p);
        const double measured = d.measurement_given ? d.measurement : length(sub(p, q));
        text((diameter ? "%%c" : "R") + format_value(measured, a.decimals), scaled(add(p, q), 0.5), 0.0);
    }

    // Ordinate: the leader from the feature (13) to its end (14), and the feature's x or y
    // distance from the origin of the dimension (10).
    void ordinate() {
        line(d.p[3], d.p[4]);
        const bool x_type = (d.type & 64) != 0;
        const double measured = d.measurement_given ? d.measurement
                                : x_type ? std::fabs(d.p[3].x - d.p[0].x)
                                         : std::fabs(d.p[3].y - d.p[0].y);
        text(format_value(measured, a.decimals), d.p[4], 0.0);
    }
};

}  // namespace

bool block_has_records(const DxfReader& r, std::string_view block_name) {
    if (r.flags.entities_only != 0 || block_name.empty()) return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(r.block_directory + block_file_name(block_name), error);
    return !error && size > 1;  // more than the end byte
}

void read_dimension(DxfReader& r, RecordWriter& out) {
    DimensionEntity d;
    // An ARC_DIMENSION (read here too) brings a second group 70 in its own subclass: the first,
    // the dimension's type, is the one that counts.
    bool type_given = false;
    read_value_groups(r, [&](int code, std::string_view v) {
        if (code >= 10 && code <= 16) {
            d.p[code - 10].x = parse_double(v);
            if (code == 11) d.text_point = true;
        } else if (code >= 20 && code <= 26) {
            d.p[code - 20].y = parse_double(v);
        } else {
            switch (code) {
                case 1: d.text.assign(v.substr(0, 4096)); d.text_given = true; break;
                case 2: d.block = block_record_name(v); break;
                case 3: d.style.assign(v); break;
                case 8: set_field(d.layer, v); break;
                case 42: d.measurement = parse_double(v); d.measurement_given = std::isfinite(d.measurement); break;
                case 50: d.angle = parse_double(v); break;
                case 53: d.text_rotation = parse_double(v); d.rotation_given = true; break;
                case 70:
                    if (!type_given) d.type = parse_int(v);
                    type_given = true;
                    break;
                default: break;
            }
        }
    });
    // Some writers leave the text point at the origin when the text stands where it belongs
    // (flag 128 not set): then it is placed as the kind of dimension places it.
    if (d.text_point && d.p[1].x == 0 && d.p[1].y == 0 && (d.type & 128) == 0) d.text_point = false;
    if (block_has_records(r, d.block)) {
        // The block holds the dimension as drawn, in the drawing's own coordinates.
        InsertRecord insert;
        set_field(insert.block_name, d.block);
        write_insert_record(out, insert);
        return;
    }
    const AnnotationSettings* settings = &r.annotation;
    for (const auto& [name, style] : r.dimension_styles)
        if (name == d.style) settings = &style;
    DimensionDrawing draw{out, d, *settings};
    switch (d.type & 7) {
        case 0: case 1: draw.linear(); break;
        case 2: draw.angular_two_lines(); break;
        case 3: draw.radial(true); break;
        case 4: draw.radial(false); break;
        case 5: draw.angular_three_points(); break;
        case 6: draw.ordinate(); break;
        default: break;
    }
}

void read_leader(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    std::vector<Point2> points;
    bool arrow = true, full = false, spline = false;
    read_value_groups(r, [&](int code, std::string_view v) {
        switch (code) {
            case 8: set_field(layer, v); break;
            case 10:
                if (points.size() < LEADER_POINT_LIMIT) points.push_back({parse_double(v), 0});
                else full = true;
                break;
            case 20: if (!points.empty() && !full) points.back().y = parse_double(v); break;
            case 71: arrow = parse_int(v) != 0; break;
            case 72: spline = parse_int(v) == 1; break;
            default: break;
        }
    });
    if (points.size() < 2) return;
    // A spline leader runs smoothly through its vertices; its arrowhead lies along the
    // curve's first chord.
    const std::vector<Point2> path = spline && points.size() > 2 ? fit_points_curve(points, false) : points;
    write_point_chain(out, layer, path);
    if (arrow)
        write_arrowhead(out, layer, path[0], path[1], r.annotation.arrow_size * r.annotation.overall());
}

void read_multileader(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    enum class Level { Entity, Context, Leader, Line } level = Level::Entity;
    struct Leader {
        Point2 last, dogleg;
        double dogleg_length = 0;
        std::vector<std::vector<Point2>> lines;
    } leader;
    std::vector<Leader> leaders;
    std::size_t points_kept = 0, lines_kept = 0;
    bool line_full = false;
    std::string text;
    bool has_text = false;
    Point2 text_at, direction{1, 0};
    double text_height = 0, width = 0, spacing = 1, context_arrow = -1, entity_arrow = -1;
    int attachment = 1;  // top left unless the context says otherwise
    read_value_groups(r, [&](int code, std::string_view v) {
        auto x_or_y = [&](Point2& p) { (code < 20 ? p.x : p.y) = parse_double(v); };
        if (code == 8) {
            set_field(layer, v);
            return;
        }
        switch (level) {
            case Level::Entity:
                if (code == 300) level = Level::Context;
                else if (code == 42) entity_arrow = parse_double(v);
                break;
            case Level::Context:
                switch (code) {
                    case 301: level = Level::Entity; break;
                    case 302: level = Level::Leader; leader = Leader{}; break;
                    case 304: if (text.size() < 65536) text.assign(v.substr(0, 65536)); break;
                    case 290: has_text = parse_int(v) != 0; break;
                    case 12: case 22: x_or_y(text_at); break;
                    case 13: case 23: x_or_y(direction); break;
                    case 41: text_height = parse_double(v); break;
                    case 43: width = parse_double(v); break;
                    case 45: spacing = parse_double(v); break;
                    case 140: context_arrow = parse_double(v); break;
                    case 171: attachment = parse_int(v); break;  // of the text, as MTEXT's 71
                    default: break;
                }
                break;
            case Level::Leader:
                switch (code) {
                    case 303:
                        level = Level::Context;
                        if (!leader.lines.empty()) leaders.push_back(std::move(leader));
                        leader = Leader{};
                        break;
                    case 304:
                        level = Level::Line;
                        line_full = lines_kept == MULTILEADER_LINE_LIMIT;
                        if (!line_full) {
                            ++lines_kept;
                            leader.lines.emplace_back();
                        }
                        break;
                    case 10: case 20: x_or_y(leader.last); break;
                    case 11: case 21: x_or_y(leader.dogleg); break;
                    case 40: leader.dogleg_length = parse_double(v); break;
                    default: break;
                }
                break;
            case Level::Line:
                if (code == 305) {
                    level = Level::Leader;
                } else if (leader.lines.empty() || line_full) {
                    break;  // a line, or the rest of one, past the limits
                } else if (code == 10) {
                    line_full = points_kept == LEADER_POINT_LIMIT;
                    if (!line_full) {
                        ++points_kept;
                        leader.lines.back().push_back({parse_double(v), 0});
                    }
                } else if (code == 20 && !leader.lines.back().empty() && !line_full) {
                    leader.lines.back().back().y = parse_double(v);
                }
                break;
        }
    });
    const double arrow = context_arrow >= 0 ? context_arrow
                         : entity_arrow >= 0 ? entity_arrow
                                             : r.annotation.arrow_size * r.annotation.overall();
    for (const Leader& l : leaders) {
        for (const std::vector<Point2>& points : l.lines) {
            if (points.empty()) continue;
            // Each line runs from its arrowhead through its points to the leader's last point.
            std::vector<Point2> line = points;
            line.push_back(l.last);
            write_point_chain(out, layer, line);
            write_arrowhead(out, layer, points[0], points.size() > 1 ? points[1] : l.last, arrow);
        }
        if (l.dogleg_length > 0 && !l.lines.empty())
            write_line_record(out, layer, l.last, add(l.last, scaled(unit(l.dogleg, {0, 0}), l.dogleg_length)));
    }
    if (has_text && !text.empty()) {
        TextRecord rec;
        set_field(rec.style, "STANDARD");
        std::copy(std::begin(layer), std::end(layer), rec.layer);
        write_paragraph_text(out, rec, text, text_at.x, text_at.y, text_height, degrees_of(direction), spacing, width,
                             attachment);
    }
}

void read_tolerance(DxfReader& r, RecordWriter& out) {
    TextRecord rec;
    set_field(rec.style, "STANDARD");
    std::string text;
    Point2 at, direction{1, 0};
    read_value_groups(r, [&](int code, std::string_view v) {
        switch (code) {
            case 1: text.assign(v.substr(0, 4096)); break;
            case 8: set_field(rec.layer, v); break;
            case 10: at.x = parse_double(v); break;
            case 20: at.y = parse_double(v); break;
            case 11: direction.x = parse_double(v); break;
            case 21: direction.y = parse_double(v); break;
            default: break;
        }
    });
    // The frame's compartments are parted by %%v; they are shown parted by a bar.
    for (std::size_t at_sep = text.find("%%v"); at_sep != std::string::npos; at_sep = text.find("%%v", at_sep))
        text.replace(at_sep, 3, " | ");
    const double height = r.annotation.text_height * r.annotation.overall();
    write_paragraph_text(out, rec, text, at.x, at.y, height, degrees_of(direction), 1.0, 0.0, 1);
}

}  // namespace zelk
