// Helpers of the DXF reader tests: DXF text from group lines, a conversion in memory with a
// fresh state, and the records of a converted file split up again.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "dxf/conversion.h"
#include "core/program_exit.h"
#include "records/record_io.h"
#include "support/temp_dir.h"

namespace zelk::test {

using Bytes = std::vector<std::uint8_t>;

// Lines joined with "\n"; a DXF file is one group code or value per line.
inline std::string dxf_lines(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (std::string_view l : lines) {
        s += l;
        s += '\n';
    }
    return s;
}

inline std::string entities_section(const std::string& body) {
    return dxf_lines({"0", "SECTION", "2", "ENTITIES"}) + body + dxf_lines({"0", "ENDSEC", "0", "EOF"});
}

// The drawings (".dxf" or ".DXF") of a folder, by name.
inline std::vector<std::filesystem::path> dxf_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".dxf" || ext == ".DXF") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline Bytes read_all(std::FILE* f) {
    Bytes b;
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

struct Converted {
    Bytes records;  // "out.rdx"
    std::string console;
    DrawingTables tables;
    DrawingInfo info;
    DisplayFlags flags;
    ConversionResult result;
    int exit_code = -1;  // the code of a ProgramExit, -1 when none was thrown
};

// Converts text with a fresh state; block files go to dir.
inline Converted convert_text(std::string_view text, const TempDir& dir, DisplayFlags flags = {}) {
    Converted c;
    c.flags = flags;
    std::FILE* out = std::tmpfile();
    std::FILE* console = std::tmpfile();
    DxfInput input(text);
    DxfReader reader(input, c.tables, c.info, c.flags);
    reader.console = console;
    reader.block_directory = dir.dir();
    {
        RecordWriter writer(out);
        try {
            c.result = convert_dxf(reader, writer);
        } catch (const ProgramExit& e) {
            c.exit_code = e.code;
        }
    }
    c.records = read_all(out);
    const Bytes con = read_all(console);
    c.console.assign(con.begin(), con.end());
    std::fclose(out);
    std::fclose(console);
    return c;
}

struct Record {
    int kind = 0;
    Bytes body;
    std::vector<VertexRecord> vertices;  // after a polyline
};

// Splits a record file; stops at its end byte (10 or 12), which is the last record returned
// with an empty body. complete is false when the bytes end inside a record.
inline std::vector<Record> split_records(const Bytes& b, bool* complete = nullptr) {
    std::vector<Record> out;
    std::size_t i = 0;
    if (complete) *complete = false;
    while (i < b.size()) {
        Record r;
        r.kind = b[i++];
        const std::size_t n = record_body_size(r.kind);
        if (i + n > b.size()) return out;
        r.body.assign(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + n));
        i += n;
        if (r.kind == int(RecordKind::Fill)) {
            // The body holds the header and its payload.
            const std::size_t m = fill_payload_size(decode_fill_header(r.body.data()));
            if (i + m > b.size()) return out;
            r.body.insert(r.body.end(), b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + m));
            i += m;
        }
        if (r.kind == 2) {
            const PolylineRecord p = decode_polyline(r.body.data());
            for (int k = 0; k < p.vertex_count; ++k) {
                if (i + kVertexRecordSize > b.size()) return out;
                r.vertices.push_back(decode_vertex(b.data() + i));
                i += kVertexRecordSize;
            }
        }
        out.push_back(r);
        if (r.kind == 10 || r.kind == 12) {
            if (complete) *complete = i == b.size();
            return out;
        }
    }
    return out;
}

inline std::vector<int> kinds(const std::vector<Record>& records) {
    std::vector<int> k;
    for (const Record& r : records) k.push_back(r.kind);
    return k;
}

}  // namespace zelk::test
