// Small hand-made record files for the pass tests, and the scratch directory they run in
// (block files are opened by name in the current directory).
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/records.h"
#include "support/temp_dir.h"

namespace zelk::test {

struct RecordBytes {
    std::vector<std::uint8_t> bytes;

    template <class Record>
    RecordBytes& add(RecordKind kind, const Record& record, std::size_t size) {
        bytes.push_back(std::uint8_t(kind));
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        encode(record, bytes.data() + at);
        return *this;
    }
    RecordBytes& line(float x1, float y1, float x2, float y2, const char* layer = "0") {
        LineRecord r;
        r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
        set_field(r.layer, layer);
        return add(RecordKind::Line, r, kLineRecordSize);
    }
    RecordBytes& point(float x, float y, const char* layer = "0") {
        PointRecord r;
        r.x = x, r.y = y;
        set_field(r.layer, layer);
        return add(RecordKind::Point, r, kPointRecordSize);
    }
    RecordBytes& solid(const float (&xy)[4][2], const char* layer = "0") {
        SolidRecord r;
        for (int i = 0; i < 4; ++i) r.corners[i].x = xy[i][0], r.corners[i].y = xy[i][1];
        set_field(r.layer, layer);
        return add(RecordKind::Solid, r, kSolidRecordSize);
    }
    RecordBytes& text(const std::string& s, float x, float y, float height = 10, const char* layer = "0") {
        TextRecord r;
        set_field(r.text, s);
        r.x = x, r.y = y, r.height = height;
        set_field(r.layer, layer);
        return add(RecordKind::Text, r, kTextRecordSize);
    }
    RecordBytes& insert(const char* name, float x, float y, float xs = 1, float ys = 1,
                        float rotation = 0) {
        InsertRecord r;
        set_field(r.block_name, name);
        r.x = x, r.y = y, r.x_scale = xs, r.y_scale = ys, r.rotation = rotation;
        return add(RecordKind::Insert, r, kInsertRecordSize);
    }
    // A polyline record whose body slots hold junk, followed by its vertex records.
    RecordBytes& polyline(const std::vector<VertexRecord>& vertices, std::int16_t flags,
                          const char* layer = "0", int vertex_count = -1) {
        PolylineRecord r;
        for (VertexRecord& v : r.vertices) v.x = v.y = 12345;
        set_field(r.layer, layer);
        r.vertex_count = std::int16_t(vertex_count < 0 ? int(vertices.size()) : vertex_count);
        r.flags = flags;
        add(RecordKind::Polyline, r, kPolylineRecordSize);
        for (const VertexRecord& v : vertices) {
            const std::size_t at = bytes.size();
            bytes.resize(at + kVertexRecordSize);
            encode(v, bytes.data() + at);
        }
        return *this;
    }
    // A Fill record of these rings (x, y pairs each) and pieces (x1, y1, x2, y2 each).
    RecordBytes& fill(const std::vector<std::vector<float>>& rings, const std::vector<float>& pieces,
                      std::int16_t flags, const char* layer = "0", std::int16_t colour = FILL_LAYER_COLOUR) {
        FillHeader h;
        set_field(h.layer, layer);
        h.flags = flags;
        h.colour = colour;
        FillPayload p;
        for (const auto& ring : rings) {
            p.ring_sizes.push_back(std::int32_t(ring.size() / 2));
            p.points.insert(p.points.end(), ring.begin(), ring.end());
        }
        p.lines = pieces;
        bytes.push_back(std::uint8_t(RecordKind::Fill));
        encode_fill(h, p, bytes);
        return *this;
    }
    RecordBytes& byte(int b) {
        bytes.push_back(std::uint8_t(b));
        return *this;
    }
    RecordBytes& end_of_file() { return byte(10); }
    RecordBytes& end_block() { return byte(12); }
};

inline void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The pass opens block files by name, so its tests run in a fresh directory made the current
// one.
struct ScratchDirectory : TempDir {
    ScratchDirectory() : TempDir(TempDir::enter) {}
};

#ifdef ZELK_FONT_DIR
// The TEXT drawer finds its fonts in the current directory first: the scratch directory gets
// links to the ones the build made.
inline void link_fonts(const ScratchDirectory& dir) {
    for (const char* font : {"5x3.fon", "8x5.fon", "13x8.fon", "20x12.fon"})
        std::filesystem::create_symlink(std::filesystem::path(ZELK_FONT_DIR) / font, dir.path / font);
}
#endif

// An open "out.rdx"-like file holding `bytes`, for the pass.
struct OpenRecordFile {
    std::FILE* file = nullptr;
    explicit OpenRecordFile(const std::vector<std::uint8_t>& bytes) {
        file = std::tmpfile();
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~OpenRecordFile() {
        if (file) std::fclose(file);
    }
};

}  // namespace zelk::test
