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

inline std::string gen_drawing(const std::string& before, const std::string& entities) {
    return before + gen_group(0, "SECTION") + gen_group(2, "ENTITIES") + entities + gen_group(0, "ENDSEC") +
           gen_group(0, "EOF");
}

}  // namespace zelk::test
