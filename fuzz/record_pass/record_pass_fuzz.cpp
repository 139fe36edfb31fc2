// Fuzz target: arbitrary record files drawn by the drawing pass. The input is
//   byte 0-1   split point s (little-endian, taken modulo what is left)
//   byte 2     pass options: bit 0 -E, bit 1 fast, bit 2 grid, bit 3 interactive pass,
//              bit 4 grey background
//   byte 3-18  the view window, four little-endian floats (any bits: huge, infinite, NaN)
//   the rest   the first s bytes are "out.rdx", the others the block file "B.blx" (the
//              block named "B"), which inserts of any record file reach
// Each input is drawn twice, once with fill off and once with it on, into a fresh display.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "devices/display.h"
#include "devices/mouse.h"
#include "core/program_exit.h"
#include "records/records.h"
#include "render/pass.h"
#include "render/render_context.h"
#include "text/text.h"
#include "core/view_state.h"
#include "../fuzz_support.h"

namespace {

using zelk::fuzz::check;

constexpr std::size_t kHeader = 19;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-pass");
    return dir;
}

float read_float(const std::uint8_t* p) {
    const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// A few layers as a drawing's TABLES would give them: shown, dashed, hidden.
void fill_layers(zelk::DrawingTables& tables) {
    using namespace zelk;
    struct Row {
        const char* name;
        std::int16_t colour;
        const char* linetype;
        std::int16_t visible;
    };
    constexpr Row kRows[] = {{"0", 7, "CONTINUOUS", 1}, {"A", 1, "DASHED", 1}, {"OFF", 3, "DOT", 0}};
    for (const Row& r : kRows) {
        LayerEntry& e = tables.layers.entries[std::size_t(tables.layers.layer_count++)];
        set_field(e.name, r.name);
        set_field(e.linetype, r.linetype);
        e.colour = r.colour;
        e.visible = r.visible;
    }
    tables.allocated = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    if (size < kHeader) return 0;
    const std::size_t body = size - kHeader;
    const std::size_t split = std::size_t(data[0] | data[1] << 8) % (body + 1);
    const std::uint8_t options = data[2];
    const ViewWindow window{read_float(data + 3), read_float(data + 7), read_float(data + 11), read_float(data + 15)};
    const std::uint8_t* records = data + kHeader;

    const std::filesystem::path out_rdx = scratch().path() / "out.rdx";
    zelk::fuzz::write_file(out_rdx, records, split);
    zelk::fuzz::write_file(scratch().path() / "B.blx", records + split, body - split);

    DrawingTables tables;
    fill_layers(tables);
    DrawingInfo info;
    info.limits = window;
    info.grid_spacing_x = info.grid_spacing_y = 1.0f;

    std::FILE* file = std::fopen(out_rdx.c_str(), "rb");
    check(file != nullptr, "record_pass", "cannot open out.rdx");
    for (const bool fill : {false, true}) {
        DisplayFlags flags;
        flags.bits = DISPLAY_QUIET;
        if (fill) flags.bits |= DISPLAY_FILL;
        if (options & 2) flags.bits |= DISPLAY_FAST;
        if (options & 4) flags.bits |= DISPLAY_GRID;
        flags.entities_only = (options & 1) ? 1 : 0;

        Display display;
        MouseDriver mouse;
        TextState text;
        ViewState view;
        view.background = (options & 16) ? 7 : 0;
        RenderContext ctx(display, mouse, text, tables, info, flags, view);
        ctx.console = zelk::fuzz::null_console();
        ctx.block_directory = scratch().prefix();
        std::rewind(file);
        try {
            draw_record_file(ctx, file, window, (options & 8) ? INTERACTIVE_VIEW : BATCH_VIEW);
        } catch (const ProgramExit& e) {
            // Only a missing or bad font file ends a pass.
            check(e.code == 7, "record_pass", "a pass ended with an unexpected exit code");
        }
    }
    std::fclose(file);
    return 0;
}
