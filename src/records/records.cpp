/*
 * Turns drawing records into fixed little-endian byte layouts and back, and derives the names
 * blocks are stored under. The encode and decode functions set a byte cursor (Out or In) on a
 * buffer and move the fields through it one after another, so the order of the statements is the
 * layout and both directions must list the fields alike. The cursors know no end: apart from
 * encode_fill, which grows its vector, the caller provides room for the whole record. A fill
 * varies in length, so its header is decoded first and the counts in it then size the payload.
 */
#include "records/records.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zelk {
namespace {

// Field-by-field little-endian encoding: struct padding and host byte order never reach a file.
struct Out {
    // The next byte to write; every call moves it on by exactly what it wrote.
    std::uint8_t* p;
    void u16(std::uint16_t v) {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p += 2;
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void f32(float v) {
        const std::uint32_t u = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
        p += 4;
    }
    // Copies exactly n bytes, whatever follows a NUL included, so the source must be a full field
    // of n bytes, not a shorter string.
    void chars(const char* s, std::size_t n) {
        std::memcpy(p, s, n);
        p += n;
    }
    void corner(const Corner3& c) {
        f32(c.x);
        f32(c.y);
        f32(c.z);
    }
};

struct In {
    const std::uint8_t* p;
    std::uint16_t u16() {
        const std::uint16_t v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    // Restores the sign from the bit pattern: bytes FF FF read as 65535 and come back as -1.
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    float f32() {
        std::uint32_t u = 0;
        // The cast comes before the shift because a byte promotes to signed int, where a top byte
        // of 0x80 or more shifted by 24 would reach the sign bit.
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
        p += 4;
        return std::bit_cast<float>(u);
    }
    void chars(char* s, std::size_t n) {
        std::memcpy(s, p, n);
        p += n;
    }
    Corner3 corner() {
        Corner3 c;
        c.x = f32();
        c.y = f32();
        c.z = f32();
        return c;
    }
};

// Traces and solids share one layout: four corners of 12 bytes, then the 32-byte layer, 80 bytes
// in all.
template <typename R>
void encode_corners(const R& r, std::uint8_t* out) {
    Out o{out};
    for (const Corner3& c : r.corners) o.corner(c);
    o.chars(r.layer, 32);
}

template <typename R>
R decode_corners(const std::uint8_t* in) {
    R r;
    In i{in};
    for (Corner3& c : r.corners) c = i.corner();
    i.chars(r.layer, 32);
    return r;
}

// Plain ASCII ranges, so the answer does not depend on the locale. Changing the set changes the
// file names that block_file_name gives, and '~' and '%' must stay outside it.
bool safe_file_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '$';
}

}  // namespace

// Four floats and one int16 make 18 bytes, the stride at which the polyline slots are laid out.
void encode(const VertexRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.width);
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.i16(r.flags);
}

void encode(const LineRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.x1);
    o.f32(r.y1);
    o.f32(r.z1);
    o.f32(r.x2);
    o.f32(r.y2);
    o.f32(r.z2);
    o.chars(r.layer, 32);
}

void encode(const CircleRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.f32(r.radius);
    o.chars(r.layer, 32);
}

void encode(const ArcRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.f32(r.start_angle);
    o.f32(r.end_angle);
    o.f32(r.radius);
    o.chars(r.layer, 32);
}

void encode(const PointRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.chars(r.layer, 32);
}

void encode(const TraceRecord& r, std::uint8_t* out) { encode_corners(r, out); }
void encode(const SolidRecord& r, std::uint8_t* out) { encode_corners(r, out); }

void encode(const InsertRecord& r, std::uint8_t* out) {
    Out o{out};
    o.chars(r.block_name, 32);
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.f32(r.x_scale);
    o.f32(r.y_scale);
    o.f32(r.z_scale);
    o.f32(r.rotation);
    o.i16(r.columns);
    o.i16(r.rows);
    o.f32(r.column_spacing);
    o.f32(r.row_spacing);
}

void encode(const TextRecord& r, std::uint8_t* out) {
    Out o{out};
    o.chars(r.text, 80);
    o.chars(r.style, 80);
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.f32(r.height);
    o.f32(r.rotation);
    o.chars(r.layer, 32);
    o.i16(r.justification);
}

void encode(const PolylineRecord& r, std::uint8_t* out) { encode(r, POLYLINE_SLOTS, out); }

void encode(const PolylineRecord& r, int slots_in_use, std::uint8_t* out) {
    // Held to the slots there are: a negative count writes them all as zeros, and one above 100
    // cannot read past the array.
    const int used = std::clamp(slots_in_use, 0, POLYLINE_SLOTS);
    for (int i = 0; i < used; ++i) encode(r.vertices[i], out + i * kVertexRecordSize);
    // A default vertex is all +0.0f and 0, whose encoding is zero bytes. With 4 slots in use, 72
    // bytes are encoded and 96 * 18 = 1728 are cleared, so stale bytes in the buffer never remain.
    std::memset(out + used * kVertexRecordSize, 0, (POLYLINE_SLOTS - used) * kVertexRecordSize);
    // The tail has a fixed place, byte 1800, however many slots are in use; its 38 bytes bring the
    // body to 1838.
    Out o{out + POLYLINE_SLOTS * kVertexRecordSize};
    o.chars(r.layer, 32);
    o.i16(r.vertex_count);
    o.i16(r.reserved);
    o.i16(r.flags);
}

LineRecord decode_line(const std::uint8_t* in) {
    LineRecord r;
    In i{in};
    r.x1 = i.f32();
    r.y1 = i.f32();
    r.z1 = i.f32();
    r.x2 = i.f32();
    r.y2 = i.f32();
    r.z2 = i.f32();
    i.chars(r.layer, 32);
    return r;
}

CircleRecord decode_circle(const std::uint8_t* in) {
    CircleRecord r;
    In i{in};
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    r.radius = i.f32();
    i.chars(r.layer, 32);
    return r;
}

ArcRecord decode_arc(const std::uint8_t* in) {
    ArcRecord r;
    In i{in};
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    r.start_angle = i.f32();
    r.end_angle = i.f32();
    r.radius = i.f32();
    i.chars(r.layer, 32);
    return r;
}

PointRecord decode_point(const std::uint8_t* in) {
    PointRecord r;
    In i{in};
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    i.chars(r.layer, 32);
    return r;
}

TraceRecord decode_trace(const std::uint8_t* in) { return decode_corners<TraceRecord>(in); }
SolidRecord decode_solid(const std::uint8_t* in) { return decode_corners<SolidRecord>(in); }

InsertRecord decode_insert(const std::uint8_t* in) {
    InsertRecord r;
    In i{in};
    i.chars(r.block_name, 32);
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    r.x_scale = i.f32();
    r.y_scale = i.f32();
    r.z_scale = i.f32();
    r.rotation = i.f32();
    r.columns = i.i16();
    r.rows = i.i16();
    r.column_spacing = i.f32();
    r.row_spacing = i.f32();
    return r;
}

TextRecord decode_text(const std::uint8_t* in) {
    TextRecord r;
    In i{in};
    i.chars(r.text, 80);
    i.chars(r.style, 80);
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    r.height = i.f32();
    r.rotation = i.f32();
    i.chars(r.layer, 32);
    r.justification = i.i16();
    return r;
}

PolylineRecord decode_polyline(const std::uint8_t* in) {
    PolylineRecord r;
    for (int k = 0; k < POLYLINE_SLOTS; ++k) r.vertices[k] = decode_vertex(in + k * kVertexRecordSize);
    In i{in + POLYLINE_SLOTS * kVertexRecordSize};
    i.chars(r.layer, 32);
    r.vertex_count = i.i16();
    r.reserved = i.i16();
    r.flags = i.i16();
    return r;
}

void encode(const FillHeader& h, std::uint8_t* out) {
    Out o{out};
    o.chars(h.layer, 32);
    o.i16(h.colour);
    o.i16(h.flags);
    // The list gives the counts their order in the file. Each goes out as two halves, low first:
    // 70000 is 0x00011170, written as 70 11 01 00.
    for (const std::int32_t n : {h.ring_count, h.point_count, h.line_count}) {
        o.u16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n)));
        o.u16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n) >> 16));
    }
}

FillHeader decode_fill_header(const std::uint8_t* in) {
    FillHeader h;
    In i{in};
    i.chars(h.layer, 32);
    h.colour = i.i16();
    h.flags = i.i16();
    // Takes the cursor by reference so that each call moves on to the next count. The halves are
    // read in separate declarators, which fixes their order; two calls within one expression could
    // run either way round. A stored FF FF FF FF is -1 and becomes 0.
    auto count = [&i](std::int32_t limit) {
        const std::uint32_t lo = i.u16(), hi = i.u16();
        return std::clamp(static_cast<std::int32_t>(lo | (hi << 16)), std::int32_t{0}, limit);
    };
    h.ring_count = count(FILL_MAX_RINGS);
    h.point_count = count(FILL_MAX_POINTS);
    h.line_count = count(FILL_MAX_LINES);
    return h;
}

std::size_t fill_payload_size(const FillHeader& h) {
    // Widened before multiplying. The counts must not be negative, as they would turn into huge
    // sizes; decode_fill_header guarantees that. At the three upper bounds the payload is 40,000 +
    // 800,000 + 320,000 = 1,160,000 bytes.
    return std::size_t(h.ring_count) * 4 + std::size_t(h.point_count) * 8 + std::size_t(h.line_count) * 16;
}

void encode_fill(FillHeader header, const FillPayload& payload, std::vector<std::uint8_t>& out) {
    // The payload decides the counts, whatever the header passed in said. It must already keep to
    // the FILL_MAX bounds: decode_fill_header cuts larger counts, and a reader would then step
    // over fewer bytes than were written.
    header.ring_count = std::int32_t(payload.ring_sizes.size());
    header.point_count = std::int32_t(payload.points.size() / 2);
    header.line_count = std::int32_t(payload.lines.size() / 4);
    // An offset rather than a pointer, as the resize may move the buffer.
    const std::size_t at = out.size();
    out.resize(at + kFillHeaderSize + fill_payload_size(header));
    encode(header, out.data() + at);
    Out o{out.data() + at + kFillHeaderSize};
    for (const std::int32_t n : payload.ring_sizes) {
        o.u16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n)));
        o.u16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n) >> 16));
    }
    // Bounded by the count, not the vector's size: five floats make two points, and the fifth has
    // no room reserved for it.
    for (std::size_t i = 0; i < 2 * std::size_t(header.point_count); ++i) o.f32(payload.points[i]);
    for (std::size_t i = 0; i < 4 * std::size_t(header.line_count); ++i) o.f32(payload.lines[i]);
}

void decode_fill_payload(const FillHeader& h, const std::uint8_t* in, FillPayload& into) {
    In i{in};
    into.ring_sizes.resize(std::size_t(h.ring_count));
    // Points not yet given to a ring. It must start at 0 or more, since it is the upper limit of
    // the clamp below.
    std::int32_t left = h.point_count;
    for (std::int32_t& size : into.ring_sizes) {
        const std::uint32_t lo = i.u16(), hi = i.u16();
        // With 10 points and stored sizes 6, 7 and 3, the rings get 6, 4 and 0, so walking the
        // rings never runs past the points.
        size = std::clamp(static_cast<std::int32_t>(lo | (hi << 16)), std::int32_t{0}, left);
        left -= size;
    }
    into.points.resize(2 * std::size_t(h.point_count));
    for (float& v : into.points) v = i.f32();
    into.lines.resize(4 * std::size_t(h.line_count));
    for (float& v : into.lines) v = i.f32();
}

void encode(const InfiniteLineRecord& r, std::uint8_t* out) {
    Out o{out};
    o.f32(r.x);
    o.f32(r.y);
    o.f32(r.z);
    o.f32(r.dx);
    o.f32(r.dy);
    o.f32(r.dz);
    o.chars(r.layer, 32);
    o.i16(r.ray);
}

void encode(const StyleRecord& r, std::uint8_t* out) {
    Out o{out};
    o.i16(r.colour);
    o.chars(r.linetype, 32);
    o.chars(r.layer, 32);
}

StyleRecord decode_style(const std::uint8_t* in) {
    StyleRecord r;
    In i{in};
    r.colour = i.i16();
    i.chars(r.linetype, 32);
    i.chars(r.layer, 32);
    return r;
}

// Compares the whole fields, bytes after the NUL included, so equal names match only when their
// padding does too; set_field's zero fill provides that.
bool same_style(const StyleRecord& a, const StyleRecord& b) {
    return a.colour == b.colour && std::memcmp(a.linetype, b.linetype, sizeof a.linetype) == 0 &&
           std::memcmp(a.layer, b.layer, sizeof a.layer) == 0;
}

InfiniteLineRecord decode_infinite_line(const std::uint8_t* in) {
    InfiniteLineRecord r;
    In i{in};
    r.x = i.f32();
    r.y = i.f32();
    r.z = i.f32();
    r.dx = i.f32();
    r.dy = i.f32();
    r.dz = i.f32();
    i.chars(r.layer, 32);
    r.ray = i.i16();
    return r;
}

std::size_t record_body_size(int kind) {
    switch (kind) {
        case 1: return kLineRecordSize;
        case 2: return kPolylineRecordSize;
        case 3: return kTextRecordSize;
        case 4: return kCircleRecordSize;
        case 5: return kArcRecordSize;
        case 6: return kTraceRecordSize;
        case 7: return kSolidRecordSize;
        case 8: return kPointRecordSize;
        case 9: return kInsertRecordSize;
        case 40: return kInfiniteLineRecordSize;
        case int(RecordKind::Style): return kStyleRecordSize;
        // Only the fixed part: a reader must decode this header and add fill_payload_size to reach
        // the next record.
        case int(RecordKind::Fill): return kFillHeaderSize;
        default: return 0;
    }
}

std::string block_file_name(std::string_view block_name) {
    // Bytes after a NUL or past the 32nd play no part, so longer names need block_record_name
    // first to keep their files apart.
    const std::string_view name = field_string(block_name.data(), std::min<std::size_t>(block_name.size(), 32));
    std::string file;
    file.reserve(16);
    // Stays true while the stem repeats the name's own characters. An empty name starts false and
    // ends as "_~~.blx", apart from the "_.blx" of a block named "_".
    bool exact = !name.empty();
    for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        exact = exact && safe_file_char(c);
        file += safe_file_char(c) ? static_cast<char>(c) : '_';
    }
    if (file.empty()) file.push_back('_');
    // The stem alone names the file only when it is the whole name. Otherwise what makes the
    // name unique follows a '~': the rest of the name after an exact stem, or after "~~" the
    // whole name, each with every unsafe byte written as %HH. Neither '~' nor '%' is ever a
    // stem's character, so distinct names never share a file.
    if (!exact || name.size() > 8) {
        // "A B" gives A_B~~A%20B.blx while "A_B" gives A_B.blx. Only the first 8 characters decide
        // between the marks: "PARTNUMB*" has an exact stem and gives PARTNUMB~%2A.blx.
        file += exact ? "~" : "~~";
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (std::size_t i = exact ? 8 : 0; i < name.size(); ++i) {
            // Unsigned, so that a byte of 0x80 or more gives table indexes from 0 to 15 rather
            // than negative ones.
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (safe_file_char(c)) {
                file += static_cast<char>(c);
            } else {
                file += '%';
                file += kHex[c >> 4];
                file += kHex[c & 15];
            }
        }
    }
    file.append(".blx");
    return file;
}

std::string block_record_name(std::string_view name) {
    // The 9 bytes set aside are the '~' and eight hex digits: 23 + 1 + 8 fills the field exactly.
    constexpr std::size_t kField = sizeof(InsertRecord{}.block_name), kKept = kField - 9;
    if (name.size() <= kField) return std::string(name);
    std::uint32_t hash = 2166136261u;  // FNV-1a
    // Runs over the whole name, wrapping at 32 bits. The cast keeps the result the same whether
    // char is signed or not, so a name always shortens alike.
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(name.substr(0, kKept));
    out += '~';
    // Highest digit first with leading zeros kept, so a shortened name is always 32 bytes long.
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 15];
    return out;
}

void set_field(char* field, std::size_t size, std::string_view value) {
    // "DOOR" in a 32-byte field copies 4 bytes and clears 28. The value must not overlap the
    // field, as memcpy does not allow it.
    const std::size_t n = std::min(size, value.size());
    std::memcpy(field, value.data(), n);
    std::memset(field + n, 0, size - n);
}

}  // namespace zelk
