// The tests' own writer of small DXF drawings: the same geometry as a POLYLINE of releases 10
// and 11 or as an LWPOLYLINE with the groups later releases write around it (handles,
// subclass markers, owner), and a LAYER table in the fixed order the TABLES reader knows.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zelk::test {

struct GenVertex {
    double x = 0, y = 0;
    double width = -1;  // a start width of the vertex's own, or -1 for none
};

inline std::string gen_number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

inline std::string gen_group(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}

inline std::string gen_polyline(const std::string& layer, const std::vector<GenVertex>& vs, bool closed,
                                double width = 0) {
    std::string s = gen_group(0, "POLYLINE") + gen_group(8, layer) + gen_group(66, "1") +
                    gen_group(70, closed ? "1" : "0");
    if (width != 0) s += gen_group(40, gen_number(width)) + gen_group(41, gen_number(width));
    for (const GenVertex& v : vs) {
        s += gen_group(0, "VERTEX") + gen_group(8, layer) + gen_group(10, gen_number(v.x)) +
             gen_group(20, gen_number(v.y)) + gen_group(30, "0.0");
        if (v.width >= 0) s += gen_group(40, gen_number(v.width)) + gen_group(41, gen_number(v.width));
    }
    return s + gen_group(0, "SEQEND");
}

inline std::string gen_lwpolyline(const std::string& layer, const std::vector<GenVertex>& vs, bool closed,
                                  double width = 0) {
    std::string s = gen_group(0, "LWPOLYLINE") + gen_group(5, "2F") + gen_group(330, "1F") +
                    gen_group(100, "AcDbEntity") + gen_group(8, layer) + gen_group(100, "AcDbPolyline") +
                    gen_group(90, std::to_string(vs.size())) + gen_group(70, closed ? "1" : "0");
    if (width != 0) s += gen_group(43, gen_number(width));
    for (const GenVertex& v : vs) {
        s += gen_group(10, gen_number(v.x)) + gen_group(20, gen_number(v.y));
        if (v.width >= 0) s += gen_group(40, gen_number(v.width)) + gen_group(41, gen_number(v.width));
    }
    return s;
}

// A LAYER table: name, flags, colour, line type, as releases 10 and 11 write each entry.
inline std::string gen_tables(const std::vector<std::pair<std::string, int>>& layers) {
    std::string s = gen_group(0, "SECTION") + gen_group(2, "TABLES") + gen_group(0, "TABLE") +
                    gen_group(2, "LAYER") + gen_group(70, std::to_string(layers.size()));
    for (const auto& [name, colour] : layers)
        s += gen_group(0, "LAYER") + gen_group(2, name) + gen_group(70, "0") +
             gen_group(62, std::to_string(colour)) + gen_group(6, "CONTINUOUS");
    return s + gen_group(0, "ENDTAB") + gen_group(0, "ENDSEC");
}

inline std::string gen_header_limits(double x0, double y0, double x1, double y1) {
    return gen_group(0, "SECTION") + gen_group(2, "HEADER") + gen_group(9, "$LIMMIN") +
           gen_group(10, gen_number(x0)) + gen_group(20, gen_number(y0)) + gen_group(9, "$LIMMAX") +
           gen_group(10, gen_number(x1)) + gen_group(20, gen_number(y1)) + gen_group(0, "ENDSEC");
}

// HATCH boundary paths as a current writer puts them: a polyline path (flags with bit 2) of
// vertices with bulges, or an edge path whose edges are written by the gen_*_edge helpers.
struct GenBulgeVertex {
    double x = 0, y = 0, bulge = 0;
};

inline std::string gen_polyline_path(const std::vector<GenBulgeVertex>& vs, int flags = 3) {
    bool bulges = false;
    for (const GenBulgeVertex& v : vs) bulges = bulges || v.bulge != 0;
    std::string s = gen_group(92, std::to_string(flags | 2)) + gen_group(72, bulges ? "1" : "0") +
                    gen_group(73, "1") + gen_group(93, std::to_string(vs.size()));
    for (const GenBulgeVertex& v : vs) {
        s += gen_group(10, gen_number(v.x)) + gen_group(20, gen_number(v.y));
        if (bulges) s += gen_group(42, gen_number(v.bulge));
    }
    return s + gen_group(97, "0");
}

inline std::string gen_line_edge(double x1, double y1, double x2, double y2) {
    return gen_group(72, "1") + gen_group(10, gen_number(x1)) + gen_group(20, gen_number(y1)) +
           gen_group(11, gen_number(x2)) + gen_group(21, gen_number(y2));
}

// A circular arc edge: counter-clockwise from `start` to `end` degrees, or with ccw false the
// clockwise arc that a writer stores with both angles mirrored.
inline std::string gen_arc_edge(double cx, double cy, double r, double start, double end, bool ccw = true) {
    return gen_group(72, "2") + gen_group(10, gen_number(cx)) + gen_group(20, gen_number(cy)) +
           gen_group(40, gen_number(r)) + gen_group(50, gen_number(start)) + gen_group(51, gen_number(end)) +
           gen_group(73, ccw ? "1" : "0");
}

inline std::string gen_edge_path(const std::vector<std::string>& edges, int flags = 1) {
    std::string s = gen_group(92, std::to_string(flags & ~2)) + gen_group(93, std::to_string(edges.size()));
    for (const std::string& e : edges) s += e;
    return s + gen_group(97, "0");
}

// One pattern line as the HATCH stores it: angle, base point, offset, dashes.
struct GenPatternLine {
    double angle = 0, bx = 0, by = 0, ox = 0, oy = 0;
    std::vector<double> dashes;
};

// ANSI31 at scale `scale`: lines at 45 degrees, 3.175 units apart times the scale.
inline std::vector<GenPatternLine> gen_ansi31(double scale = 1) {
    const double d = 3.175 * scale / 1.4142135623730951;
    return {{45, 0, 0, -d, d, {}}};
}

// A HATCH: solid when `pattern` is empty, else a pattern hatch with those lines. `extra` goes
// between the entity's layer and its groups (a colour, say).
inline std::string gen_hatch(const std::string& layer, const std::vector<std::string>& paths,
                             const std::vector<GenPatternLine>& pattern, const std::string& extra = "") {
    const bool solid = pattern.empty();
    std::string s = gen_group(0, "HATCH") + gen_group(5, "3A") + gen_group(330, "1F") + gen_group(100, "AcDbEntity") +
                    gen_group(8, layer) + extra + gen_group(100, "AcDbHatch") + gen_group(10, "0") +
                    gen_group(20, "0") + gen_group(30, "0") + gen_group(210, "0") + gen_group(220, "0") +
                    gen_group(230, "1") + gen_group(2, solid ? "SOLID" : "ANSI31") + gen_group(70, solid ? "1" : "0") +
                    gen_group(71, "0") + gen_group(91, std::to_string(paths.size()));
    for (const std::string& p : paths) s += p;
    s += gen_group(75, "0") + gen_group(76, "1");
    if (!solid) {
        s += gen_group(52, "0") + gen_group(41, "1") + gen_group(77, "0") + gen_group(78, std::to_string(pattern.size()));
        for (const GenPatternLine& l : pattern) {
            s += gen_group(53, gen_number(l.angle)) + gen_group(43, gen_number(l.bx)) + gen_group(44, gen_number(l.by)) +
                 gen_group(45, gen_number(l.ox)) + gen_group(46, gen_number(l.oy)) +
                 gen_group(79, std::to_string(l.dashes.size()));
            for (double d : l.dashes) s += gen_group(49, gen_number(d));
        }
    }
    return s + gen_group(98, "0");
}

inline std::string gen_drawing(const std::string& before, const std::string& entities) {
    return before + gen_group(0, "SECTION") + gen_group(2, "ENTITIES") + entities + gen_group(0, "ENDSEC") +
           gen_group(0, "EOF");
}

}  // namespace zelk::test
