// The DXF conversion, as the rest of the program uses it: the reader's state (one plain
// struct a test makes fresh: the token reader, the tables it fills, the display flags it
// sets, the console it prints on and the directory the block files go to) and the section
// driver that converts an ASCII DXF file in one pass into the record files and the drawing
// tables. The readers themselves are dxf/'s own (dxf_reader.h). Calls records/ only.
#pragma once
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/token_reader.h"
#include "core/exit_codes.h"
#include "core/flags.h"
#include "records/plane_map.h"
#include "records/record_io.h"
#include "records/tables.h"

namespace zelk {

// The header's dimension and leader settings, for the annotations drawn from their own
// points: arrow size, text height, extension line offset and overshoot, the gap around a
// dimension text, decimal places, and the overall scale they are all multiplied by.
struct AnnotationSettings {
    double arrow_size = 0.18, text_height = 0.18, extension_offset = 0.0625, extension_beyond = 0.18;
    double text_gap = 0.09, scale = 1.0;
    int decimals = 4;
    // The overall scale as drawings mean it: 0 (scaled to the layout) and nonsense count as 1.
    double overall() const { return scale > 0 && scale < 1e12 ? scale : 1.0; }
};

struct DxfReader {
    DxfReader(DxfInput& input, DrawingTables& tables, DrawingInfo& info, DisplayFlags& flags)
        : tokens(input), tables(tables), info(info), flags(flags) {}

    TokenReader tokens;
    DrawingTables& tables;
    DrawingInfo& info;
    DisplayFlags& flags;
    std::FILE* console = stdout;
    // Prefix of every block file path; empty means the current directory.
    std::string block_directory;
    // Set by an entity reader that returns at the value of the group 0 after its entity (the
    // next entity's name) rather than at that group code, as a POLYLINE without SEQEND does.
    bool keyword_pending = false;
    // Set while a block's entities are read: an ATTDEF there is the template of the
    // attributes its inserts bring, not something to draw.
    bool in_block = false;
    AnnotationSettings annotation;
    // The DIMSTYLE entries by name, each the header's settings with the entry's own on top;
    // a dimension drawn from its points takes the one its group 3 names.
    static constexpr std::size_t DIMENSION_STYLE_LIMIT = 256;
    std::vector<std::pair<std::string, AnnotationSettings>> dimension_styles;

    // The groups every entity may hold, whatever its type: its colour (62), line type (6),
    // layer (8) and space (67), the first of each (a POLYLINE's own before its vertices').
    // The entity readers hand every group code they read to entity_group (read_value_groups
    // does it for the readers built on it); the record writer puts the entity's style before
    // its records and drops a paper-space entity's records.
    EntityInProgress entity;
    struct EntityGroups {
        bool colour = false, linetype = false, layer = false, space = false;  // already taken
    } groups;
    // Some block holds an entity of colour or line type BYBLOCK: from then on an INSERT's
    // style names its layer.
    bool byblock_seen = false;
    // A block holds an entity on layer "0", drawn on the layer of each insert placing it.
    bool layer0_seen = false;
    // Some layer of the table is frozen: an entity's layer is then looked up for it.
    bool frozen_layer_seen = false;

    // Shorthands for the readers.
    bool next() { return tokens.read_token(); }
    bool is(std::string_view word) const { return tokens.is(word); }
    bool at_end() const { return tokens.at_end(); }
    std::string_view token() const { return tokens.token(); }
    std::string_view value() const { return tokens.value(); }

    // Starts and ends the entity whose groups next() looks at; its records go to `out`.
    void begin_entity(RecordWriter& out);
    void end_entity(RecordWriter& out);

    // The group code `code` of the entity being read, its value in the current token.
    void entity_group(int code) {
        if (code == 8 || code == 62 || code == 6 || code == 67) take_style_value(code);
    }

private:
    void take_style_value(int code);
};

struct ConversionResult {
    int sections = 0;
    // The input ended before the token "EOF" (cut off or malformed).
    bool ended_early = false;
};

// The section driver. Ends "out.rdx" with its end byte. When no section was converted, it
// prints the two messages and throws ProgramExit{4}; when the tables cannot be had, or a LINE
// holds a group 3, it throws ProgramExit{6} after its message.
ConversionResult convert_dxf(DxfReader& reader, RecordWriter& out);

}  // namespace zelk
