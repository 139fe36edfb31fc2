// The BLOCKS section: one table entry per block and one block file per named block.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Passes over an anonymous block's content up to its ENDBLK; no group of it counts for the BLOCK.
void skip_block_content(DxfReader& r) {
    while (!r.is("ENDBLK") && !r.is("ENDSEC")) {
        if (!r.next()) return;
    }
}

// A block file is always made new: whatever has its name is removed first (a link planted
// there, in a directory others may write in, is removed, never written through), and the
// exclusive open fails rather than follow a link planted in between.
std::FILE* create_block_file(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::directory)
        std::filesystem::remove(path, ec);
    return std::fopen(path.c_str(), "w+bx");
}

void write_block_file(DxfReader& r, std::size_t index) {
    BlockEntry& e = r.tables.blocks.entries[index];
    const std::string name = block_file_name(field_string(e.name));
    const std::string path = r.block_directory + name;
    std::unique_ptr<std::FILE, FileCloser> file(create_block_file(path));
    if (file) {
        e.file_written = true;  // from here on the exit routine removes it, whatever happens
    } else {
        // Read the block's entities all the same, so the reading stays in step, but keep none.
        std::fprintf(r.console, "\nCan't open %s for writing! The block is not shown.", name.c_str());
    }
    // A failed write throws WriteFailure: a full disk ends the run with one message.
    RecordWriter out(file.get(), name);
    r.in_block = true;
    struct LeaveBlock {
        bool& flag;
        ~LeaveBlock() { flag = false; }
    } leave{r.in_block};
    read_entities(r, out);
    out.write_kind(RecordKind::EndBlock);
    out.flush();
}

}  // namespace

void read_block(DxfReader& r) {
    // The entry is counted from the start, so that a block cut off by the end of the input or
    // by an error still has its file removed at exit.
    r.tables.blocks.entries.emplace_back();
    ++r.tables.blocks.block_count;
    const std::size_t index = r.tables.blocks.entries.size() - 1;
    if (!r.next()) return;
    while (!r.is("ENDBLK") && !r.is("ENDSEC")) {
        const int code = parse_int(r.token());
        if (!r.next()) return;
        BlockEntry& e = r.tables.blocks.entries[index];
        switch (code) {
            case 2: set_field(e.name, r.token()); break;
            case 8: set_field(e.layer, r.token()); break;
            case 70: e.block_flags = parse_int16(r.token()); break;
            case 10: e.base_x = r.tokens.float_value(); break;
            case 20:
                e.base_y = r.tokens.float_value();
                if (e.block_flags & 1) {
                    skip_block_content(r);  // anonymous: a table entry but no file
                    // Past the table's slots nothing needs the entry: it is only counted.
                    if (index >= BLOCK_SLOTS) r.tables.blocks.entries.pop_back();
                } else {
                    write_block_file(r, index);
                }
                continue;  // the current token is now the block's ENDBLK (or ENDSEC, or the end)
            default: break;
        }
        if (!r.next()) return;
    }
}

void read_blocks_section(DxfReader& r) {
    if (!r.next()) return;
    RecordKind k = keyword_code(r.token());
    while (k != RecordKind::EndBlock && k != RecordKind::EndSection) {
        if (k == RecordKind::Block) {
            read_block(r);
            if (r.is("ENDSEC")) return;  // a block left open at the end of the section
        }
        if (!r.next()) return;
        k = keyword_code(r.token());
    }
}

}  // namespace zelk
