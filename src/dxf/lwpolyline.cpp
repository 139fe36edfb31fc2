// LWPOLYLINE, the compact polyline of later releases, into POLYLINE records, and the chain
// writer that ELLIPSE and SPLINE use as well.
#include <algorithm>
#include <cmath>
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
    write_polyline_record(out_, rec_, VertexRecord{}, slots_in_use());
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
        write_polyline_record(out_, rec_, closing, slots_in_use());
        return;
    }
    if (closed) add(closing);
    if (rec_.vertex_count >= 2) write_piece();
}

CurvedPolyline::CurvedPolyline(RecordWriter& out, const char (&layer)[32], std::int16_t flags,
                               const std::optional<PlaneMap>& plane)
    : chain_(out, layer, flags), plane_(plane), closed_((flags & 1) != 0) {}

void CurvedPolyline::put(VertexRecord v) {
    if (plane_) apply_at_height(*plane_, v.x, v.y, v.z);  // each vertex at its own height
    chain_.add(v);
}

void CurvedPolyline::arc_between(const VertexRecord& from, double bulge, const VertexRecord& to) {
    Point2 points[ARC_CHORDS - 1];
    const int n = bulge_points({from.x, from.y}, {to.x, to.y}, bulge, points) + 1;
    for (int k = 1; k < n; ++k) {
        VertexRecord v;
        v.x = to_single(points[k - 1].x);
        v.y = to_single(points[k - 1].y);
        v.z = from.z;
        v.width = static_cast<float>(from.width + (double(to.width) - from.width) * k / n);
        put(v);
    }
}

void CurvedPolyline::add(const VertexRecord& vertex, double bulge) {
    if (count_ == 0)
        first_ = vertex;
    else
        arc_between(last_, last_bulge_, vertex);
    put(vertex);
    last_ = vertex;
    last_bulge_ = bulge;
    ++count_;
}

void CurvedPolyline::finish() {
    // The closing vertex repeats the first, so an arc back to it comes before it.
    if (closed_ && count_ >= 2) arc_between(last_, last_bulge_, first_);
    chain_.finish();
}

int bulge_points(Point2 from, Point2 to, double bulge, Point2 (&points)[ARC_CHORDS - 1]) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    if (bulge == 0.0 || !std::isfinite(bulge) || (dx == 0.0 && dy == 0.0)) return 0;
    // The sweep is four times the bulge's arc tangent; the centre lies off the chord's middle
    // along its left normal, by half the chord times the cotangent of half the sweep. The
    // points are the start turned about the centre step by step, one cosine and sine for all.
    const double sweep = 4.0 * std::atan(bulge);
    const double off = 0.5 / std::tan(sweep / 2);
    const double cx = from.x + dx / 2 - dy * off, cy = from.y + dy / 2 + dx * off;
    const double c = std::cos(sweep / ARC_CHORDS), s = std::sin(sweep / ARC_CHORDS);
    double ux = from.x - cx, uy = from.y - cy;
    for (int k = 0; k < ARC_CHORDS - 1; ++k) {
        const double tx = ux * c - uy * s;
        uy = ux * s + uy * c;
        ux = tx;
        points[k] = {cx + ux, cy + uy};
        if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y)) return 0;
    }
    return ARC_CHORDS - 1;
}

// Vertices held back until the entity ends, as its extrusion (210, 220, 230) comes after them;
// a longer polyline is written on in its own plane as far as the extrusion is known by then.
constexpr std::size_t LWPOLYLINE_HELD_VERTICES = 16384;

void read_lwpolyline(DxfReader& r, RecordWriter& out) {
    char layer[32]{};
    std::int16_t flags = 0;
    float constant_width = 0.0f, elevation = 0.0f;
    double extrusion[3] = {0, 0, 1};
    // The vertices are finished one behind, when the next group 10 starts a new one (or the
    // entity ends), since a vertex's width and bulge come after its position. The widths
    // follow the POLYLINE rule: the constant width for every vertex, a vertex's own start
    // width (40) for it alone, and 0 for the vertices after it that have none; end widths
    // (41) are not kept.
    struct Pending {
        VertexRecord v;
        double bulge = 0;
        bool open = false, width_seen = false;
    } pending;
    struct Held {
        VertexRecord v;
        double bulge;
    };
    std::vector<Held> held;
    bool own_width_before = false;
    std::optional<CurvedPolyline> chain;
    auto start_chain = [&] {
        chain.emplace(out, layer, flags, extrusion_map(extrusion[0], extrusion[1], extrusion[2]));
        for (const Held& h : held) chain->add(h.v, h.bulge);
        held.clear();
        held.shrink_to_fit();
    };
    auto finish_vertex = [&] {
        if (!pending.open) return;
        VertexRecord v = pending.v;
        v.z = elevation;
        if (!pending.width_seen) v.width = own_width_before ? 0.0f : constant_width;
        if (pending.width_seen) own_width_before = true;
        if (chain) {
            chain->add(v, pending.bulge);
        } else {
            held.push_back({v, pending.bulge});
            if (held.size() >= LWPOLYLINE_HELD_VERTICES) start_chain();
        }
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
            case 42: pending.bulge = parse_double(value); break;
            case 210: extrusion[0] = parse_double(value); break;
            case 220: extrusion[1] = parse_double(value); break;
            case 230: extrusion[2] = parse_double(value); break;
            default: break;
        }
    });
    finish_vertex();
    if (!chain && held.empty()) return;
    if (!chain) start_chain();
    chain->finish();
}

}  // namespace zelk
