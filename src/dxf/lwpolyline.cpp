// LWPOLYLINE, the compact polyline of later releases, into POLYLINE records, and the chain
// writer that ELLIPSE and SPLINE use as well.
#include <algorithm>
#include <optional>

#include "dxf/dxf_reader.h"
#include "dxf/value_groups.h"

namespace zelk {

PolylineChain::PolylineChain(RecordWriter& out, const char (&layer)[32], std::int16_t flags)
    : out_(out), flags_(flags) {
    std::copy(std::begin(layer), std::end(layer), rec_.layer);
}

void PolylineChain::write_piece() {
    // A piece of a chain is open: the chain's own last piece brings the way back.
    rec_.flags = static_cast<std::int16_t>(flags_ & ~1);
    write_polyline_record(out_, rec_, VertexRecord{});
}

void PolylineChain::add(const VertexRecord& vertex) {
    if (added_ == 0) first_ = vertex;
    ++added_;
    if (rec_.vertex_count == POLYLINE_SLOTS) {
        // A 101st vertex: the polyline is longer than one record holds.
        write_piece();
        chained_ = true;
        const VertexRecord last = rec_.vertices[POLYLINE_SLOTS - 1];
        std::fill(std::begin(rec_.vertices), std::end(rec_.vertices), VertexRecord{});
        rec_.vertices[0] = last;
        rec_.vertex_count = 1;
    }
    rec_.vertices[rec_.vertex_count++] = vertex;
}

void PolylineChain::finish() {
    if (added_ == 0) return;
    const bool closed = (flags_ & 1) != 0;
    VertexRecord closing;
    closing.width = first_.width;
    closing.x = first_.x;
    closing.y = first_.y;
    closing.z = first_.z;
    if (!chained_) {
        // One record, closed the way the POLYLINE reader closes one: the closing copy in the
        // next slot, or as a 101st vertex record when the slots are full.
        rec_.flags = flags_;
        if (closed) {
            if (rec_.vertex_count < POLYLINE_SLOTS) rec_.vertices[rec_.vertex_count] = closing;
            ++rec_.vertex_count;
        }
        write_polyline_record(out_, rec_, closing);
        return;
    }
    if (closed) add(closing);
    if (rec_.vertex_count >= 2) write_piece();
}

void read_lwpolyline(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    std::int16_t flags = 0;
    float constant_width = 0.0f, elevation = 0.0f;
    // The vertices are finished one behind, when the next group 10 starts a new one (or the
    // entity ends), since a vertex's width comes after its position. The widths follow the
    // POLYLINE rule: the constant width for every vertex, a vertex's own start width (40) for
    // it alone, and 0 for the vertices after it that have none; end widths (41) and bulges
    // (42) are not kept, so every segment is drawn straight.
    struct Pending {
        VertexRecord v;
        bool open = false, width_seen = false;
    } pending;
    bool own_width_before = false;
    PolylineChain* chain = nullptr;
    std::optional<PolylineChain> chain_storage;
    auto finish_vertex = [&] {
        if (!pending.open) return;
        VertexRecord v = pending.v;
        v.z = elevation;
        if (!pending.width_seen) v.width = own_width_before ? 0.0f : constant_width;
        if (pending.width_seen) own_width_before = true;
        if (chain == nullptr) {
            chain_storage.emplace(out, layer, flags);
            chain = &*chain_storage;
        }
        chain->add(v);
        pending = Pending{};
    };
    read_value_groups(r, [&](int code, std::string_view value) {
        switch (code) {
            case 8: set_field(layer, value); break;
            case 38: elevation = parse_float(value); break;
            case 43: constant_width = parse_float(value); break;
            case 70: flags = parse_int16(value); break;
            case 10:
                finish_vertex();
                pending.open = true;
                pending.v.x = parse_float(value);
                break;
            case 20: pending.v.y = parse_float(value); break;
            case 40:
                pending.v.width = parse_float(value);
                pending.width_seen = true;
                break;
            default: break;
        }
    });
    finish_vertex();
    if (chain) chain->finish();
}

}  // namespace zelk
