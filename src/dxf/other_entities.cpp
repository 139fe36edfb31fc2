// XLINE and RAY, MLINE, WIPEOUT and IMAGE, and ACAD_TABLE.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {
namespace {

// Vertices of one MLINE or clip boundary kept; the rest of a longer (hostile) one is read past.
constexpr std::size_t VERTEX_LIMIT = 65536;
// Vertices of one MLINE kept (each with its elements' offsets: a few megabytes at the most).
constexpr std::size_t MLINE_VERTEX_LIMIT = 16384;
// Elements of one MLINE style drawn (a style has at most 16).
constexpr std::size_t MLINE_ELEMENT_LIMIT = 16;

void set_axis(Point2& p, int code, std::string_view v) { (code % 100 < 20 ? p.x : p.y) = parse_double(v); }

void write_closed_outline(RecordWriter& out, const char (&layer)[32], const std::vector<Point2>& points) {
    if (points.size() < 2) return;
    write_point_chain(out, layer, points, static_cast<std::int16_t>(points.size() > 2 ? 1 : 0));
}

// A Fill record that paints the area of the closed ring `points` in the background colour.
void write_mask(RecordWriter& out, const char (&layer)[32], const std::vector<Point2>& points) {
    FillHeader header;
    std::copy(std::begin(layer), std::end(layer), header.layer);
    header.colour = 0;
    header.flags = FILL_MASK;
    FillPayload payload;
    payload.ring_sizes.push_back(std::int32_t(points.size()));
    for (const Point2& p : points) {
        payload.points.push_back(to_single(p.x));
        payload.points.push_back(to_single(p.y));
    }
    write_fill_record(out, header, payload);
}

}  // namespace

void read_infinite_line(DxfReader& r, RecordWriter& out, bool ray) {
    InfiniteLineRecord rec;
    rec.ray = ray ? 1 : 0;
    read_value_groups(r, [&](int code, std::string_view v) {
        switch (code) {
            case 8: set_field(rec.layer, v); break;
            case 10: rec.x = parse_float(v); break;
            case 20: rec.y = parse_float(v); break;
            case 30: rec.z = parse_float(v); break;
            case 11: rec.dx = parse_float(v); break;
            case 21: rec.dy = parse_float(v); break;
            case 31: rec.dz = parse_float(v); break;
            default: break;
        }
    });
    write_record<InfiniteLineRecord, kInfiniteLineRecordSize>(out, RecordKind::XLine, rec);
}

void read_mline(DxfReader& r, RecordWriter& out) {
    // Each vertex brings its mitre direction and, for every element of the style, the element's
    // offset along it as the first of the element's parameters: the entity itself says where
    // each element runs, so the style in OBJECTS (read only after the entities) is not needed.
    struct Vertex {
        Point2 at, mitre;
        std::vector<double> offsets;  // one per element
        bool counted = false;         // the current element's first parameter is taken
    };
    char layer[32]{};
    std::vector<Vertex> vertices;
    int flags = 0;
    bool full = false;  // the vertices past the limit are read past whole
    read_value_groups(r, [&](int code, std::string_view v) {
        if (full && code != 8 && code != 71) return;
        switch (code) {
            case 8: set_field(layer, v); break;
            case 71: flags = parse_int(v); break;
            case 11:
                if (vertices.size() == MLINE_VERTEX_LIMIT) {
                    full = true;
                    return;
                }
                vertices.emplace_back();
                set_axis(vertices.back().at, code, v);
                break;
            case 21: if (!vertices.empty()) set_axis(vertices.back().at, code, v); break;
            case 13: case 23: if (!vertices.empty()) set_axis(vertices.back().mitre, code, v); break;
            case 74:  // a new element's parameters follow
                if (!vertices.empty()) vertices.back().counted = false;
                break;
            case 41:
                if (!vertices.empty() && !vertices.back().counted) {
                    Vertex& last = vertices.back();
                    if (last.offsets.size() < MLINE_ELEMENT_LIMIT) last.offsets.push_back(parse_double(v));
                    last.counted = true;
                }
                break;
            default: break;
        }
    });
    if (vertices.size() < 2) return;
    const bool closed = (flags & 2) != 0;
    std::size_t elements = vertices[0].offsets.size();
    for (const Vertex& v : vertices) elements = std::min(elements, v.offsets.size());
    auto element_line = [&](bool use_offset, std::size_t e) {
        PolylineChain chain(out, layer, static_cast<std::int16_t>(closed ? 1 : 0));
        for (const Vertex& v : vertices) {
            const double k = use_offset ? v.offsets[e] : 0.0;
            VertexRecord p;
            p.x = to_single(v.at.x + v.mitre.x * k);
            p.y = to_single(v.at.y + v.mitre.y * k);
            chain.add(p);
        }
        chain.finish();
    };
    if (elements == 0) {
        element_line(false, 0);  // without its elements: one line through the vertices
        return;
    }
    for (std::size_t e = 0; e < elements; ++e) element_line(true, e);
}

void read_image_frame(DxfReader& r, RecordWriter& out, bool wipeout) {
    char layer[32]{};
    Point2 origin, u, v, size;
    std::vector<Point2> clip;
    bool clip_full = false;
    read_value_groups(r, [&](int code, std::string_view value) {
        switch (code) {
            case 8: set_field(layer, value); break;
            case 10: case 20: set_axis(origin, code, value); break;
            case 11: case 21: set_axis(u, code, value); break;
            case 12: case 22: set_axis(v, code, value); break;
            case 13: case 23: set_axis(size, code, value); break;
            case 14:
                if (clip.size() < VERTEX_LIMIT) clip.push_back({parse_double(value), 0});
                else clip_full = true;
                break;
            case 24: if (!clip.empty() && !clip_full) clip.back().y = parse_double(value); break;
            default: break;
        }
    });
    // The clip boundary is in pixels from the image's top left corner, y downwards, pixel
    // centres on whole numbers; two points are the corners of a rectangle. Without one the
    // frame is the whole image.
    if (clip.size() == 2) {
        const Point2 a = clip[0], b = clip[1];
        clip = {a, {b.x, a.y}, b, {a.x, b.y}};
    }
    if (clip.size() < 3) clip = {{-0.5, -0.5}, {size.x - 0.5, -0.5}, {size.x - 0.5, size.y - 0.5}, {-0.5, size.y - 0.5}};
    std::vector<Point2> frame;
    frame.reserve(clip.size());
    for (const Point2& p : clip) {
        const double across = p.x + 0.5, up = size.y - 0.5 - p.y;
        frame.push_back({origin.x + u.x * across + v.x * up, origin.y + u.y * across + v.y * up});
    }
    // A wipeout hides what was drawn before it inside its frame: the frame's area filled in
    // the background, then the frame.
    if (wipeout && frame.size() >= 3) write_mask(out, layer, frame);
    write_closed_outline(out, layer, frame);
}

void read_table(DxfReader& r, RecordWriter& out) {
    // A table is drawn through its block, inserted at its insertion point and turned to its
    // direction; the groups of the table's own part reuse the insert's codes.
    InsertRecord insert;
    std::string block;
    bool table_part = false, direction_given = false;
    Point2 direction{1, 0};
    read_value_groups(r, [&](int code, std::string_view v) {
        if (code == 100) {
            table_part = trimmed(v) == "AcDbTable";
            return;
        }
        if (table_part) {
            if (code == 11 || code == 21) {
                set_axis(direction, code, v);
                direction_given = true;
            }
            return;
        }
        switch (code) {
            case 2: block = block_record_name(v); break;
            case 10: insert.x = parse_float(v); break;
            case 20: insert.y = parse_float(v); break;
            case 41: insert.x_scale = parse_float(v); break;
            case 42: insert.y_scale = parse_float(v); break;
            case 50: insert.rotation = parse_float(v); break;
            default: break;
        }
    });
    if (direction_given && (direction.x != 0 || direction.y != 0))
        insert.rotation = to_single(std::atan2(direction.y, direction.x) * 180.0 / 3.14159265358979323846);
    if (!block_has_records(r, block)) return;
    set_field(insert.block_name, block);
    write_insert_record(out, insert);
}

}  // namespace zelk
