// The section driver and the entity dispatch loop.
#include <new>

#include "dxf/dxf_reader.h"
#include "dxf/value_groups.h"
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

        while (!r.is("EOF")) {
            if (!r.next()) break;
            if (!quiet) std::fputs(".", r.console);
            const bool full = r.flags.entities_only == 0;
            if (full && r.is("HEADER")) {
                read_header_section(r);
                ++result.sections;
            } else if (full && r.is("TABLES")) {
                read_tables_section(r);
                ++result.sections;
            } else if (full && r.is("BLOCKS")) {
                read_blocks_section(r);
                ++result.sections;
            } else if (r.is("ENTITIES")) {
                read_entities(r, out);
                ++result.sections;
            }
            if (r.at_end()) break;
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

// A SHAPE needs the compiled shape file its style names, which a drawing does not carry: it is
// passed over whole, so none of its values is taken for a keyword.
void skip_entity(DxfReader& r) {
    read_value_groups(r, [](int, std::string_view) {});
}

}  // namespace

void read_entities(DxfReader& r, RecordWriter& out) {
    if (!r.next()) return;
    RecordKind k = keyword_code(r.token());
    while (k != RecordKind::EndSection && k != RecordKind::EndBlock) {
        switch (k) {
            case RecordKind::Line: read_line(r, out); break;
            case RecordKind::Polyline: read_polyline(r, out); break;
            case RecordKind::Text: read_text(r, out); break;
            case RecordKind::Circle: read_circle(r, out); break;
            case RecordKind::Arc: read_arc(r, out); break;
            case RecordKind::Trace: read_trace(r, out); break;
            case RecordKind::Solid: read_solid(r, out); break;
            case RecordKind::Point: read_point(r, out); break;
            case RecordKind::Insert: read_insert(r, out); break;
            case RecordKind::LwPolyline: read_lwpolyline(r, out); break;
            case RecordKind::Ellipse: read_ellipse(r, out); break;
            case RecordKind::Spline: read_spline(r, out); break;
            case RecordKind::MText: read_mtext(r, out); break;
            case RecordKind::Hatch: read_hatch(r, out); break;
            case RecordKind::Dimension: read_dimension(r, out); break;
            case RecordKind::Leader: read_leader(r, out); break;
            case RecordKind::MultiLeader: read_multileader(r, out); break;
            case RecordKind::Tolerance: read_tolerance(r, out); break;
            case RecordKind::Attrib: read_attribute(r, out, false); break;
            case RecordKind::Attdef: read_attribute(r, out, true); break;
            case RecordKind::Face3d: read_3dface(r, out); break;
            case RecordKind::Ray: read_infinite_line(r, out, true); break;
            case RecordKind::XLine: read_infinite_line(r, out, false); break;
            case RecordKind::MLine: read_mline(r, out); break;
            case RecordKind::Wipeout:
            case RecordKind::Image: read_image_frame(r, out); break;
            case RecordKind::AcadTable: read_table(r, out); break;
            case RecordKind::Shape: skip_entity(r); break;
            default: break;  // everything else is passed over token by token
        }
        if (!r.next()) return;
        k = keyword_code(r.token());
    }
}

}  // namespace zelk
