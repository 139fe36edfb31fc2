// The BLOCKS section: one table entry and one block file per block.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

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

// The block's file, filled with its entities up to its ENDBLK: entered with the group code 0
// after the BLOCK's own groups in the current token.
void write_block_file(DxfReader& r, std::size_t index) {
    BlockEntry& e = r.tables.blocks.entries[index];
    const std::string name = block_file_name(field_string(e.name));
    const std::string path = r.block_directory + name;
    std::unique_ptr<std::FILE, FileCloser> file(create_block_file(path));
    const int open_error = errno;
    if (file) {
        e.file_written = true;  // from here on the exit routine removes it, whatever happens
    } else {
        // Read the block's entities all the same, so the reading stays in step, but keep none.
        std::fprintf(r.console, "\nCan't open %s for writing! %s. The block is not shown.", name.c_str(),
                     std::strerror(open_error));
    }
    // A failed write throws WriteFailure: a full disk ends the run with one message.
    RecordWriter out(file.get(), name);
    r.in_block = true;
    struct LeaveBlock {
        bool& flag;
        ~LeaveBlock() { flag = false; }
    } leave{r.in_block};
    read_entities_from_code(r, out);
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
    // The BLOCK's own groups, up to the group 0 of its first entity (or of its ENDBLK). Every
    // block gets its file, anonymous ones (flag 1: hatches, dimensions, tables) as well: their
    // inserts draw them.
    if (!r.next()) return;
    bool named = false;
    while (!r.is("0")) {
        const int code = parse_int(r.token());
        if (!r.next()) return;
        BlockEntry& e = r.tables.blocks.entries[index];
        switch (code) {
            case 2:
                if (!named) set_field(e.name, block_record_name(r.value()));
                named = true;
                break;
            case 8: set_field(e.layer, r.value()); break;
            case 70: e.block_flags = parse_int16(r.token()); break;
            case 10: e.base_x = r.tokens.float_value(); break;
            case 20: e.base_y = r.tokens.float_value(); break;
            default: break;
        }
        if (!r.next()) return;
    }
    write_block_file(r, index);
}

void read_blocks_section(DxfReader& r) {
    // Group code and value in pairs: a block starts at a group 0 BLOCK.
    if (!r.next()) return;
    for (;;) {
        const bool group_0 = r.is("0");
        if (!r.next()) return;
        if (group_0) {
            if (r.is("ENDSEC") || r.is("SECTION") || r.is("EOF")) return;
            if (r.is("BLOCK")) {
                read_block(r);
                // A block left open at the end of the section or of the drawing.
                if (r.is("ENDSEC") || r.is("SECTION") || r.is("EOF")) return;
            }
        }
        if (!r.next()) return;
    }
}

}  // namespace zelk
