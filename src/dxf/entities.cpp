// The seven simple entity readers. LINE and INSERT find every field by its group code; CIRCLE,
// ARC, POINT, TRACE and SOLID take their first group as the layer, unless that group is not an
// 8 and a group 8 follows.
#include <array>
#include <cstdio>
#include <optional>

#include "dxf/dxf_reader.h"
#include "dxf/entity_writers.h"
#include "dxf/numbers.h"
#include "core/program_exit.h"

namespace zelk {
namespace {

// Group code and value in pairs until the group code "0": store(code) looks at the value
// in the current token. A cut-off entity is written with what it had.
template <typename Store>
void read_groups(DxfReader& r, Store store) {
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        if (!r.next()) return;
        r.entity_group(code);
        store(code);
        if (!r.next()) return;
    }
}

// The first form. Files of releases 10 and 11 give the layer first: its value is taken whatever
// the group's code. Later files, and release 11 files written with handles, start with the
// handle (5) and name the layer in a group 8 further on. So when the first group is not an 8,
// the first group 8 that follows names the layer and the first group counts as any other;
// without a group 8 the first value stays the layer. store(record, code) looks at the value
// in the current token.
template <typename Record, typename Store>
void read_layer_first(DxfReader& r, Record& rec, Store store) {
    if (!r.next()) return;
    const int first_code = parse_int(r.token());
    if (!r.next()) return;
    r.entity_group(first_code);
    set_field(rec.layer, r.value());
    if (first_code == 8) {
        if (!r.next()) return;
        read_groups(r, [&](int code) { store(rec, code); });
        return;
    }
    // The record as it is when a group 8 comes; rec stays as it is without one.
    Record named = rec;
    store(named, first_code);
    bool layer_group = false;
    if (r.next()) {
        read_groups(r, [&](int code) {
            if (code == 8 && !layer_group) {
                layer_group = true;
                set_field(named.layer, r.value());
                return;
            }
            store(rec, code);
            store(named, code);
        });
    }
    if (layer_group) rec = named;
}

void store_corner(Corner3 (&corners)[4], int code, float v) {
    // 10..13 are x of corners 1..4, 20..23 y, 30..33 z.
    const int axis = code / 10 - 1, corner = code % 10;
    if (axis < 0 || axis > 2 || corner > 3) return;
    Corner3& c = corners[corner];
    (axis == 0 ? c.x : axis == 1 ? c.y : c.z) = v;
}

// The extrusion direction (210, 220, 230) of an entity whose points lie in a plane of its own.
struct Extrusion {
    double n[3] = {0, 0, 1};
    bool store(int code, std::string_view value) {
        if (code != 210 && code != 220 && code != 230) return false;
        n[(code - 210) / 10] = parse_double(value);
        return true;
    }
    std::optional<PlaneMap> plane() const { return extrusion_map(n[0], n[1], n[2]); }
};

// An upside-down plane, the extrusion straight down: the plan sees it mirrored in x, and a
// circle or an arc in it stays one.
bool mirrored_in_x(const PlaneMap& m) { return m.xx == -1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0; }

template <typename Record>
Record read_corners(DxfReader& r) {
    Record rec;
    Extrusion extrusion;
    read_layer_first(r, rec, [&](Record& into, int code) {
        if (code >= 10 && code <= 33) store_corner(into.corners, code, r.tokens.float_value());
        extrusion.store(code, r.token());
    });
    if (const auto plane = extrusion.plane())
        for (Corner3& c : rec.corners) apply_at_height(*plane, c.x, c.y, c.z);
    return rec;
}

}  // namespace

void read_line(DxfReader& r, RecordWriter& out) {
    LineRecord rec;
    if (r.next()) {
        read_groups(r, [&](int code) {
            const float v = r.tokens.float_value();
            switch (code) {
                case 10: rec.x1 = v; break;
                case 20: rec.y1 = v; break;
                case 30: rec.z1 = v; break;
                case 11: rec.x2 = v; break;
                case 21: rec.y2 = v; break;
                case 31: rec.z2 = v; break;
                case 8: set_field(rec.layer, r.value()); break;
                case 3:
                    // Kept from the program's history: a LINE never holds a group 3, so one
                    // means the file is not what it claims to be.
                    std::fputs("\nERROR reading file!", r.console);
                    std::fflush(r.console);
                    throw ProgramExit{EXIT_CONVERSION};
                default: break;
            }
        });
    }
    write_record<LineRecord, kLineRecordSize>(out, RecordKind::Line, rec);
}

void read_circle(DxfReader& r, RecordWriter& out) {
    CircleRecord rec;
    Extrusion extrusion;
    read_layer_first(r, rec, [&](auto& into, int code) {
        if (extrusion.store(code, r.token())) return;
        const float v = r.tokens.float_value();
        switch (code) {
            case 10: into.x = v; break;
            case 20: into.y = v; break;
            case 30: into.z = v; break;
            case 40: into.radius = v; break;
            default: break;
        }
    });
    if (const auto plane = extrusion.plane()) {
        if (!mirrored_in_x(*plane)) {
            write_arc_in_plane(out, rec.layer, *plane, rec.x, rec.y, rec.z, rec.radius, 0.0f, 360.0f);
            return;
        }
        apply_at_height(*plane, rec.x, rec.y, rec.z);
    }
    write_record<CircleRecord, kCircleRecordSize>(out, RecordKind::Circle, rec);
}

void read_arc(DxfReader& r, RecordWriter& out) {
    ArcRecord rec;
    Extrusion extrusion;
    read_layer_first(r, rec, [&](auto& into, int code) {
        if (extrusion.store(code, r.token())) return;
        const float v = r.tokens.float_value();
        switch (code) {
            case 10: into.x = v; break;
            case 20: into.y = v; break;
            case 30: into.z = v; break;
            case 40: into.radius = v; break;
            case 50: into.start_angle = v; break;
            case 51: into.end_angle = v; break;
            default: break;
        }
    });
    if (const auto plane = extrusion.plane()) {
        if (!mirrored_in_x(*plane)) {
            write_arc_in_plane(out, rec.layer, *plane, rec.x, rec.y, rec.z, rec.radius, rec.start_angle, rec.end_angle);
            return;
        }
        // Mirrored, the arc runs the other way: from the mirror of its end to that of its start.
        apply_at_height(*plane, rec.x, rec.y, rec.z);
        auto mirror = [](float a) {
            const float m = 180.0f - a;
            return m < 0.0f ? m + 360.0f : m >= 360.0f ? m - 360.0f : m;
        };
        const float start = rec.start_angle;
        rec.start_angle = mirror(rec.end_angle);
        rec.end_angle = mirror(start);
    }
    write_record<ArcRecord, kArcRecordSize>(out, RecordKind::Arc, rec);
}

void read_point(DxfReader& r, RecordWriter& out) {
    PointRecord rec;
    read_layer_first(r, rec, [&](auto& into, int code) {
        const float v = r.tokens.float_value();
        switch (code) {
            case 10: into.x = v; break;
            case 20: into.y = v; break;
            case 30: into.z = v; break;
            default: break;
        }
    });
    write_record<PointRecord, kPointRecordSize>(out, RecordKind::Point, rec);
}

void read_trace(DxfReader& r, RecordWriter& out) {
    write_record<TraceRecord, kTraceRecordSize>(out, RecordKind::Trace, read_corners<TraceRecord>(r));
}

void read_solid(DxfReader& r, RecordWriter& out) {
    write_record<SolidRecord, kSolidRecordSize>(out, RecordKind::Solid, read_corners<SolidRecord>(r));
}

void read_insert(DxfReader& r, RecordWriter& out) {
    InsertRecord rec;
    Extrusion extrusion;
    rec.x_scale = rec.y_scale = rec.z_scale = 1.0f;
    rec.rotation = 0.0f;
    if (r.next()) {
        read_groups(r, [&](int code) {
            const float v = r.tokens.float_value();
            switch (code) {
                case 2: set_field(rec.block_name, block_record_name(r.value())); break;
                case 10: rec.x = v; break;
                case 20: rec.y = v; break;
                case 30: rec.z = v; break;
                case 41: rec.x_scale = v; break;
                case 42: rec.y_scale = v; break;
                case 43: rec.z_scale = v; break;
                case 50: rec.rotation = v; break;
                case 70: rec.columns = parse_int16(r.token()); break;
                case 71: rec.rows = parse_int16(r.token()); break;
                case 44: rec.column_spacing = v; break;
                case 45: rec.row_spacing = v; break;
                default: extrusion.store(code, r.token()); break;
            }
        });
    }
    if (const auto plane = extrusion.plane()) place_insert(rec, *plane);
    write_record<InsertRecord, kInsertRecordSize>(out, RecordKind::Insert, rec);
}

}  // namespace zelk
