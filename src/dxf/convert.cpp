// The section driver and the entity dispatch loop.
#include <new>

#include "dxf/dxf_reader.h"
#include "core/program_exit.h"

namespace zelk {

ConversionResult convert_dxf(DxfReader& r, RecordWriter& out) {
    const bool quiet = r.flags.has(DISPLAY_QUIET);
    ConversionResult result;
    try {
        r.tables.layers = LayerTable{};
        r.tables.linetypes = LinetypeTable{};
        r.tables.blocks.entries.clear();
        r.tables.blocks.entries.reserve(BLOCK_SLOTS);
        r.tables.blocks.block_count = 0;
        r.tables.allocated = true;

        // Group code and value in pairs: a section starts at a group 0 SECTION whose next
        // group, a 2, names it. Each line the driver reads itself gets its dot.
        auto next_line = [&] {
            if (!r.next()) return false;
            if (!quiet) std::fputs(".", r.console);
            return true;
        };
        const bool full = r.flags.entities_only == 0;
        bool after_section = false;
        while (next_line()) {
            const bool group_0 = r.is("0"), group_2 = r.is("2");
            if (!next_line()) break;
            if (group_0 && r.is("EOF")) break;
            if (after_section && group_2) {
                bool read = true;
                if (full && r.is("HEADER"))
                    read_header_section(r);
                else if (full && r.is("TABLES"))
                    read_tables_section(r);
                else if (full && r.is("BLOCKS"))
                    read_blocks_section(r);
                else if (r.is("ENTITIES"))
                    read_entities(r, out);
                else
                    read = false;
                if (read) {
                    ++result.sections;
                    if (r.at_end() || r.is("EOF")) break;
                    // The section ended at the value of a group 0: a SECTION there (its
                    // ENDSEC missing) starts the next one.
                    after_section = r.is("SECTION");
                    continue;
                }
            }
            after_section = group_0 && r.is("SECTION");
        }
    } catch (const std::bad_alloc&) {
        // The block and layer tables grow; without memory the run cannot go on.
        std::fputs("\nNot enough memory for the drawing tables!", r.console);
        std::fflush(r.console);
        throw ProgramExit{EXIT_CONVERSION};
    }
    out.write_kind(RecordKind::EndOfFile);
    out.flush();
    result.ended_early = r.at_end();
    if (result.ended_early && result.sections > 0) {
        // Said even with -Q: the drawing shown may be incomplete. A file without any section
        // gets the message below instead.
        std::fputs("\nThe DXF file ends early (no EOF): the drawing may be incomplete.", r.console);
    }
    if (result.sections == 0) {
        std::fputs("\nNot a FULL DXF!\a", r.console);
        std::fputs("\nSee the ZELK Reference Manual for help.", r.console);
        std::fflush(r.console);
        throw ProgramExit{EXIT_NOT_DXF};
    }
    std::fflush(r.console);
    return result;
}

namespace {

// Converts the entity named by the current token; false for a type that is not converted.
bool read_entity_of_type(DxfReader& r, RecordWriter& out) {
    switch (keyword_code(r.token())) {
        case RecordKind::Line: read_line(r, out); return true;
        case RecordKind::Polyline: read_polyline(r, out); return true;
        case RecordKind::Text: read_text(r, out); return true;
        case RecordKind::Circle: read_circle(r, out); return true;
        case RecordKind::Arc: read_arc(r, out); return true;
        case RecordKind::Trace: read_trace(r, out); return true;
        case RecordKind::Solid: read_solid(r, out); return true;
        case RecordKind::Point: read_point(r, out); return true;
        case RecordKind::Insert: read_insert(r, out); return true;
        case RecordKind::LwPolyline: read_lwpolyline(r, out); return true;
        case RecordKind::Ellipse: read_ellipse(r, out); return true;
        case RecordKind::Spline: read_spline(r, out); return true;
        case RecordKind::MText: read_mtext(r, out); return true;
        case RecordKind::Hatch: read_hatch(r, out); return true;
        case RecordKind::Dimension: read_dimension(r, out); return true;
        case RecordKind::Leader: read_leader(r, out); return true;
        case RecordKind::MultiLeader: read_multileader(r, out); return true;
        case RecordKind::Tolerance: read_tolerance(r, out); return true;
        case RecordKind::Attrib: read_attribute(r, out, false); return true;
        case RecordKind::Attdef: read_attribute(r, out, true); return true;
        case RecordKind::Face3d: read_3dface(r, out); return true;
        case RecordKind::Ray: read_infinite_line(r, out, true); return true;
        case RecordKind::XLine: read_infinite_line(r, out, false); return true;
        case RecordKind::MLine: read_mline(r, out); return true;
        case RecordKind::Wipeout: read_image_frame(r, out, true); return true;
        case RecordKind::Image: read_image_frame(r, out, false); return true;
        case RecordKind::AcadTable: read_table(r, out); return true;
        // Everything else, a SHAPE among them (it needs the compiled shape file its style
        // names, which a drawing does not carry), is passed over.
        default: return false;
    }
}

bool read_entity(DxfReader& r, RecordWriter& out) {
    // Its colour, line type and space are taken from its groups as they are read, whatever
    // its reader; a failure on the way (a full disk) leaves the writer with no entity open.
    r.begin_entity(out);
    struct End {
        DxfReader& r;
        RecordWriter& out;
        ~End() { r.end_entity(out); }
    } end{r, out};
    return read_entity_of_type(r, out);
}

}  // namespace

bool ends_entities(std::string_view keyword) {
    return keyword == "ENDSEC" || keyword == "ENDBLK" || keyword == "SECTION" || keyword == "EOF";
}

void read_entities_from_code(DxfReader& r, RecordWriter& out) {
    for (;;) {
        // The current token is a group code. A keyword counts only as the value of a group 0:
        // every other value is passed over, whatever it holds.
        const bool group_0 = r.is("0");
        if (!r.next()) return;
        if (!group_0) {
            if (!r.next()) return;
            continue;
        }
        for (;;) {
            if (ends_entities(r.token())) return;
            if (!read_entity(r, out)) {
                // Not converted: its groups are passed over in pairs up to the next group 0.
                if (!r.next()) return;
                break;
            }
            if (r.at_end()) return;
            // The reader stopped at the group code 0 after its entity, or at the next entity's
            // name when it had to read that to see its own end.
            if (!r.keyword_pending) break;
            r.keyword_pending = false;
        }
    }
}

void read_entities(DxfReader& r, RecordWriter& out) {
    if (!r.next()) return;
    read_entities_from_code(r, out);
}

}  // namespace zelk
