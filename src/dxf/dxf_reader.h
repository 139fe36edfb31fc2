// The DXF reader: converts an ASCII DXF file in one pass into the drawing record files and
// the drawing tables. Calls records/ only. Its state is one plain struct that a test makes
// fresh: the token reader, the tables it fills, the display flags it sets, the console it
// prints on and the directory the block files go to.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "dxf/token_reader.h"
#include "records/flags.h"
#include "records/record_io.h"
#include "records/tables.h"

namespace zelk {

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

    // Shorthands for the readers.
    bool next() { return tokens.read_token(); }
    bool is(std::string_view word) const { return tokens.is(word); }
    bool at_end() const { return tokens.at_end(); }
    std::string_view token() const { return tokens.token(); }
};

struct ConversionResult {
    int sections = 0;
    // The input ended before the token "EOF" (cut off or malformed).
    bool ended_early = false;
};

// Exit codes of the converter's own immediate ends.
constexpr int EXIT_NOT_FULL_DXF = 4;
constexpr int EXIT_CONVERTER_FAILURE = 6;

// The section driver. Ends "out.rdx" with its end byte. When no section was converted, it
// prints the two messages and throws ProgramExit{4}; when the tables cannot be had, or a LINE
// holds a group 3, it throws ProgramExit{6} after its message.
ConversionResult convert_dxf(DxfReader& reader, RecordWriter& out);

// Entity dispatch for the ENTITIES section and the body of a block: returns with "ENDSEC" or
// "ENDBLK" in the current token, or at the end of the input.
void read_entities(DxfReader& reader, RecordWriter& out);

void read_header_section(DxfReader& reader);
void read_point_variable(DxfReader& reader, float& x, float& y);
void read_tables_section(DxfReader& reader);
void read_ltype_entry(DxfReader& reader);
void read_layer_entry(DxfReader& reader);
void read_blocks_section(DxfReader& reader);
void read_block(DxfReader& reader);

void read_line(DxfReader& reader, RecordWriter& out);
void read_circle(DxfReader& reader, RecordWriter& out);
void read_arc(DxfReader& reader, RecordWriter& out);
void read_point(DxfReader& reader, RecordWriter& out);
void read_trace(DxfReader& reader, RecordWriter& out);
void read_solid(DxfReader& reader, RecordWriter& out);
void read_insert(DxfReader& reader, RecordWriter& out);
void read_polyline(DxfReader& reader, RecordWriter& out);
void read_text(DxfReader& reader, RecordWriter& out);

// Pure helpers of the readers.
struct CalendarDate {
    int month = 0, day = 0, year = 0;
};
CalendarDate julian_to_date(std::int32_t day_number);
std::string format_date_time(double value);
std::string format_elapsed(double value);
std::int16_t dxf_colour_to_palette(int colour);
// The polyline vertex mask chosen by the polyline flags without the closed bit; `current`
// when the flags select none.
std::int16_t vertex_mask_for(std::int16_t flags, std::int16_t current);
void substitute_control_codes(std::string& text);

}  // namespace zelk
