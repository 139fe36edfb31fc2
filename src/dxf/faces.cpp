// 3DFACE and the two meshes of POLYLINE, as the edges of their faces seen from above.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {

// Vertices of one mesh kept: more than this (a hostile vertex count, or a model too large to
// show) are read past, so a mesh takes at most 8 MB however long it is.
constexpr std::size_t MESH_VERTEX_LIMIT = 1 << 19;

void read_3dface(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    Point2 corners[4]{};
    float z[4]{};
    int invisible = 0;
    read_value_groups(r, [&](int code, std::string_view v) {
        if (code == 8) set_field(layer, v);
        else if (code == 70) invisible = parse_int(v);
        else if (code >= 10 && code <= 13) corners[code - 10].x = parse_double(v);
        else if (code >= 20 && code <= 23) corners[code - 20].y = parse_double(v);
        else if (code >= 30 && code <= 33) z[code - 30] = parse_float(v);
    });
    // Edge k runs from corner k to the next; its bit in group 70 hides it. A triangle repeats
    // its third corner as the fourth, which leaves an edge of no length, not written.
    for (int k = 0; k < 4; ++k)
        if ((invisible & (1 << k)) == 0) write_line_record(out, layer, corners[k], corners[(k + 1) % 4], z[k]);
}

namespace {

struct MeshVertex {
    float x = 0, y = 0, z = 0;
    int flags = 0;
    int index[4]{};  // a polyface face's corners, 1-based, negative for a hidden edge from it
};

// What is kept of a mesh's point, and of a polyface face.
struct MeshPoint {
    float x = 0, y = 0, z = 0;
};
struct MeshFace {
    int index[4]{};
};

// One VERTEX entity, entered with "VERTEX" in the current token; leaves the group code 0
// after it in the current token.
MeshVertex read_mesh_vertex(DxfReader& r) {
    MeshVertex v;
    read_value_groups(r, [&](int code, std::string_view value) {
        switch (code) {
            case 10: v.x = parse_float(value); break;
            case 20: v.y = parse_float(value); break;
            case 30: v.z = parse_float(value); break;
            case 70: v.flags = parse_int(value); break;
            case 71: case 72: case 73: case 74: v.index[code - 71] = parse_int(value); break;
            default: break;
        }
    });
    return v;
}

Point2 plan(const MeshPoint& v) { return {v.x, v.y}; }

// A row or column of a polygon mesh as one polyline, closed when the mesh is closed that way.
template <class At>
void write_mesh_line(RecordWriter& out, const char (&layer)[32], int count, bool closed, At at) {
    if (count < 2) return;
    PolylineChain chain(out, layer, static_cast<std::int16_t>(closed ? 1 : 0));
    for (int k = 0; k < count; ++k) {
        const MeshPoint& m = at(k);
        VertexRecord v;
        v.x = m.x;
        v.y = m.y;
        v.z = m.z;
        chain.add(v);
    }
    chain.finish();
}

}  // namespace

void read_mesh_vertices(DxfReader& r, RecordWriter& out, const char (&layer)[32], std::int16_t flags, int m,
                        int n) {
    const bool polyface = (flags & 64) != 0;
    std::vector<MeshPoint> points;
    std::vector<MeshFace> faces;  // polyface faces are drawn once all points are known
    // Entered at the group code 0 after the POLYLINE's own groups; each VERTEX is the value of
    // a group 0.
    while (!r.at_end() && r.next() && r.is("VERTEX")) {
        const MeshVertex v = read_mesh_vertex(r);
        // A polyface mesh's vertices are its points (flag 64 with 128) and its faces (128
        // alone); a polygon mesh has only points.
        const bool face = polyface && (v.flags & 128) && !(v.flags & 64);
        if (points.size() + faces.size() >= MESH_VERTEX_LIMIT) continue;
        if (face)
            faces.push_back({{v.index[0], v.index[1], v.index[2], v.index[3]}});
        else
            points.push_back({v.x, v.y, v.z});
    }
    end_vertex_sequence(r);

    if (polyface) {
        for (const MeshFace& f : faces) {
            int corners = 0;
            while (corners < 4 && f.index[corners] != 0) ++corners;
            for (int k = 0; k < corners; ++k) {
                if (f.index[k] < 0) continue;  // the edge from this corner is hidden
                const int a = std::abs(f.index[k]), b = std::abs(f.index[(k + 1) % corners]);
                if (a > static_cast<int>(points.size()) || b > static_cast<int>(points.size())) continue;
                write_line_record(out, layer, plan(points[std::size_t(a - 1)]), plan(points[std::size_t(b - 1)]),
                                  points[std::size_t(a - 1)].z);
            }
        }
        return;
    }
    // A polygon mesh of m rows of n vertices; closed in m (flag 1) and in n (flag 32). Counts
    // that do not fit the vertices read are cut to them.
    if (m < 1 || n < 1) return;
    const std::size_t total = points.size();
    if (static_cast<std::size_t>(n) > total) n = static_cast<int>(total);
    if (n < 1) return;
    m = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(m), total / static_cast<std::size_t>(n)));
    const bool closed_m = (flags & 1) != 0, closed_n = (flags & 32) != 0;
    for (int i = 0; i < m; ++i)
        write_mesh_line(out, layer, n, closed_n, [&](int k) -> const MeshPoint& {
            return points[std::size_t(i) * std::size_t(n) + std::size_t(k)];
        });
    for (int j = 0; j < n; ++j)
        write_mesh_line(out, layer, m, closed_m, [&](int k) -> const MeshPoint& {
            return points[std::size_t(k) * std::size_t(n) + std::size_t(j)];
        });
}

}  // namespace zelk
