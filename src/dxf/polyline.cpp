// POLYLINE with its VERTEX entities and SEQEND, into one record with up to 100 vertices, or a
// chain of records when it has more, arcs or a plane of its own.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {

std::int16_t vertex_mask_for(std::int16_t flags, std::int16_t current) {
    switch (flags & ~1) {
        case 0: return 0;
        case 2: return 3;
        case 4: return 8;
        case 8: return 32;
        case 16: return 64;
        case 64: return 128;
        default: return current;
    }
}

void end_vertex_sequence(DxfReader& r) {
    // The SEQEND's own groups are passed over up to the group 0 after it. A polyline that
    // ends without one stops at the next entity's name, which the entity loop then reads.
    if (r.is("SEQEND")) {
        while (r.next() && !r.is("0")) {
            if (!r.next()) break;
        }
    } else if (!r.at_end()) {
        r.keyword_pending = true;
    }
}

void read_polyline(DxfReader& r, RecordWriter& out) {
    PolylineRecord rec;
    float width = 0.0f;
    std::int16_t vertex_mask = 0;
    bool closed = false;
    double extrusion[3] = {0, 0, 1};
    int mesh_m = 0, mesh_n = 0;  // a polygon mesh's vertex counts (71, 72)

    // Group code and value in pairs. The polyline's own groups run up to its first group 0;
    // then come its VERTEX entities, each up to the next group 0, and the SEQEND that ends it.
    if (!r.next()) return;
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        if (!r.next()) break;
        r.entity_group(code);
        if (code == 8) {
            set_field(rec.layer, r.value());
        } else if (code == 70) {
            rec.flags = parse_int16(r.token());
            if (rec.flags & 1) closed = true;
            vertex_mask = vertex_mask_for(rec.flags, vertex_mask);
        } else if (code == 40 || code == 41) {
            width = r.tokens.float_value();
        } else if (code == 71 || code == 72) {
            (code == 71 ? mesh_m : mesh_n) = parse_int(r.token());
        } else if (code == 210 || code == 220 || code == 230) {
            extrusion[(code - 210) / 10] = parse_double(r.token());
        }
        if (!r.next()) break;
    }

    // A mesh is its faces' edges, not one chain through its vertices.
    if (rec.flags & (16 | 64)) {
        read_mesh_vertices(r, out, rec.layer, rec.flags, mesh_m, mesh_n);
        return;
    }

    // A 3D polyline's vertices lie in the world: only a 2D polyline has a plane of
    // its own and arcs between its vertices.
    const bool flat = (rec.flags & (8 | 16 | 64)) == 0;
    const std::optional<PlaneMap> plane =
        flat ? extrusion_map(extrusion[0], extrusion[1], extrusion[2]) : std::nullopt;

    // Vertices, each entered at the group code 0 before its name. Up to 100 fill the record's
    // slots as they are read; a polyline that has more, or arcs, or a plane of its own, is
    // written through the chain instead, which takes the slots' vertices first and then each
    // vertex as it comes.
    rec.vertex_count = 0;
    double bulges[POLYLINE_SLOTS]{};
    bool curved = false;
    std::optional<CurvedPolyline> chain;
    VertexRecord spill;  // the slot of a vertex read once the chain has begun
    auto start_chain = [&] {
        chain.emplace(out, rec.layer, rec.flags, plane);
        for (int i = 0; i < rec.vertex_count; ++i) chain->add(rec.vertices[i], bulges[i]);
    };
    bool ended = false;  // at the value of the group 0 that ends the polyline
    while (!r.at_end() && r.next()) {
        if (!r.is("VERTEX")) {
            ended = true;
            break;
        }
        if (!chain && rec.vertex_count == POLYLINE_SLOTS) start_chain();
        VertexRecord& slot = chain ? spill : rec.vertices[rec.vertex_count];
        bool keep = true, width_seen = false;
        double bulge = 0.0;
        if (!r.next()) break;
        while (!r.is("0")) {
            const int code = parse_int(r.token());
            if (!r.next()) break;
            switch (code) {
                case 10: slot.x = r.tokens.float_value(); break;
                case 20: slot.y = r.tokens.float_value(); break;
                case 30: slot.z = r.tokens.float_value(); break;
                case 40:
                    width = r.tokens.float_value();
                    width_seen = true;
                    break;
                case 42:
                    // From now on only curve-fit flags count, as they always did.
                    vertex_mask = 3;
                    bulge = flat ? parse_double(r.token()) : 0.0;
                    break;
                case 70:
                    slot.flags = parse_int16(r.token());
                    // Flags 0 are an ordinary vertex, the same as no group 70: some writers
                    // give every vertex its group 70.
                    keep = slot.flags == 0 || (slot.flags & vertex_mask) != 0;
                    break;
                default: break;
            }
            if (!r.next()) break;
        }
        slot.width = width;
        if (width_seen) width = 0.0f;
        if (!keep) continue;
        if (chain) {
            chain->add(slot, bulge);
            spill = VertexRecord{};
        } else {
            bulges[rec.vertex_count] = bulge;
            curved = curved || (bulge != 0.0 && std::isfinite(bulge));
            ++rec.vertex_count;
        }
    }
    if (ended) end_vertex_sequence(r);
    if (!chain && rec.vertex_count > 0 && (curved || plane)) start_chain();
    if (chain) {
        chain->finish();
        return;
    }

    // The closing vertex repeats the first one, so the last segment runs back to the start.
    // With all 100 slots in use it becomes a 101st vertex record after the body (the slots
    // have no room for it); the renderer keeps it beside its slots, so no vertex is lost.
    VertexRecord closing;
    if (closed) {
        closing.width = rec.vertices[0].width;
        closing.x = rec.vertices[0].x;
        closing.y = rec.vertices[0].y;
        closing.z = rec.vertices[0].z;
        if (rec.vertex_count < POLYLINE_SLOTS) {
            VertexRecord& slot = rec.vertices[rec.vertex_count];
            closing.flags = slot.flags;  // the slot keeps its flags
            slot = closing;
        }
        ++rec.vertex_count;
    }

    // Slots past the one at vertex_count were never touched (that one may hold a vertex
    // that was left out, and its bytes are kept).
    write_polyline_record(out, rec, closing, rec.vertex_count + 1);
}

void write_polyline_record(RecordWriter& out, const PolylineRecord& rec, const VertexRecord& closing,
                           int slots_in_use) {
    const int count = std::clamp<int>(rec.vertex_count, 0, POLYLINE_SLOTS + 1);
    const std::size_t size = kPolylineRecordSize + static_cast<std::size_t>(count) * kVertexRecordSize;
    static_assert(kPolylineRecordSize + (POLYLINE_SLOTS + 1) * kVertexRecordSize <= RecordWriter::RECORD_CLAIM_LIMIT);
    out.write_kind(RecordKind::Polyline);
    // Encoded where the writer keeps it: a polyline is the largest record, written often.
    std::uint8_t* const body = out.claim(size);
    encode(rec, slots_in_use, body);
    for (int i = 0; i < count; ++i)
        encode(i < POLYLINE_SLOTS ? rec.vertices[i] : closing, body + kPolylineRecordSize + i * kVertexRecordSize);
}

}  // namespace zelk
