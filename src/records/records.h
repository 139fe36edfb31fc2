// Drawing record files: the kind byte before each record and the fixed layouts of the record
// bodies. This header is the one definition of the format; the converter writes it and the
// renderer reads it. Owns nothing else and calls nothing.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// The kind byte of a record and, at the same time, the code of a DXF keyword.
enum class RecordKind : std::int8_t {
    Line = 1, Polyline = 2, Text = 3, Circle = 4, Arc = 5, Trace = 6, Solid = 7, Point = 8,
    Insert = 9, EndOfFile = 10, EndSection = 11, EndBlock = 12, Block = 13, Ltype = 14,
    Layer = 15, LimMin = 16, LimMax = 17, FillMode = 18, GridMode = 19, GridUnit = 20,
    AcadVer = 21, TdCreate = 22, TdUpdate = 23, TdInDwg = 24, Face3d = 25,
    // Entities of later releases: keyword codes only, converted into the records above.
    LwPolyline = 26, Ellipse = 27, Spline = 28, MText = 29,
    // The colour and line type of the entities that follow in the file (StyleRecord).
    Style = 30, Hatch = 32,
    // A hatch as drawn: its boundary rings, filled or not, and its pattern's line pieces.
    Fill = 33,
    // Annotations and the rest of what later drawings hold, converted into the records above,
    // except XLINE (and RAY), which has a record of its own: a line without ends is drawn
    // across whatever view is shown. SHAPE is a keyword only, so that it is passed over whole.
    Dimension = 34, Leader = 35, MultiLeader = 36, Attrib = 37, Attdef = 38, Ray = 39,
    XLine = 40, MLine = 41, Wipeout = 42, Image = 43, AcadTable = 44, Tolerance = 45, Shape = 46,
    Unknown = -1
};

struct VertexRecord {
    float width = 0, x = 0, y = 0, z = 0;
    std::int16_t flags = 0;
};

struct LineRecord {
    float x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    char layer[32]{};
};

struct CircleRecord {
    float x = 0, y = 0, z = 0, radius = 0;
    char layer[32]{};
};

// The radius comes after the two angles in the file.
struct ArcRecord {
    float x = 0, y = 0, z = 0, start_angle = 0, end_angle = 0, radius = 0;
    char layer[32]{};
};

struct PointRecord {
    float x = 0, y = 0, z = 0;
    char layer[32]{};
};

struct Corner3 {
    float x = 0, y = 0, z = 0;
};

struct TraceRecord {
    Corner3 corners[4]{};
    char layer[32]{};
};

struct SolidRecord {
    Corner3 corners[4]{};
    char layer[32]{};
};

// An INSERT carries no layer of its own.
struct InsertRecord {
    char block_name[32]{};
    float x = 0, y = 0, z = 0, x_scale = 1, y_scale = 1, z_scale = 1, rotation = 0;
    std::int16_t columns = 0, rows = 0;
    float column_spacing = 0, row_spacing = 0;
};

struct TextRecord {
    char text[80]{};
    char style[80]{};
    float x = 0, y = 0, z = 0, height = 0, rotation = 0;
    char layer[32]{};
    std::int16_t justification = 0;
};

// A line through (x, y, z) along (dx, dy, dz), both ways, or from the point on only for a
// ray. It has no ends, so it is drawn across the view and leaves the extents alone.
struct InfiniteLineRecord {
    float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
    char layer[32]{};
    std::int16_t ray = 0;  // 1: from the point on, along the direction only
};

// The colour and line type in force for the records that follow it in the same file, up to
// the next one; a file starts with BYLAYER for both. Written only before an entity whose own
// colour or line type differs from the one in force, so a drawing whose entities have none
// has no style record at all. `colour` is the DXF colour number: 1 to 255 the entity's own,
// COLOUR_BYBLOCK (0) the insert's, COLOUR_BYLAYER (256) the layer's. `linetype` is a line type
// name, LINETYPE_BYBLOCK, or empty for the layer's. `layer` names the layer of the INSERT
// that follows, which its record does not carry: only in a drawing whose blocks hold BYBLOCK
// entities, which take the insert's colour, and so its layer's when it is BYLAYER.
constexpr std::int16_t COLOUR_BYBLOCK = 0, COLOUR_BYLAYER = 256;
inline constexpr char LINETYPE_BYBLOCK[] = "BYBLOCK";
struct StyleRecord {
    std::int16_t colour = COLOUR_BYLAYER;
    char linetype[32]{};
    char layer[32]{};
};
bool same_style(const StyleRecord& a, const StyleRecord& b);

constexpr int POLYLINE_SLOTS = 100;
constexpr int POLYLINE_MAX_VERTICES = POLYLINE_SLOTS + 1;

// The body holds all 100 slots as they stand; the vertex_count vertices that matter follow
// the body as separate vertex records. vertex_count is at most 101: a closed polyline that
// fills all 100 slots brings its closing copy as a 101st vertex record, which has no slot.
struct PolylineRecord {
    VertexRecord vertices[POLYLINE_SLOTS]{};
    char layer[32]{};
    std::int16_t vertex_count = 0;
    std::int16_t reserved = 0;
    std::int16_t flags = 0;
};

constexpr std::size_t kVertexRecordSize = 18, kLineRecordSize = 56, kCircleRecordSize = 48,
                      kArcRecordSize = 56, kPointRecordSize = 44, kTraceRecordSize = 80,
                      kSolidRecordSize = 80, kInsertRecordSize = 72, kTextRecordSize = 214,
                      kPolylineRecordSize = 1838, kInfiniteLineRecordSize = 58, kStyleRecordSize = 66;

// A HATCH as the pass draws it: a fixed header, then `ring_count` ring sizes (int32 each),
// `point_count` boundary points (x, y floats) in ring order, and `line_count` pattern pieces
// (x1, y1, x2, y2 floats). The rings together bound the hatched area by the even-odd rule.
// FILL_SOLID: the area is filled in its colour when fill display is on and fast display off,
// and outlined otherwise. FILL_OUTLINE: the rings are drawn as lines (a pattern too dense to
// draw). The pieces are drawn as lines in every case. FILL_MASK: a wipeout, the area filled
// in the background (palette entry 0) when fill display is on and fast display off, so that
// it hides what was drawn before it, and nothing drawn otherwise.
constexpr std::int16_t FILL_SOLID = 1, FILL_OUTLINE = 2, FILL_MASK = 4;
// Bounds of one record, so that no hatch can make a record the pass cannot hold: what the
// converter keeps of a larger hatch, and what a reader takes a larger count in a file for.
constexpr std::int32_t FILL_MAX_RINGS = 10'000, FILL_MAX_POINTS = 100'000, FILL_MAX_LINES = 20'000;
// The colour field: a palette index that overrides the style in force (a gradient's first
// colour), or FILL_LAYER_COLOUR for the style's (the entity's own colour, or its layer's).
constexpr std::int16_t FILL_LAYER_COLOUR = -1;

struct FillHeader {
    char layer[32]{};
    std::int16_t colour = FILL_LAYER_COLOUR;
    std::int16_t flags = 0;
    std::int32_t ring_count = 0, point_count = 0, line_count = 0;
};

constexpr std::size_t kFillHeaderSize = 48;

void encode(const FillHeader&, std::uint8_t* out);
// The counts are held to 0 and the bounds above, so that every reader of a record file steps
// over the same bytes, whatever a damaged file holds.
FillHeader decode_fill_header(const std::uint8_t* in);
// The bytes that follow the header of `h`.
std::size_t fill_payload_size(const FillHeader& h);

// What follows the header: x, y pairs of the points and x1, y1, x2, y2 of the pieces.
struct FillPayload {
    std::vector<std::int32_t> ring_sizes;
    std::vector<float> points, lines;
};
// The header (with the payload's counts) and the payload, appended to `out`.
void encode_fill(FillHeader header, const FillPayload& payload, std::vector<std::uint8_t>& out);
// The fill_payload_size(h) bytes at `in` into `into` (its memory is used again). The ring
// sizes share out the points: in a damaged file they are held to the points there are.
void decode_fill_payload(const FillHeader& h, const std::uint8_t* in, FillPayload& into);

// encode writes exactly the record's size in bytes (little-endian, IEEE single); decode reads it.
void encode(const VertexRecord&, std::uint8_t* out);
void encode(const LineRecord&, std::uint8_t* out);
void encode(const CircleRecord&, std::uint8_t* out);
void encode(const ArcRecord&, std::uint8_t* out);
void encode(const PointRecord&, std::uint8_t* out);
void encode(const TraceRecord&, std::uint8_t* out);
void encode(const SolidRecord&, std::uint8_t* out);
void encode(const InsertRecord&, std::uint8_t* out);
void encode(const TextRecord&, std::uint8_t* out);
void encode(const PolylineRecord&, std::uint8_t* out);
void encode(const InfiniteLineRecord&, std::uint8_t* out);
void encode(const StyleRecord&, std::uint8_t* out);
// The same bytes when every slot from `slots_in_use` on holds a default VertexRecord: those
// slots are written as the zero bytes they encode to, without encoding each one.
void encode(const PolylineRecord&, int slots_in_use, std::uint8_t* out);

// Inline, as a polyline has many: the little-endian float at `in`.
inline float decode_f32(const std::uint8_t* in) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(in[0] | (in[1] << 8) | (in[2] << 16)) |
                                (static_cast<std::uint32_t>(in[3]) << 24));
}
inline VertexRecord decode_vertex(const std::uint8_t* in) {
    VertexRecord r;
    r.width = decode_f32(in);
    r.x = decode_f32(in + 4);
    r.y = decode_f32(in + 8);
    r.z = decode_f32(in + 12);
    r.flags = static_cast<std::int16_t>(in[16] | (in[17] << 8));
    return r;
}
LineRecord decode_line(const std::uint8_t* in);
CircleRecord decode_circle(const std::uint8_t* in);
ArcRecord decode_arc(const std::uint8_t* in);
PointRecord decode_point(const std::uint8_t* in);
TraceRecord decode_trace(const std::uint8_t* in);
SolidRecord decode_solid(const std::uint8_t* in);
InsertRecord decode_insert(const std::uint8_t* in);
TextRecord decode_text(const std::uint8_t* in);
PolylineRecord decode_polyline(const std::uint8_t* in);
InfiniteLineRecord decode_infinite_line(const std::uint8_t* in);
StyleRecord decode_style(const std::uint8_t* in);

// Body bytes after the kind byte for kinds 1..9 and 40, the header's for a Fill record (its
// payload follows: fill_payload_size), 0 for every other kind.
std::size_t record_body_size(int kind);
// A kind that brings a record body, as opposed to an end marker or a stray byte.
inline bool is_entity_record(int kind) { return record_body_size(kind) != 0; }

// The one rule for a block's file name: a readable stem, the first 8 characters of the name with
// every character that is not a letter, a digit, '-', '_' or '$' as '_' ("_" for an empty
// name); when the stem is not the whole name, '~' and the rest of the name, or "~~" and the
// whole name when the stem lost characters, unsafe bytes written as %HH; then ".blx".
// "DOOR" gives DOOR.blx, "PARTNUMBER1" PARTNUMB~ER1.blx, "*U12" _U12~~%2AU12.blx. Distinct
// names give distinct files, and every file lies in the block directory and is never hidden.
// Used by the BLOCKS reader, the renderer's draw_insert and the exit routine.
std::string block_file_name(std::string_view block_name);

// A block's name as the 32-byte name fields of its BLOCK and of every INSERT of it hold it: the
// name itself when it fits, otherwise its first 23 bytes, '~' and eight hex digits of a hash of
// the whole name, so that long names which share their first 32 bytes ("Storefront Window with
// Transom 2 23" and "... 23_2") stay distinct blocks instead of one overwriting the other.
std::string block_record_name(std::string_view name);

// A fixed field that may lack a terminator: the string up to the first NUL or the field's size.
// Inline, as every record's layer name is one: most are a few characters long.
inline std::string_view field_string(const char* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return {field, n};
}

// Fills a fixed field with the first `size` bytes of value, zero-padding the rest. A value of
// `size` bytes or more leaves no terminator, as the format says.
void set_field(char* field, std::size_t size, std::string_view value);

template <std::size_t N>
std::string_view field_string(const char (&field)[N]) {
    return field_string(field, N);
}

template <std::size_t N>
void set_field(char (&field)[N], std::string_view value) {
    set_field(field, N, value);
}

}  // namespace zelk
