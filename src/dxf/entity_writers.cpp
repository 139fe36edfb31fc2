// The simple records that annotations and the other composite entities are made of.
#include "dxf/entity_writers.h"

#include <cmath>

namespace zelk {
namespace {

// Turns points and filled-in records into output on a RecordWriter, narrowing computed points to
// single precision on the way. Lines, triangles, texts and inserts go through write_record with a
// fixed size, while polylines go through a PolylineChain and fills through a byte buffer. Line,
// triangle and text input that cannot be shown is dropped without a word to the caller. No state
// is kept between calls.
Corner3 corner(Point2 p) { return {to_single(p.x), to_single(p.y), 0.0f}; }

}  // namespace

void write_line_record(RecordWriter& out, const char (&layer)[32], Point2 a, Point2 b, float z) {
    if (!finite(a) || !finite(b)) return;
    LineRecord rec;
    rec.x1 = to_single(a.x);
    rec.y1 = to_single(a.y);
    rec.x2 = to_single(b.x);
    rec.y2 = to_single(b.y);
    // Compared after narrowing, so two ends that differ only beyond single precision also count as
    // no length.
    if (rec.x1 == rec.x2 && rec.y1 == rec.y2) return;
    rec.z1 = rec.z2 = z;
    std::copy(std::begin(layer), std::end(layer), rec.layer);
    write_record<LineRecord, kLineRecordSize>(out, RecordKind::Line, rec);
}

void write_triangle_record(RecordWriter& out, const char (&layer)[32], Point2 a, Point2 b, Point2 c) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    SolidRecord rec;
    rec.corners[0] = corner(a);
    rec.corners[1] = corner(b);
    rec.corners[2] = rec.corners[3] = corner(c);
    std::copy(std::begin(layer), std::end(layer), rec.layer);
    write_record<SolidRecord, kSolidRecordSize>(out, RecordKind::Solid, rec);
}

void write_point_chain(RecordWriter& out, const char (&layer)[32], const std::vector<Point2>& points,
                       std::int16_t flags) {
    PolylineChain chain(out, layer, flags);
    for (const Point2& p : points) {
        VertexRecord v;
        v.x = to_single(p.x);
        v.y = to_single(p.y);
        chain.add(v);
    }
    chain.finish();
}

void write_fill_record(RecordWriter& out, const FillHeader& header, const FillPayload& payload) {
    std::vector<std::uint8_t> bytes;
    // Encoded in full first, since the size of a fill depends on its payload.
    encode_fill(header, payload, bytes);
    out.write_kind(RecordKind::Fill);
    out.write(bytes.data(), bytes.size());
}

void write_text_record(RecordWriter& out, const TextRecord& rec) {
    if (!std::isfinite(rec.x) || !std::isfinite(rec.y) || field_string(rec.text).empty()) return;
    write_record<TextRecord, kTextRecordSize>(out, RecordKind::Text, rec);
}

void write_insert_record(RecordWriter& out, const InsertRecord& rec) {
    write_record<InsertRecord, kInsertRecordSize>(out, RecordKind::Insert, rec);
}

// With the tip at (10, 0), `from` at (0, 0) and size 6, the base centre is (4, 0) and half is 1,
// giving the corners (4, 1) and (4, -1).
void write_arrowhead(RecordWriter& out, const char (&layer)[32], Point2 tip, Point2 from, double size) {
    const double dx = tip.x - from.x, dy = tip.y - from.y, length = std::hypot(dx, dy);
    // The negated comparisons also turn away NaN, and a zero length must not reach the division
    // below.
    if (!(size > 0) || !std::isfinite(size) || !(length > 0) || !std::isfinite(length)) return;
    const double ux = dx / length, uy = dy / length;  // along the arrow, towards its tip
    const Point2 base{tip.x - ux * size, tip.y - uy * size};
    const double half = size / 6;
    write_triangle_record(out, layer, tip, {base.x - uy * half, base.y + ux * half},
                          {base.x + uy * half, base.y - ux * half});
}

Point2 aligned_text_start(Point2 at, std::size_t characters, double height, double rotation_degrees,
                          int horizontal, int vertical) {
    // Four characters of height 2, centred at the top and turned 90 degrees: width 8, dx -4, dy
    // -2, so the start is at.x + 2, at.y - 4.
    const double width = static_cast<double>(characters) * height;
    double dx = 0, dy = 0;
    switch (horizontal) {
        case 1: dx = -width / 2; break;
        case 2: dx = -width; break;
        case 4: dx = -width / 2; dy = -height / 2; break;
        default: break;
    }
    // Middle (4) has already set dy, so the vertical code must not replace it.
    if (horizontal != 4) {
        if (vertical == 2) dy = -height / 2;
        if (vertical == 3) dy = -height;
    }
    const double theta = (std::isfinite(rotation_degrees) ? rotation_degrees : 0.0) / 180.0 * 3.14159265358979323846;
    const double c = std::cos(theta), s = std::sin(theta);
    // The offset is in the text's own axes and is turned with the text before it is added.
    return {at.x + dx * c - dy * s, at.y + dx * s + dy * c};
}

}  // namespace zelk
