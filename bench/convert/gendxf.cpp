/*
 * Writes DXF text as pairs of a group code line and a value line, through a Writer that counts the
 * bytes as it goes. Every varying choice comes from one seeded Random, drawn in writing order, so
 * adding or removing a single draw changes everything written after it. generate_dxf writes
 * header, tables and blocks once, then adds entities until the byte count reaches the target.
 * generate_hatch_dxf instead lays out a fixed number of rooms on a grid. Neither opens nor closes
 * the file; that is the caller's part.
 */
#include "gendxf.h"

#include <cinttypes>
#include <cmath>
#include <string>
#include <vector>

namespace zelk::bench {
namespace {

// A small deterministic generator, so every run writes the same drawing.
struct Random {
    std::uint64_t state;
    // A linear congruential step modulo 2^64. The low bits of such a generator repeat soon, so
    // only the top 31 are returned; the result is therefore below 2147483648, the divisor
    // uniform() uses.
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // The quotient stays below 1, so lo can come up and values run up towards hi. With lo -50 and
    // hi 50, a next() of 1073741824 gives 0.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 2147483648.0); }
    // Gives 0 to n - 1. n must be above zero, since it is the divisor of a remainder.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct Writer {
    std::FILE* f;
    std::uint64_t bytes = 0;
    // The code is right-aligned to three places and the value has a line of its own: group(0,
    // "LINE") writes "  0" and "LINE", 9 bytes with the two line ends.
    void group(int code, const char* value) { bytes += static_cast<std::uint64_t>(std::fprintf(f, "%3d\n%s\n", code, value)); }
    void group(int code, const std::string& value) { group(code, value.c_str()); }
    void group(int code, int value) { bytes += static_cast<std::uint64_t>(std::fprintf(f, "%3d\n%6d\n", code, value)); }
    void real(int code, double value) { bytes += static_cast<std::uint64_t>(std::fprintf(f, "%3d\n%.6f\n", code, value)); }
    // DXF keeps a point's y and z at the x code plus 10 and plus 20, so code 11 writes 11, 21 and
    // 31. The drawing is flat: z is always 0.
    void point(int code, double x, double y) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, 0.0);
    }
};

// The layers of a plan: most shown, two off, in the three dashed line types the viewer draws
// and in ones it draws solid; the hatch layer is dashed and holds large solids and traces.
struct LayerDef {
    const char* name;
    int colour;  // negative: the layer is off
    const char* linetype;
};
// layer() picks evenly among these rows and the LAYER table is written from them, so a new row
// needs no other change, though it shifts the random picks.
const LayerDef kLayers[] = {{"0", 7, "CONTINUOUS"},     {"WALLS", 1, "CONTINUOUS"}, {"DOORS", 3, "DASHED"},
                            {"WINDOWS", 5, "CONTINUOUS"}, {"FURNITURE", 6, "DASHDOT"}, {"TEXT", 2, "CONTINUOUS"},
                            {"DIMENSIONS", 4, "DOT"},      {"HATCH", 8, "DASHED"},      {"ELECTRICAL", -1, "DASHED"},
                            {"PLUMBING", 140, "CENTER"},   {"GRID", -9, "DOT"},         {"NOTES", 11, "CONTINUOUS"}};
constexpr int kLayerCount = int(sizeof kLayers / sizeof kLayers[0]);
const char* const kLinetypes[] = {"CONTINUOUS", "DASHED", "DASHDOT", "CENTER", "PHANTOM", "DOT"};
// The percent signs reach the file unchanged, because Writer passes these strings as arguments of
// %s and not as the format.
const char* const kTexts[] = {"Room 12  (North)", "45%%d slope", "%%c25 bore", "%%uTitle%%u", "Scale 1:50",
                              "100%%% done", "+%%p0.05 tolerance", "Kitchen", "Bath", "Stair up",
                              "Living room 24.5 m2", "Bedroom 2", "D1", "W3", "FFL +0.150", "Section A-A"};
constexpr int kTextCount = int(sizeof kTexts / sizeof kTexts[0]);
// entity_text picks from this array and from the heights below with literal counts, 4 and 6; a new
// entry is not drawn until its count is raised too.
const char* const kTextLayers[] = {"TEXT", "NOTES", "DIMENSIONS", "0"};
// Text heights in drawing units: on the 4200-unit limits the largest show at every font size,
// the smallest only when zoomed in.
const double kTextHeights[] = {2.5, 5, 10, 15, 25, 40};

const char* layer(Random& r) { return kLayers[r.below(kLayerCount)].name; }

void entity_line(Writer& w, Random& r, double x, double y) {
    w.group(0, "LINE");
    w.group(8, layer(r));
    w.point(10, x, y);
    w.point(11, x + r.uniform(-50, 50), y + r.uniform(-50, 50));
}

void entity_circle(Writer& w, Random& r, double x, double y) {
    w.group(0, "CIRCLE");
    w.group(8, layer(r));
    w.point(10, x, y);
    w.real(40, r.uniform(0.5, 20));
}

void entity_arc(Writer& w, Random& r, double x, double y) {
    w.group(0, "ARC");
    w.group(8, layer(r));
    w.point(10, x, y);
    w.real(40, r.uniform(0.5, 20));
    // The two angles are drawn independently, so the end may be the smaller. DXF arcs run
    // counter-clockwise: 300 to 20 passes through 0 and sweeps 80 degrees.
    w.real(50, r.uniform(0, 360));
    w.real(51, r.uniform(0, 360));
}

void entity_point(Writer& w, Random& r, double x, double y) {
    w.group(0, "POINT");
    w.group(8, layer(r));
    w.point(10, x, y);
}

void entity_corners(Writer& w, Random& r, const char* kind, double x, double y) {
    // A few in ten are large hatch fills; the rest small marks on any layer.
    const bool hatch = r.below(10) < 3;
    const double sx = hatch ? r.uniform(10, 80) : 5.0, sy = hatch ? r.uniform(6, 60) : 3.0;
    const double skew = hatch ? r.uniform(-10, 10) : 0.0;
    w.group(0, kind);
    w.group(8, hatch ? "HATCH" : layer(r));
    // Bit 0 of c picks the side and bit 1 the row, giving lower left, lower right, upper left,
    // upper right. That is the crossed corner order of SOLID and TRACE; going round the outline
    // instead would draw a bow tie.
    for (int c = 0; c < 4; ++c) w.point(10 + c, x + (c & 1) * sx + (c >> 1) * skew, y + (c >> 1) * sy);
}

void entity_text(Writer& w, Random& r, double x, double y) {
    w.group(0, "TEXT");
    w.group(8, kTextLayers[r.below(4)]);
    w.point(10, x, y);
    w.real(40, kTextHeights[r.below(6)] * r.uniform(0.8, 1.2));
    w.group(1, kTexts[r.below(kTextCount)]);
    // A third of the texts get a rotation: of these a quarter lie at a free angle up to 90
    // degrees, the others at a multiple of 90. The rest leave the group out.
    if (r.below(3) == 0) w.real(50, r.below(4) == 0 ? r.uniform(0, 90) : 90.0 * r.below(4));
    if (r.below(4) == 0) w.group(7, "ROMANS");
    if (r.below(4) == 0) w.group(72, r.below(3));
}

void entity_polyline(Writer& w, Random& r, double x, double y) {
    // Repeated values act as weights: three in eight are plain open (0), two closed (1), and one
    // each spline-fit (4), 3D (8) and curve-fit (2).
    static const int kFlags[] = {0, 0, 0, 1, 1, 4, 8, 2};
    const int flags = kFlags[r.below(8)];
    // Usually 3 to 22 vertices; one polyline in ten draws from the longer range, 3 to 142.
    const int n = 3 + r.below(r.below(10) == 0 ? 140 : 20);
    w.group(0, "POLYLINE");
    w.group(8, layer(r));
    w.group(66, 1);
    w.point(10, 0, 0);
    w.group(70, flags);
    // Wide polylines run like walls, in straight steps along x and y; thin ones go anywhere.
    const bool wide = r.below(4) == 0;
    if (wide) w.real(40, r.below(3) == 0 ? r.uniform(2, 20) : r.uniform(0.1, 2));
    for (int i = 0; i < n; ++i) {
        w.group(0, "VERTEX");
        w.group(8, "0");
        if (wide) {
            (i % 2 ? y : x) += r.uniform(-60, 60);
            // In the wide case x and y themselves move, x on even vertices and y on odd ones, so
            // each vertex continues from the last. The thin case below leaves them alone and
            // scatters its vertices within 30 units of the start.
            w.point(10, x, y);
            if (r.below(6) == 0) w.real(40, r.uniform(0.1, 1));
        } else {
            w.point(10, x + r.uniform(-30, 30), y + r.uniform(-30, 30));
        }
        // Group 42 is the bulge, the tangent of a quarter of the arc's angle: 1 or -1 would be a
        // half circle, to one side or the other.
        if (r.below(8) == 0) w.real(42, r.uniform(-1, 1));
        // The vertex flags have to agree with the polyline's: in a spline-fit one every third
        // vertex is a frame control point (16) and the others lie on the curve (8).
        if (flags == 4) w.group(70, i % 3 == 0 ? 16 : 8);
        if (flags == 8) w.group(70, 32);
        if (flags == 2) w.group(70, 1);
    }
    w.group(0, "SEQEND");
    w.group(8, "0");
}

void entity_insert(Writer& w, Random& r, double x, double y, int blocks) {
    w.group(0, "INSERT");
    w.group(8, layer(r));
    // Names BLOCK0 up to one below `blocks`, so the caller's count decides which blocks can be
    // named.
    w.group(2, "BLOCK" + std::to_string(r.below(blocks)));
    w.point(10, x, y);
    // The x and y scales are drawn separately, so circles and arcs inside the block are usually
    // stretched unequally.
    if (r.below(2) == 0) {
        w.real(41, r.uniform(0.5, 2));
        w.real(42, r.uniform(0.5, 2));
    }
    if (r.below(2) == 0) w.real(50, r.uniform(0, 360));
}

void entity_3dface(Writer& w, Random& r, double x, double y) {
    w.group(0, "3DFACE");
    w.group(8, layer(r));
    for (int c = 0; c < 4; ++c) w.point(10 + c, x + c, y + c);
}

void entity_at(Writer& w, Random& r, int blocks, double x, double y) {
    // The limits below are cumulative percentages of the number of entities, not of bytes: 35
    // lines, 10 circles, 10 arcs, and so on, with the last 2 left to 3DFACE. A new kind must take
    // its share from a neighbour.
    const int pick = r.below(100);
    if (pick < 35) entity_line(w, r, x, y);
    else if (pick < 45) entity_circle(w, r, x, y);
    else if (pick < 55) entity_arc(w, r, x, y);
    else if (pick < 60) entity_point(w, r, x, y);
    else if (pick < 63) entity_corners(w, r, "TRACE", x, y);
    else if (pick < 66) entity_corners(w, r, "SOLID", x, y);
    else if (pick < 78) entity_text(w, r, x, y);
    else if (pick < 90) entity_polyline(w, r, x, y);
    else if (pick < 98) entity_insert(w, r, x, y, blocks);
    else entity_3dface(w, r, x, y);
}

void random_entity(Writer& w, Random& r, int blocks) {
    const double x = r.uniform(0, 4200), y = r.uniform(0, 2970);
    entity_at(w, r, blocks, x, y);
}

// A block's entities lie near its base point, as a door's or a table's do; every block holds
// a text, so nested inserts draw texts too.
void block_entities(Writer& w, Random& r, int b) {
    for (int e = 0; e < 16; ++e) {
        const double x = r.uniform(0, 60), y = r.uniform(0, 60);
        if (e == 0) entity_text(w, r, x, y);
        else entity_at(w, r, b == 0 ? 1 : b, x, y);  // inserts name earlier blocks
    }
}

}  // namespace

namespace {

struct PatternDef {
    const char* name;
    // angle, base x, base y, offset x, offset y (before turning and scaling), dashes
    struct Line {
        double angle, bx, by, ox, oy;
        // Positive lengths are drawn, negative ones are gaps, and an empty list means an unbroken
        // line.
        std::vector<double> dashes;
    };
    std::vector<Line> lines;
};

// BRICK's upright dashes repeat every 12.7 units and each line is shifted 6.35 along itself, half
// a period, which staggers the joints from one column to the next. DASH shifts its rows by half a
// period in the same way.
const PatternDef kPatterns[] = {
    {"ANSI31", {{45, 0, 0, 0, 3.175, {}}}},
    {"ANSI37", {{45, 0, 0, 0, 3.175, {}}, {135, 0, 0, 0, 3.175, {}}}},
    {"BRICK", {{0, 0, 0, 0, 6.35, {}}, {90, 0, 0, 6.35, 6.35, {6.35, -6.35}}}},
    {"DASH", {{0, 0, 0, 3.175, 3.175, {3.175, -3.175}}}},
};

// One room's hatch: its boundary as one polyline path, or as an edge path with an arc end.
void entity_hatch(Writer& w, Random& r, int index, double x, double y, double sx, double sy) {
    const PatternDef& p = kPatterns[r.below(4)];
    const double angle = 15.0 * r.below(6), scale = r.uniform(0.5, 2);
    // Every multiple of 10 is also a multiple of 5, so a room with an island always has the arc
    // edge as well: room 0 has both, room 5 only the arc.
    const bool island = index % 10 == 0, arc = index % 5 == 0;
    w.group(0, "HATCH");
    w.group(8, "HATCH");
    w.point(10, 0, 0);
    w.real(210, 0);
    w.real(220, 0);
    w.real(230, 1);
    w.group(2, p.name);
    w.group(70, 0);
    w.group(71, 0);
    // This count must equal the number of boundary paths that follow, the outline and perhaps the
    // island.
    w.group(91, island ? 2 : 1);
    if (arc) {
        // Three sides and a half circle over the fourth, in order round the room.
        w.group(92, 1);
        w.group(93, 4);
        // Edge points are two-dimensional, so they are written by real() twice; point() would add
        // a z group.
        auto line = [&](double x1, double y1, double x2, double y2) {
            w.group(72, 1);
            w.real(10, x1);
            w.real(20, y1);
            w.real(11, x2);
            w.real(21, y2);
        };
        line(x, y, x + sx, y);
        // The arc is centred halfway up the right side and runs counter-clockwise from 270 to 90
        // degrees, bulging outwards. With sy 30 it starts at the lower right corner and ends 30
        // higher, just where the next line begins.
        w.group(72, 2);
        w.real(10, x + sx);
        w.real(20, y + sy / 2);
        w.real(40, sy / 2);
        w.real(50, 270);
        w.real(51, 90);
        w.group(73, 1);
        line(x + sx, y + sy, x, y + sy);
        line(x, y + sy, x, y);
    } else {
        // Path type 3 is external (1) plus polyline (2). Group 73 marks it closed, so the four
        // corners are listed without repeating the first.
        w.group(92, 3);
        w.group(72, 0);
        w.group(73, 1);
        w.group(93, 4);
        for (int c = 0; c < 4; ++c) {
            w.real(10, x + (c == 1 || c == 2 ? sx : 0));
            w.real(20, y + (c >= 2 ? sy : 0));
        }
    }
    w.group(97, 0);
    if (island) {
        w.group(92, 18);
        w.group(72, 0);
        w.group(73, 1);
        w.group(93, 4);
        for (int c = 0; c < 4; ++c) {
            // The island covers the middle fifth each way: in a room 50 wide it runs from 20 to
            // 30.
            w.real(10, x + sx * (c == 1 || c == 2 ? 0.6 : 0.4));
            w.real(20, y + sy * (c >= 2 ? 0.6 : 0.4));
        }
        w.group(97, 0);
    }
    w.group(75, 0);
    w.group(76, 1);
    w.real(52, angle);
    w.real(41, scale);
    w.group(77, 0);
    w.group(78, int(p.lines.size()));
    const double turn = angle / 180.0 * 3.14159265358979323846;
    for (const PatternDef::Line& l : p.lines) {
        // Directions and offsets turn by the line's angle plus the hatch's, while base points turn
        // by the hatch's angle alone. ANSI31 at hatch angle 0 and scale 1 turns its offset (0,
        // 3.175) by 45 degrees into about (-2.245, 2.245).
        const double a = (l.angle + angle) / 180.0 * 3.14159265358979323846;
        // The offset is given along and across the line's own direction.
        const double ox = (l.ox * std::cos(a) - l.oy * std::sin(a)) * scale;
        const double oy = (l.ox * std::sin(a) + l.oy * std::cos(a)) * scale;
        // The pattern lines are written already turned and scaled, although groups 52 and 41 state
        // the angle and scale as well.
        w.real(53, l.angle + angle);
        w.real(43, (l.bx * std::cos(turn) - l.by * std::sin(turn)) * scale);
        w.real(44, (l.bx * std::sin(turn) + l.by * std::cos(turn)) * scale);
        w.real(45, ox);
        w.real(46, oy);
        w.group(79, int(l.dashes.size()));
        for (double d : l.dashes) w.real(49, d * scale);
    }
    w.group(98, 0);
}

}  // namespace

std::uint64_t generate_hatch_dxf(std::FILE* out, int count, bool hatches, std::uint32_t seed) {
    Writer w{out};
    Random r{seed};
    const int columns = 100;
    w.group(0, "SECTION");
    w.group(2, "HEADER");
    w.group(9, "$LIMMIN");
    w.real(10, 0);
    w.real(20, 0);
    w.group(9, "$LIMMAX");
    w.real(10, columns * 60.0);
    // Room for the last, partly filled row: 250 rooms give three rows, 135 units. An exact
    // multiple of 100 leaves one empty row.
    w.real(20, (count / columns + 1) * 45.0);
    w.group(0, "ENDSEC");
    w.group(0, "SECTION");
    w.group(2, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        // Rooms fill rows of 100 from the left: room 205 stands at x 300, y 90. Sizes stay under
        // 55 by 40 in a cell of 60 by 45, so outlines never touch.
        const double x = (i % columns) * 60.0, y = (i / columns) * 45.0;
        const double sx = r.uniform(30, 55), sy = r.uniform(20, 40);
        // The first corner is repeated as the fifth, so that c[k + 1] closes the outline on the
        // last side.
        const double c[5][2] = {{x, y}, {x + sx, y}, {x + sx, y + sy}, {x, y + sy}, {x, y}};
        for (int k = 0; k < 4; ++k) {
            w.group(0, "LINE");
            w.group(8, "WALLS");
            w.point(10, c[k][0], c[k][1]);
            w.point(11, c[k + 1][0], c[k + 1][1]);
        }
        if (hatches) entity_hatch(w, r, i, x, y, sx, sy);
    }
    w.group(0, "ENDSEC");
    w.group(0, "EOF");
    return w.bytes;
}

std::uint64_t generate_dxf(std::FILE* out, double megabytes, std::uint32_t seed) {
    Random r{seed};
    Writer w{out};
    // Checked only between entities, so the file ends a little above the target; header, tables
    // and blocks are written in full however small it is.
    const std::uint64_t target = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
    // Serves both as the number of blocks defined and as the range of insert names, so every
    // INSERT in the ENTITIES section finds its block.
    constexpr int kBlocks = 30;

    w.group(0, "SECTION");
    w.group(2, "HEADER");
    w.group(9, "$ACADVER");
    w.group(1, "AC1009");
    w.group(9, "$INSBASE");
    w.point(10, 0, 0);
    w.group(9, "$LIMMIN");
    w.real(10, 0);
    w.real(20, 0);
    w.group(9, "$LIMMAX");
    w.real(10, 4200);
    w.real(20, 2970);
    w.group(9, "$FILLMODE");
    w.group(70, 1);
    w.group(9, "$GRIDMODE");
    w.group(70, 1);
    w.group(9, "$GRIDUNIT");
    w.real(10, 100);
    w.real(20, 100);
    // Fixed dates, not the clock's, keep the output repeatable.
    w.group(9, "$TDCREATE");
    w.real(40, 2448000.5);
    w.group(9, "$TDUPDATE");
    w.real(40, 2451545.75);
    w.group(9, "$TDINDWG");
    w.real(40, 1.5);
    w.group(0, "ENDSEC");

    w.group(0, "SECTION");
    w.group(2, "TABLES");
    w.group(0, "TABLE");
    w.group(2, "LTYPE");
    // The number of entries in kLinetypes; keep the two in step.
    w.group(70, 6);
    for (const char* lt : kLinetypes) {
        w.group(0, "LTYPE");
        w.group(2, lt);
        w.group(70, 64);
        w.group(3, "Line pattern __ __ __");
        w.group(72, 65);
        w.group(73, 2);
        // The pattern's total length, the 0.5 dash plus the 0.25 gap that follow as its two
        // elements.
        w.real(40, 0.75);
        w.real(49, 0.5);
        w.real(49, -0.25);
    }
    w.group(0, "ENDTAB");
    w.group(0, "TABLE");
    w.group(2, "LAYER");
    w.group(70, kLayerCount);
    for (const LayerDef& l : kLayers) {
        w.group(0, "LAYER");
        w.group(2, l.name);
        w.group(70, 64);
        w.group(62, l.colour);
        w.group(6, l.linetype);
    }
    w.group(0, "ENDTAB");
    w.group(0, "ENDSEC");

    w.group(0, "SECTION");
    w.group(2, "BLOCKS");
    for (int b = 0; b < kBlocks; ++b) {
        w.group(0, "BLOCK");
        w.group(8, "0");
        w.group(2, "BLOCK" + std::to_string(b));
        w.group(70, 0);
        w.point(10, 0, 0);
        block_entities(w, r, b);
        w.group(0, "ENDBLK");
        w.group(8, "0");
    }
    w.group(0, "BLOCK");  // an anonymous block, as a hatch makes
    w.group(8, "0");
    w.group(2, "*X1");
    w.group(70, 1);
    w.point(10, 0, 0);
    entity_line(w, r, 0, 0);
    w.group(0, "ENDBLK");
    w.group(0, "ENDSEC");

    w.group(0, "SECTION");
    w.group(2, "ENTITIES");
    while (w.bytes < target) random_entity(w, r, kBlocks);
    w.group(0, "ENDSEC");
    w.group(0, "EOF");
    return w.bytes;
}

}  // namespace zelk::bench
