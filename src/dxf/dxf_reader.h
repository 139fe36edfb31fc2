// The readers of dxf/, for its own files only: the entity dispatch, the section, table and
// entity readers, and the writers and curve helpers they share. The rest of the program uses
// the conversion through dxf/conversion.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/conversion.h"

namespace zelk {

// Entity dispatch for the ENTITIES section and the body of a block, in group code and value
// pairs: read_entities is entered with a value in the current token (the section's name),
// read_entities_from_code with a group code. Each returns with the value of the group 0 that
// ends the entities in the current token ("ENDSEC" or "ENDBLK", or "SECTION" or "EOF" when
// those are missing), or at the end of the input.
void read_entities(DxfReader& reader, RecordWriter& out);
void read_entities_from_code(DxfReader& reader, RecordWriter& out);
bool ends_entities(std::string_view keyword);

// The section readers: each is entered with the section's name in the current token and returns
// with the value of the group 0 that ends the section ("ENDSEC") in it, or at the end.
void read_header_section(DxfReader& reader);
void read_tables_section(DxfReader& reader);
// Each is entered with "LTYPE" or "LAYER", the value of a group 0, in the current token and
// returns with the group code 0 that ends the entry in it.
void read_ltype_entry(DxfReader& reader);
void read_layer_entry(DxfReader& reader);
void read_dimstyle_entry(DxfReader& reader);
void read_blocks_section(DxfReader& reader);
// Entered with "BLOCK" in the current token; returns with the "ENDBLK" (or what ended the
// block's entities) in it.
void read_block(DxfReader& reader);

void read_line(DxfReader& reader, RecordWriter& out);
void read_circle(DxfReader& reader, RecordWriter& out);
void read_arc(DxfReader& reader, RecordWriter& out);
void read_point(DxfReader& reader, RecordWriter& out);
void read_trace(DxfReader& reader, RecordWriter& out);
void read_solid(DxfReader& reader, RecordWriter& out);
void read_insert(DxfReader& reader, RecordWriter& out);
void read_polyline(DxfReader& reader, RecordWriter& out);
// Entered with the value of the group 0 after a POLYLINE's vertices: passes over a SEQEND's
// groups, or leaves any other entity's name for the entity loop (keyword_pending).
void end_vertex_sequence(DxfReader& reader);
void read_text(DxfReader& reader, RecordWriter& out);
// Entities of later releases, converted into the records above: LWPOLYLINE, ELLIPSE and
// SPLINE into POLYLINE records, MTEXT into one TEXT record per line.
void read_lwpolyline(DxfReader& reader, RecordWriter& out);
void read_ellipse(DxfReader& reader, RecordWriter& out);
void read_spline(DxfReader& reader, RecordWriter& out);
void read_mtext(DxfReader& reader, RecordWriter& out);
// HATCH into one Fill record: the boundary paths as rings, the pattern as line pieces.
void read_hatch(DxfReader& reader, RecordWriter& out);
// Annotations and the rest, into the records above (RAY and XLINE into their own record).
void read_dimension(DxfReader& reader, RecordWriter& out);
void read_leader(DxfReader& reader, RecordWriter& out);
void read_multileader(DxfReader& reader, RecordWriter& out);
void read_tolerance(DxfReader& reader, RecordWriter& out);
void read_attribute(DxfReader& reader, RecordWriter& out, bool definition);
void read_3dface(DxfReader& reader, RecordWriter& out);
void read_infinite_line(DxfReader& reader, RecordWriter& out, bool ray);
void read_mline(DxfReader& reader, RecordWriter& out);
void read_image_frame(DxfReader& reader, RecordWriter& out, bool wipeout);
void read_table(DxfReader& reader, RecordWriter& out);
// The VERTEX entities of a polygon mesh (`flags` 16; m by n vertices) or a polyface mesh
// (`flags` 64) as the edges of their faces, up to and with the SEQEND in the current token.
void read_mesh_vertices(DxfReader& reader, RecordWriter& out, const char (&layer)[32], std::int16_t flags,
                        int m, int n);
// True when the block named by a DIMENSION or a table was written with something in it,
// so the entity is drawn through it.
bool block_has_records(const DxfReader& reader, std::string_view block_name);

// Writes the kind byte, the polyline body and its vertex_count vertex records. `closing` is
// the 101st vertex record of a closed polyline whose 100 slots are full.
// `slots_in_use`: the slots from that one on hold default vertices (all of them by default).
void write_polyline_record(RecordWriter& out, const PolylineRecord& rec, const VertexRecord& closing,
                           int slots_in_use = POLYLINE_SLOTS);

// A polyline of any length, given vertex by vertex, written as POLYLINE records. Up to 100
// vertices make one record, closed as the POLYLINE reader closes one; a longer polyline
// becomes a chain of open records of at most 100 vertices, each starting at the previous
// one's last vertex, and a closed one's last record ends at the first vertex again. Memory
// stays at one record however long the polyline is.
class PolylineChain {
public:
    PolylineChain(RecordWriter& out, const char (&layer)[32], std::int16_t flags);
    void add(const VertexRecord& vertex);
    // Writes what is left; a polyline without vertices leaves no record.
    void finish();

private:
    void write_piece();
    // The slots past the vertices hold default vertices, so they need not be encoded one by one.
    int slots_in_use() const { return std::min<int>(rec_.vertex_count + 1, POLYLINE_SLOTS); }
    RecordWriter& out_;
    PolylineRecord rec_;
    std::int16_t flags_;
    bool chained_ = false;
    VertexRecord first_;
    long long added_ = 0;
};

struct Point2 {
    double x = 0, y = 0;
};
inline bool finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A polyline given vertex by vertex, each with the bulge (group 42) of the segment it starts,
// written through a PolylineChain. A segment with a bulge is an arc: it becomes the chords a
// circle's arc gets (ARC_CHORDS), its width running evenly from its start's to its end's;
// the last segment of a closed polyline, back to the first vertex, too. `plane`, when given
// (extrusion_map), carries every vertex onto the plan from its own height, its z.
constexpr int ARC_CHORDS = 16;
class CurvedPolyline {
public:
    CurvedPolyline(RecordWriter& out, const char (&layer)[32], std::int16_t flags,
                   const std::optional<PlaneMap>& plane);
    void add(const VertexRecord& vertex, double bulge);
    void finish();

private:
    void put(VertexRecord vertex);
    void arc_between(const VertexRecord& from, double bulge, const VertexRecord& to);
    PolylineChain chain_;
    std::optional<PlaneMap> plane_;
    bool closed_;
    long long count_ = 0;
    VertexRecord first_, last_;
    double last_bulge_ = 0;
};

// The points strictly between `from` and `to` on the arc of `bulge` (the tangent of a quarter
// of its sweep, counter-clockwise when positive): their count, ARC_CHORDS - 1, or 0 for a
// bulge of 0, one that is no number, or a segment of no length.
int bulge_points(Point2 from, Point2 to, double bulge, Point2 (&points)[ARC_CHORDS - 1]);


// The chord points of an ELLIPSE: centre, major axis end relative to the centre, the ratio
// of the minor axis, start and end parameters in radians; `mirrored` when its extrusion
// points down (the parameter then runs clockwise). As many chords as an arc gets.
constexpr int ELLIPSE_CHORDS = 16;
std::vector<Point2> ellipse_points(Point2 centre, Point2 major, double ratio, double start, double end,
                                   bool mirrored);

// A circle's or an arc's 16 chords as the renderer walks them (degrees, counter-clockwise;
// an arc with a0 > a1 passes through angle 0), in a tilted plane, written as a polyline of
// the plan view: `plane` from extrusion_map, the centre at height z.
void write_arc_in_plane(RecordWriter& out, const char (&layer)[32], const PlaneMap& plane, float cx, float cy,
                        float z, float r, float a0, float a1);

// A SPLINE as its curve: degree, knots, control points and weights (weights may be empty).
// Knots that do not fit the control points are replaced by clamped uniform ones. Several
// chords per knot span; degree 1 gives the control polygon itself.
constexpr int SPLINE_CHORDS_PER_SPAN = 8;
constexpr std::size_t SPLINE_MAX_POINTS = 65536;  // control or fit points kept per spline
std::vector<Point2> spline_points(int degree, std::vector<double> knots, const std::vector<Point2>& controls,
                                  const std::vector<double>& weights);

// A SPLINE that has only fit points: a smooth curve through them (several chords between
// each two), closed back to the first one when `closed`.
std::vector<Point2> fit_points_curve(const std::vector<Point2>& fits, bool closed);

// One line of a hatch pattern as the HATCH stores it, already turned and scaled: its angle
// (degrees), a point it passes through, the step from one line of the family to the next,
// and its dashes (a length drawn, a negative one a gap, 0 a dot); no dashes is a full line.
struct HatchPatternLine {
    double angle = 0;
    Point2 base, offset;
    std::vector<double> dashes;
};
struct HatchPiece {
    Point2 a, b;
};
// A pattern that would put more pieces than this into one hatch is drawn as its boundary:
// at this many a hatch already takes the pass longer than a thousand plain ones. The
// crossings of the pattern's lines with the boundary are bounded too, so a pattern of lines
// far closer than a pixel is found out before its pieces are worked out.
constexpr std::int32_t HATCH_MAX_PIECES = FILL_MAX_LINES;
constexpr std::size_t HATCH_MAX_CROSSINGS = 8 * std::size_t(HATCH_MAX_PIECES);
// The pieces of the pattern inside the rings by the even-odd rule. False when the pattern
// is too dense for the bounds above, or its lines have no spacing or no number at all.
bool hatch_pattern_pieces(const std::vector<std::vector<Point2>>& rings, const std::vector<HatchPatternLine>& lines,
                          std::vector<HatchPiece>& pieces);

// The lines of an MTEXT value: split at its \P breaks, formatting codes removed, \~ as a
// blank, Unicode escapes and UTF-8 turned into the fonts' code page where it has the
// character. The TEXT control codes (%%d and the like) are left for substitute_control_codes.
std::vector<std::string> mtext_lines(std::string_view text);
// Lines broken at blanks so none is longer than `columns` characters; a longer word is
// broken where the line ends. Blanks at a break are dropped.
std::vector<std::string> wrap_lines(const std::vector<std::string>& lines, std::size_t columns);

// Pure helpers of the readers.
struct CalendarDate {
    int month = 0, day = 0, year = 0;
};
CalendarDate julian_to_date(std::int32_t day_number);
std::string format_date_time(double value);
std::string format_elapsed(double value);
// The polyline vertex mask chosen by the polyline flags without the closed bit; `current`
// when the flags select none.
std::int16_t vertex_mask_for(std::int16_t flags, std::int16_t current);
void substitute_control_codes(std::string& text);

}  // namespace zelk
