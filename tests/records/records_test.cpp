/*
 * Checks the on-disk record format byte by byte, then the classes that stream it and the tables
 * beside it. Records are filled through set_field, encoded into a plain byte vector and compared
 * with bytes written by hand; decoding is then tested as the inverse of encoding. The file tests
 * send bytes through a RecordWriter, close its scope, rewind the same FILE and read everything
 * back, or watch the hook and the failure reports. The remaining tests cover file and record names
 * for blocks, the signal mask of helper threads, and the growth and release of the tables.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "records/record_io.h"
#include "records/records.h"
#include "records/tables.h"
#include "core/worker.h"

namespace zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian IEEE single of a few values used below, written out by hand.
const Bytes kOne = {0x00, 0x00, 0x80, 0x3F};        // 1.0
const Bytes kTwo = {0x00, 0x00, 0x00, 0x40};        // 2.0
// The sign bit is the top bit of the last byte, so 0xBF here against 0x3F in 1.0 shows a byte
// order mistake as well as a lost sign.
const Bytes kMinusHalf = {0x00, 0x00, 0x00, 0xBF};  // -0.5
const Bytes kZero = {0, 0, 0, 0};

// Each part is a Bytes of its own, so a braced pair such as {0xFE, 0xFF} can stand among the named
// constants for a 16-bit field.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Text shorter than the field is padded with zeros and longer text is cut. Text of exactly `size`
// characters leaves no terminator, the same rule the records follow.
Bytes text_field(std::string_view s, std::size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), s.data(), std::min(size, s.size()));
    return b;
}

// The type of `r` selects the encode overload. An encoder that writes too little is caught as
// well: the bytes it skipped stay 0xEE in the part that is returned and differ from the expected
// ones.
template <typename R>
Bytes encoded(const R& r, std::size_t size) {
    Bytes b(size + 8, 0xEE);  // guard bytes: encode must write exactly `size`
    encode(r, b.data());
    for (std::size_t i = size; i < b.size(); ++i) EXPECT_EQ(b[i], 0xEE) << "wrote past the record at " << i;
    b.resize(size);
    return b;
}

TEST(RecordLayout, LineCircleArcPointMatchHandWrittenBytes) {
    LineRecord line;
    line.x1 = 1;
    line.y1 = 2;
    line.z1 = 0;
    line.x2 = -0.5f;
    line.y2 = 1;
    line.z2 = 2;
    set_field(line.layer, "WALLS");
    EXPECT_EQ(encoded(line, kLineRecordSize), cat({kOne, kTwo, kZero, kMinusHalf, kOne, kTwo, text_field("WALLS", 32)}));

    // y and z are left alone on purpose in this and the next records: the zeros expected for them
    // come from the defaults of the record type, so a member without an initializer would show up
    // here.
    CircleRecord circle;
    circle.x = 1;
    circle.radius = 2;
    set_field(circle.layer, "0");
    EXPECT_EQ(encoded(circle, kCircleRecordSize), cat({kOne, kZero, kZero, kTwo, text_field("0", 32)}));

    // The radius comes after the two angles.
    ArcRecord arc;
    // Three different values, so that any swap of the angles and the radius changes the bytes.
    arc.start_angle = 1;
    arc.end_angle = -0.5f;
    arc.radius = 2;
    EXPECT_EQ(encoded(arc, kArcRecordSize), cat({kZero, kZero, kZero, kOne, kMinusHalf, kTwo, text_field("", 32)}));

    PointRecord point;
    point.z = 2;
    set_field(point.layer, "P");
    EXPECT_EQ(encoded(point, kPointRecordSize), cat({kZero, kZero, kTwo, text_field("P", 32)}));
}

TEST(RecordLayout, TraceSolidInsertTextVertex) {
    TraceRecord trace;
    // Four corners of three floats each: corners[1].x is float 3 (byte 12) and corners[3].z is
    // float 11 (byte 44), the last one before the layer.
    trace.corners[1].x = 1;
    trace.corners[3].z = 2;
    set_field(trace.layer, "T");
    const Bytes trace_bytes = cat({kZero, kZero, kZero, kOne, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kTwo,
                                   text_field("T", 32)});
    EXPECT_EQ(encoded(trace, kTraceRecordSize), trace_bytes);
    SolidRecord solid;
    // A solid has the same layout as a trace, so the corners are copied raw and the same expected
    // bytes serve for both. The copy needs the two corner arrays to keep the same element layout.
    std::memcpy(solid.corners, trace.corners, sizeof solid.corners);
    set_field(solid.layer, "T");
    EXPECT_EQ(encoded(solid, kSolidRecordSize), trace_bytes);

    // The three scales are not set, yet 1.0 is expected for each after x, y and z: an insert
    // defaults to its natural size, not to zero. The row count -2 is stored in two's complement as
    // 0xFFFE, low byte first, and the column spacing precedes the row spacing.
    InsertRecord insert;
    set_field(insert.block_name, "DOOR");
    insert.x = 1;
    insert.rotation = 2;
    insert.columns = 3;
    insert.rows = -2;
    insert.row_spacing = 1;
    EXPECT_EQ(encoded(insert, kInsertRecordSize),
              cat({text_field("DOOR", 32), kOne, kZero, kZero, kOne, kOne, kOne, kTwo, {0x03, 0x00}, {0xFE, 0xFF},
                   kZero, kOne}));

    TextRecord text;
    set_field(text.text, "Room 12");
    set_field(text.style, "STANDARD");
    text.height = 2;
    text.rotation = 1;
    set_field(text.layer, "NOTES");
    // 258 is 0x0102. Its two bytes differ and neither is zero, so both a swapped order and a
    // dropped high byte would be seen.
    text.justification = 258;
    EXPECT_EQ(encoded(text, kTextRecordSize),
              cat({text_field("Room 12", 80), text_field("STANDARD", 80), kZero, kZero, kZero, kTwo, kOne,
                   text_field("NOTES", 32), {0x02, 0x01}}));

    // The width comes first in a vertex, before x. Four floats and a 16-bit flags word make 18
    // bytes, the stride used for the polyline offsets.
    VertexRecord v{2, 1, -0.5f, 0, 32};
    EXPECT_EQ(encoded(v, kVertexRecordSize), cat({kTwo, kOne, kMinusHalf, kZero, {0x20, 0x00}}));
}

// One hundred slots of 18 bytes fill bytes 0 to 1799, whatever number of vertices is in use. The
// layer follows at 1800, the vertex count at 1832 and the flags at 1836, which ends the record at
// 1838. Slot 99 starts at 1782, so its flags lie at 1798 and 1799.
TEST(RecordLayout, PolylineOffsets) {
    PolylineRecord p;
    p.vertices[0] = {1, 2, 0, 0, 0};
    p.vertices[99].flags = 0x1234;
    set_field(p.layer, "L");
    p.vertex_count = 3;
    p.flags = 1;
    const Bytes b = encoded(p, kPolylineRecordSize);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), cat({kOne, kTwo}));
    EXPECT_EQ(b[99 * 18 + 16], 0x34);
    EXPECT_EQ(b[99 * 18 + 17], 0x12);
    EXPECT_EQ(b[1800], 'L');
    EXPECT_EQ(b[1801], 0);
    EXPECT_EQ(b[1832], 3);
    EXPECT_EQ(b[1833], 0);
    EXPECT_EQ(b[1836], 1);
    EXPECT_EQ(b[1837], 0);
}

// A Fill record: layer, colour, flags and the three counts, then the ring sizes, the points
// and the pieces, each little-endian.
TEST(RecordLayout, FillHeaderAndPayloadMatchHandWrittenBytes) {
    // The three counts are not set in the header: encode_fill takes them from the sizes of the
    // payload's vectors, so the two cannot disagree. A point is two floats and a piece four, hence
    // 6 floats give a point count of 3 and 4 floats give a line count of 1.
    FillHeader h;
    set_field(h.layer, "HATCH");
    h.colour = 12;
    h.flags = FILL_SOLID;
    FillPayload f;
    f.ring_sizes = {3};
    f.points = {1, 2, 2, 1, -0.5f, 1};
    f.lines = {0, 1, 2, 0};
    Bytes b;
    encode_fill(h, f, b);
    const Bytes expected = cat({text_field("HATCH", 32), {12, 0, 1, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0},
                                {3, 0, 0, 0}, kOne, kTwo, kTwo, kOne, kMinusHalf, kOne, kZero, kOne, kTwo, kZero});
    EXPECT_EQ(b, expected);
    EXPECT_EQ(record_body_size(int(RecordKind::Fill)), kFillHeaderSize);
    const FillHeader back = decode_fill_header(b.data());
    EXPECT_EQ(field_string(back.layer), "HATCH");
    EXPECT_EQ(back.colour, 12);
    EXPECT_EQ(back.flags, FILL_SOLID);
    // The payload is 4 bytes of ring size, 24 of points and 16 of lines, 44 in all after a 48-byte
    // header. This has to stop the test on a mismatch, because the decoder below reads as many
    // bytes as the counts call for.
    ASSERT_EQ(fill_payload_size(back), b.size() - kFillHeaderSize);
    FillPayload read;
    decode_fill_payload(back, b.data() + kFillHeaderSize, read);
    EXPECT_EQ(read.ring_sizes, f.ring_sizes);
    EXPECT_EQ(read.points, f.points);
    EXPECT_EQ(read.lines, f.lines);
}

// A damaged header cannot make a reader step over more than the bounds allow, and ring sizes
// that do not add up share out only the points there are.
TEST(RecordLayout, DamagedFillCountsAreHeldToTheBounds) {
    struct Case {
        const char* label;
        Bytes counts;  // ring, point and line counts as they stand in the file
        std::int32_t rings, points, lines;
    };
    // The first row holds -1, the lowest 32-bit integer and -2, and all become 0. The second holds
    // the largest 32-bit integer twice and then 65535, and each is cut to its own maximum. The
    // third passes through unchanged.
    const Case cases[] = {
        {"negative counts", cat({{0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0x80}, {0xFE, 0xFF, 0xFF, 0xFF}}), 0, 0, 0},
        {"counts past the bounds", cat({{0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0, 0}}),
         FILL_MAX_RINGS, FILL_MAX_POINTS, FILL_MAX_LINES},
        {"counts within them", cat({{2, 0, 0, 0}, {5, 0, 0, 0}, {0, 0, 0, 0}}), 2, 5, 0},
    };
    for (const Case& c : cases) {
        const Bytes b = cat({text_field("", 32), {0xFF, 0xFF, 0, 0}, c.counts});
        const FillHeader h = decode_fill_header(b.data());
        EXPECT_EQ(h.ring_count, c.rings) << c.label;
        EXPECT_EQ(h.point_count, c.points) << c.label;
        EXPECT_EQ(h.line_count, c.lines) << c.label;
        EXPECT_EQ(h.colour, FILL_LAYER_COLOUR) << c.label;
    }
    FillHeader h;
    h.ring_count = 3;
    h.point_count = 5;
    // Five points are 40 bytes of floats. The rings claim 4, 9 and -1 points: the first gets its
    // 4, the second only the 1 that is left, and the negative one gets 0, so the sizes never add
    // up to more than the points that were read.
    const Bytes sizes = cat({{4, 0, 0, 0}, {9, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}}), points(40, 0);
    FillPayload f;
    decode_fill_payload(h, cat({sizes, points}).data(), f);
    EXPECT_EQ(f.ring_sizes, (std::vector<std::int32_t>{4, 1, 0}));
}

TEST(RecordLayout, DecodeReadsBackWhatEncodeWrote) {
    InsertRecord insert;
    // A name that fills the field has to be read by the field's length, since there is no NUL to
    // stop at.
    set_field(insert.block_name, std::string(32, 'B'));  // no terminator
    insert.x_scale = -0.5f;
    insert.columns = -7;
    insert.column_spacing = 1e30f;
    // The encoded bytes are a temporary that lives until the end of this statement, long enough
    // for the decoder to build the record it returns.
    const InsertRecord i2 = decode_insert(encoded(insert, kInsertRecordSize).data());
    EXPECT_EQ(field_string(i2.block_name), std::string(32, 'B'));
    EXPECT_EQ(i2.x_scale, -0.5f);
    EXPECT_EQ(i2.columns, -7);
    EXPECT_EQ(i2.column_spacing, 1e30f);

    TextRecord text;
    set_field(text.text, std::string(80, 'x'));
    text.justification = -1;
    text.z = 3.25f;
    const TextRecord t2 = decode_text(encoded(text, kTextRecordSize).data());
    EXPECT_EQ(field_string(t2.text), std::string(80, 'x'));
    EXPECT_EQ(t2.justification, -1);
    EXPECT_EQ(t2.z, 3.25f);

    PolylineRecord p;
    // Every slot gets values of its own, so a wrong stride shows at slot 57. The flags of slot 99
    // are 297, more than one byte can hold.
    for (int i = 0; i < POLYLINE_SLOTS; ++i) p.vertices[i] = {float(i), float(-i), 0.5f, 1, std::int16_t(i * 3)};
    p.vertex_count = 100;
    p.flags = -3;
    const PolylineRecord p2 = decode_polyline(encoded(p, kPolylineRecordSize).data());
    EXPECT_EQ(p2.vertex_count, 100);
    EXPECT_EQ(p2.flags, -3);
    EXPECT_EQ(p2.vertices[57].width, 57.0f);
    EXPECT_EQ(p2.vertices[57].x, -57.0f);
    EXPECT_EQ(p2.vertices[99].flags, 297);

    ArcRecord arc;
    arc.start_angle = 10;
    arc.end_angle = 20;
    arc.radius = 30;
    const ArcRecord a2 = decode_arc(encoded(arc, kArcRecordSize).data());
    EXPECT_EQ(a2.start_angle, 10);
    EXPECT_EQ(a2.end_angle, 20);
    EXPECT_EQ(a2.radius, 30);

    TraceRecord tr;
    tr.corners[2] = {1, 2, 3};
    // Encoded as a trace and decoded as a solid, which works only while both kinds share one
    // layout.
    const SolidRecord s2 = decode_solid(encoded(tr, kTraceRecordSize).data());
    EXPECT_EQ(s2.corners[2].y, 2);
    EXPECT_EQ(decode_line(encoded(LineRecord{0, 0, 0, 4, 5, 6, {}}, kLineRecordSize).data()).z2, 6);
    EXPECT_EQ(decode_circle(encoded(CircleRecord{0, 0, 0, 9, {}}, kCircleRecordSize).data()).radius, 9);
    EXPECT_EQ(decode_point(encoded(PointRecord{7, 0, 0, {}}, kPointRecordSize).data()).x, 7);
}

TEST(RecordLayout, BodySizeByKind) {
    // The index is the kind byte as it stands in the file. A line is 6 floats and a 32-byte layer,
    // 56; a text is 80 + 80 + 5 floats + 32 + 2, 214; an insert is 32 + 7 floats + two 16-bit
    // counts + 2 floats, 72. Kind 10 ends the file and has no body. Numbers outside the range also
    // give 0, so 0 alone does not tell a known kind from an unknown one.
    const std::size_t expected[] = {0, 56, 1838, 214, 48, 56, 80, 80, 44, 72, 0, 0, 0, 0};
    for (int kind = 0; kind < 14; ++kind) EXPECT_EQ(record_body_size(kind), expected[kind]) << kind;
    EXPECT_EQ(record_body_size(-1), 0u);
    EXPECT_EQ(record_body_size(255), 0u);
}

// The stem is the first 8 characters, with '_' for those not kept in a file name. A short name
// that needs no change stands alone. If only the length is over, one '~' and the escaped rest
// follow. If the stem itself had to change, '~~' and the whole name escaped follow, because the
// stem no longer tells what it came from: "Door 2" and "Door_2" share the stem Door_2 and differ
// only by that tail.
TEST(BlockFileName, KeepsTheStemIsUniqueAndStaysInTheBlockDirectory) {
    struct Case {
        std::string_view name, file;
    };
    const Case cases[] = {
        {"DOOR", "DOOR.blx"},
        {"12345678", "12345678.blx"},
        {"STAIRCASE_LEFT", "STAIRCAS~E_LEFT.blx"},
        {"STAIRCASE_RIGHT", "STAIRCAS~E_RIGHT.blx"},
        {"PARTNUMBER1", "PARTNUMB~ER1.blx"},
        {"PARTNUMBER2", "PARTNUMB~ER2.blx"},
        {"$MODEL_SPACE", "$MODEL_S~PACE.blx"},
        {"", "_~~.blx"},
        {"_", "_.blx"},
        {"..", "__~~%2E%2E.blx"},
        {"../../etc/passwd", "______et~~%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.blx"},
        {"/tmp/x", "_tmp_x~~%2Ftmp%2Fx.blx"},
        {"*X1", "_X1~~%2AX1.blx"},
        {"_X1", "_X1.blx"},
        {"Door 2", "Door_2~~Door%202.blx"},
        {"Door_2", "Door_2.blx"},
        {"ABCDEFGH ", "ABCDEFGH~%20.blx"},
        {"\xE4\xF6", "__~~%E4%F6.blx"},
        {std::string_view("AB\0CD", 5), "AB.blx"},  // the name ends at its NUL
    };
    for (const Case& c : cases) EXPECT_EQ(block_file_name(c.name), c.file) << c.name;
    // A full 32-byte field without terminator.
    char field[32];
    std::memset(field, 'Q', sizeof field);
    EXPECT_EQ(block_file_name(field_string(field)), "QQQQQQQQ~" + std::string(24, 'Q') + ".blx");
    // Names of byte pairs (a NUL would end the name) give distinct files that name no
    // directory and are never hidden.
    std::set<std::string> files;
    int names = 0;
    // The steps give 85 by 51 pairs, 4335 names, among them "..", which must not come out as a
    // hidden or parent entry.
    for (int a = 1; a < 256; a += 3) {
        for (int b = 1; b < 256; b += 5) {
            const std::string name = {static_cast<char>(a), static_cast<char>(b)};
            const std::string file = block_file_name(name);
            ++names;
            files.insert(file);
            EXPECT_EQ(file.find('/'), std::string::npos) << file;
            EXPECT_NE(file[0], '.') << file;
        }
    }
    // A set keeps one copy of equal strings, so its size falls below the count as soon as two
    // names map to the same file.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(names)) << "two names share a file";
}

// A name of up to 32 characters is stored as it is. A longer one keeps 23 characters, and the last
// 9 must depend on the whole name: both "Storefront" names have the same first 32 characters, so a
// plain cut would merge two blocks into one.
TEST(BlockRecordName, LongNamesStayDistinctWithinTheField) {
    const std::string at_field(32, 'B');
    EXPECT_EQ(block_record_name("DOOR"), "DOOR");
    EXPECT_EQ(block_record_name(""), "");
    EXPECT_EQ(block_record_name(at_field), at_field);
    // Names past the field: every one fits it, keeps its first 23 characters, and names that
    // differ only past the 32nd character (or only in length) stay apart.
    const std::string names[] = {"Storefront Window with Transom 2 23", "Storefront Window with Transom 2 23_2",
                                 at_field + "B", at_field + "BB", at_field + "C", std::string(200, 'B')};
    std::set<std::string> seen;
    for (const std::string& name : names) {
        const std::string kept = block_record_name(name);
        EXPECT_EQ(kept.size(), 32u) << name;
        EXPECT_EQ(kept.substr(0, 23), name.substr(0, 23)) << name;
        EXPECT_EQ(kept, block_record_name(name)) << name;
        seen.insert(kept);
    }
    EXPECT_EQ(seen.size(), std::size(names));
}

TEST(FixedFields, CutAndCompare) {
    char layer[32];
    set_field(layer, std::string(40, 'L'));
    EXPECT_EQ(field_string(layer), std::string(32, 'L'));  // 32 characters, no terminator
    set_field(layer, "SHORT");
    EXPECT_EQ(field_string(layer), "SHORT");
    // The field still held 32 times 'L' before this short text, so the zeros prove that set_field
    // clears what an earlier, longer value left behind.
    for (std::size_t i = 5; i < 32; ++i) EXPECT_EQ(layer[i], 0) << "the rest is zero-filled";
    set_field(layer, std::string(31, 'M'));
    EXPECT_EQ(layer[31], 0);
}

// Closes the file when the test leaves, also through a failed ASSERT. tmpfile gives null on
// failure, which each test checks before use.
struct TempFile {
    std::FILE* f = std::tmpfile();
    ~TempFile() {
        if (f) std::fclose(f);
    }
};

// Both ways of writing: by the caller, and by the writer's own thread.
constexpr RecordWriting kWritings[] = {RecordWriting::InLine, RecordWriting::Background};

const char* writing_name(RecordWriting mode) { return mode == RecordWriting::InLine ? "in line" : "background"; }

TEST(RecordFiles, WriterBuffersAndReaderReadsBack) {
    for (const RecordWriting mode : kWritings) {
        SCOPED_TRACE(writing_name(mode));
        TempFile t;
        ASSERT_NE(t.f, nullptr);
        // Larger than the buffers of either mode.
        Bytes big(RecordWriter::BACKGROUND_BUFFER_SIZE * 2 + 200000);
        // The pattern repeats only every 256 bytes, so lost, doubled or shifted bytes show up in
        // the comparison.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
        {
            // No file name is given, so a failure would be reported by failed() and not by an
            // exception. The scope ends the writer, and with it any thread of its own, before the
            // file is read.
            RecordWriter w(t.f, {}, mode);
            w.write_kind(RecordKind::Line);
            w.write(big.data(), 100);
            w.write(big.data(), big.size());  // larger than the buffer
            w.write_kind(RecordKind::EndOfFile);
            w.flush();
            EXPECT_FALSE(w.failed());
        }
        std::rewind(t.f);
        RecordReader r(t.f);
        EXPECT_EQ(r.read_kind(), 1);
        Bytes got(100);
        ASSERT_TRUE(r.read_exact(got.data(), got.size()));
        EXPECT_EQ(got, Bytes(big.begin(), big.begin() + 100));
        got.resize(big.size());
        ASSERT_TRUE(r.read_exact(got.data(), got.size()));
        EXPECT_EQ(got, big);
        EXPECT_EQ(r.read_kind(), 10);
        EXPECT_EQ(r.read_kind(), -1);
        std::uint8_t one = 0;
        EXPECT_FALSE(r.read_exact(&one, 1));

        // A body cut short: read_exact says so.
        std::rewind(t.f);
        // The reader has already run to the end of the file. After the FILE is moved beneath it,
        // it has to be told to start afresh.
        r.reset();
        EXPECT_EQ(r.read_kind(), 1);
        // After the kind byte the file holds the 100 bytes, the big block and the end marker, 101
        // more than the big block. Asking for 200 more runs 99 bytes past the end.
        Bytes too_much(big.size() + 200);
        EXPECT_FALSE(r.read_exact(too_much.data(), too_much.size()));
    }
}

// Records encoded in the writer's own room keep their place among plain writes, across
// many refills of its buffer.
TEST(RecordFiles, ClaimedRoomIsWrittenInOrder) {
    for (const RecordWriting mode : kWritings) {
        SCOPED_TRACE(writing_name(mode));
        TempFile t;
        ASSERT_NE(t.f, nullptr);
        Bytes expected;
        {
            RecordWriter w(t.f, {}, mode);
            // About 2 MB: every buffer of the background mode goes round more than once.
            for (int i = 0; i < 1100; ++i) {
                // The sizes vary from 1838 to 1946 bytes, so that records meet the end of a buffer
                // at different places.
                const std::size_t size = 1838 + static_cast<std::size_t>(i % 7) * 18;
                w.write_kind(RecordKind::Polyline);
                // No call commits the claimed room: it counts as part of the file at once, so all
                // of it is filled here before the writer is called again.
                std::uint8_t* room = w.claim(size);
                for (std::size_t k = 0; k < size; ++k) room[k] = static_cast<std::uint8_t>(i + k);
                expected.push_back(2);
                for (std::size_t k = 0; k < size; ++k) expected.push_back(static_cast<std::uint8_t>(i + k));
            }
            w.flush();
            EXPECT_FALSE(w.failed());
        }
        std::rewind(t.f);
        RecordReader r(t.f);
        Bytes got(expected.size());
        ASSERT_TRUE(r.read_exact(got.data(), got.size()));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(r.read_kind(), -1);
    }
}

// The background writer tells its hook each part of the file it wrote, in order, without a gap.
TEST(RecordFiles, HookSeesEveryWrittenPartInOrder) {
    TempFile t;
    ASSERT_NE(t.f, nullptr);
    // These four bytes make the first offset 4, which shows that the hook is given positions in
    // the file and not counts from the writer's start.
    std::fputs("head", t.f);  // the records come after it
    std::vector<std::pair<std::uint64_t, std::size_t>> parts;  // only the writer's thread adds
    std::size_t total = 0;
    {
        RecordWriter w(t.f, {}, RecordWriting::Background, [&](std::uint64_t offset, std::size_t size) {
            parts.emplace_back(offset, size);
        });
        for (int i = 0; i < 1000; ++i) {
            const std::size_t size = 1838 + static_cast<std::size_t>(i % 5) * 18;
            std::fill_n(w.claim(size), size, static_cast<std::uint8_t>(i));
            total += size;
        }
        w.flush();
    }
    ASSERT_GE(parts.size(), 3u) << "about 1.9 MB goes in several buffers";
    std::uint64_t next = 4;
    for (const auto& [offset, size] : parts) {
        // Each part must begin where the one before it ended; a gap, an overlap or a part out of
        // order breaks the equality.
        EXPECT_EQ(offset, next);
        next = offset + size;
    }
    EXPECT_EQ(next, 4 + total);

    // What fits in one buffer is written in line when flushed: no thread, no hook.
    TempFile small;
    ASSERT_NE(small.f, nullptr);
    bool called = false;
    {
        // 57 bytes are one line record with its kind byte.
        RecordWriter w(small.f, {}, RecordWriting::Background, [&](std::uint64_t, std::size_t) { called = true; });
        const Bytes line(57, 0x33);
        w.write(line.data(), line.size());
        w.flush();
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(std::ftell(small.f), 57);
}

// A write the device refuses: a writer with a name throws, by the end of flush() at the latest,
// whichever thread met it; one without only says failed(). Writing on after that is harmless.
TEST(RecordFiles, FailedWriteIsReportedWhoeverWrote) {
    for (const RecordWriting mode : kWritings) {
        for (const bool named : {true, false}) {
            SCOPED_TRACE(std::string(writing_name(mode)) + (named ? ", named" : ", unnamed"));
            std::FILE* full = std::fopen("/dev/full", "wb");
            if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
            // Without stdio's own buffer the error arises in the write itself, not later in
            // fclose, where the writer could not report it.
            std::setvbuf(full, nullptr, _IONBF, 0);
            const Bytes piece(100000, 0x5A);
            std::optional<WriteFailure> thrown;
            {
                RecordWriter w(full, named ? "full.rdx" : "", mode);
                // The try block lies inside the writer's scope, so failed() can still be asked
                // after the exception, and the writer is then destroyed in its failed state
                // without throwing again.
                try {
                    for (int i = 0; i < 30; ++i) w.write(piece.data(), piece.size());  // about 3 MB
                    w.flush();
                } catch (const WriteFailure& f) {
                    thrown = f;
                }
                EXPECT_TRUE(w.failed());
                if (!named) {
                    w.write(piece.data(), piece.size());
                    std::fill_n(w.claim(2000), 2000, 0x11);
                    w.flush();
                }
            }
            std::fclose(full);
            ASSERT_EQ(thrown.has_value(), named);
            if (named) {
                EXPECT_EQ(thrown->file, "full.rdx");
                // errno belongs to the thread that met the error, so in the background mode its
                // value has to be carried across in the exception.
                EXPECT_EQ(thrown->error, ENOSPC);
            }
        }
    }
}

// The polyline encoder told which slots are in use writes the same bytes as the full one.
TEST(RecordLayout, PolylineWithSlotsInUseMatchesTheFullEncoding) {
    for (const int used : {0, 1, 2, 57, 99, 100}) {
        PolylineRecord p;
        for (int i = 0; i < used; ++i) p.vertices[i] = {0.5f * i, 1.0f + i, -2.0f * i, 3.0f, static_cast<std::int16_t>(i)};
        set_field(p.layer, "WALLS");
        p.vertex_count = static_cast<std::int16_t>(used);
        p.flags = 1;
        // Both buffers start as 0xEE. The full encoder writes zeros for the untouched slots, so
        // the bounded one must zero them too: a slot it merely skipped would stay 0xEE and differ.
        Bytes full(kPolylineRecordSize, 0xEE), bounded(kPolylineRecordSize, 0xEE);
        encode(p, full.data());
        encode(p, used, bounded.data());
        EXPECT_EQ(bounded, full) << used << " slots in use";
    }
}

TEST(RecordFiles, NullWriterDiscards) {
    RecordWriter w(nullptr);
    const std::uint8_t b[3] = {1, 2, 3};
    // Even without a file, claim has to give real memory, so that callers can encode into it
    // without asking whether the output is wanted.
    std::uint8_t* room = w.claim(2000);
    ASSERT_NE(room, nullptr);
    std::fill(room, room + 2000, 0x55);  // the room is writable, and goes nowhere
    w.write(b, 3);
    w.write_kind(RecordKind::EndBlock);
    w.flush();
    EXPECT_FALSE(w.failed());
}

// The signals that end a run never reach a helper thread: their handler must run on the main
// thread, which looks at the note. The caller's own mask stays as it was.
TEST(Worker, BlocksTheSignalsThatEndARun) {
    sigset_t before, after, in_worker;
    // With a null set the call only reads the current mask. A new thread inherits the mask of its
    // creator, which is why the caller's mask is compared before and after the worker is started.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    std::thread t = start_worker([&] { pthread_sigmask(SIG_SETMASK, nullptr, &in_worker); });
    // Joining first makes the mask stored by the worker ready to read here.
    t.join();
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(sigismember(&in_worker, sig), 1) << sig;
        EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << sig;
    }
    EXPECT_EQ(sigismember(&in_worker, SIGSEGV), 0) << "only those three";
}

TEST(Tables, LayerTableGrowsUpToItsSixteenBitCount) {
    LayerTable t;
    ASSERT_EQ(t.entries.size(), std::size_t(LAYER_SLOTS)) << "row 0 exists before any layer is read";
    LayerEntry e;
    for (int i = 0; i < 15; ++i) {
        set_field(e.name, "L" + std::to_string(i));
        e.colour = std::int16_t(i);
        ASSERT_TRUE(add_layer(t, e));
    }
    EXPECT_EQ(t.layer_count, 15);
    // Only a lower bound: layer_count tells how many rows are in use, while entries may hold spare
    // ones.
    ASSERT_GE(t.entries.size(), std::size_t(15));
    EXPECT_EQ(field_string(t.entries[10].name), "L10");
    EXPECT_EQ(t.entries[14].colour, 14);
    EXPECT_EQ(field_string(t.entries[3].name), "L3") << "growing keeps the rows already read";

    // Moves the count next to the limit without adding the rows one by one. One more layer still
    // fits; the next is refused and leaves the count as it was.
    t.layer_count = LAYER_LIMIT - 1;
    EXPECT_TRUE(add_layer(t, e));
    EXPECT_EQ(t.layer_count, LAYER_LIMIT);
    EXPECT_FALSE(add_layer(t, e)) << "the count would no longer fit 16 bits";
    EXPECT_EQ(t.layer_count, LAYER_LIMIT);
}

TEST(Tables, ReleaseEmptiesEverything) {
    DrawingTables t;
    t.allocated = true;
    t.layers.layer_count = 3;
    set_field(t.layers.entries[0].name, "WALLS");
    t.linetypes.linetype_count = 1;
    t.blocks.entries.resize(25);
    release_tables(t);
    EXPECT_FALSE(t.allocated);
    EXPECT_EQ(t.layers.layer_count, 0);
    // Row 0 of the layers can still be read after the release: that table returns to its starting
    // state, while the block entries become empty.
    EXPECT_EQ(t.layers.entries[0].name[0], 0);
    EXPECT_EQ(t.linetypes.linetype_count, 0);
    EXPECT_TRUE(t.blocks.entries.empty());
    release_tables(t);  // twice is harmless
    EXPECT_FALSE(t.allocated);
}

}  // namespace
}  // namespace zelk
