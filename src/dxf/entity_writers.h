// Records written by the readers of entities that become several simple records: lines,
// solids, texts and inserts built from computed points, and the shapes annotations share
// (arrowheads, texts placed by their alignment point, paragraph texts).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dxf/dxf_reader.h"

namespace zelk {

template <typename Record, std::size_t Size>
void write_record(RecordWriter& out, RecordKind kind, const Record& record) {
    std::array<std::uint8_t, Size> body;  // encode fills every byte
    encode(record, body.data());
    out.write_kind(kind);
    out.write(body.data(), body.size());
}

// A LINE record; one of no length, or with a point that is no finite number, is left out.
void write_line_record(RecordWriter& out, const char (&layer)[32], Point2 a, Point2 b, float z = 0);
// A filled triangle as a SOLID record (its third corner repeated as the fourth).
void write_triangle_record(RecordWriter& out, const char (&layer)[32], Point2 a, Point2 b, Point2 c);
void write_text_record(RecordWriter& out, const TextRecord& rec);
void write_insert_record(RecordWriter& out, const InsertRecord& rec);
// The points as one polyline of `layer` (a chain of records past 100 vertices), closed when
// `flags` is 1.
void write_point_chain(RecordWriter& out, const char (&layer)[32], const std::vector<Point2>& points,
                       std::int16_t flags = 0);
// A Fill record: the header with the payload's counts, then the payload.
void write_fill_record(RecordWriter& out, const FillHeader& header, const FillPayload& payload);

// A closed filled arrowhead of `size` with its tip at `tip`, pointing away from `from`: a
// third of its length wide, as drawings draw the default arrowhead. Nothing when the two
// points coincide or the size is not positive.
void write_arrowhead(RecordWriter& out, const char (&layer)[32], Point2 tip, Point2 from, double size);

// The start of a one-line text (the TEXT record's point, left end of the base line) whose
// alignment point is `at`: horizontal 0 left, 1 centre, 2 right, 4 middle (centred both
// ways); vertical 0 base line, 1 bottom, 2 middle, 3 top. Each character takes one height
// along the line, the fonts' pitch, so the text lands as it is drawn.
Point2 aligned_text_start(Point2 at, std::size_t characters, double height, double rotation_degrees,
                          int horizontal, int vertical);
// Whether such a text stands by its alignment point, not its start point: all but left on the
// base line, and aligned (3) and fitted (5) texts, which run from the start point.
inline bool stands_by_alignment_point(int horizontal, int vertical) {
    return (horizontal != 0 && horizontal != 3 && horizontal != 5) || vertical != 0;
}

// The lines of a paragraph text (MTEXT rules) as TEXT records: `rec` gives layer, style and
// z; the block of lines stands at (x, y) by its attachment point 1..9 (top left to bottom
// right), wrapped at `box_width` when it is positive.
void write_paragraph_text(RecordWriter& out, TextRecord rec, std::string_view text, double x, double y,
                          double height, double rotation_degrees, double spacing_factor, double box_width,
                          int attachment);

}  // namespace zelk
