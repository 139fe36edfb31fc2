// Converts a DXF file with the real converter into an open "out.rdx" and block files in a
// directory, for tests that draw whole drawings.
#pragma once
#include <cstdio>
#include <string>

#include "dxf/conversion.h"
#include "core/program_exit.h"
#include "records/record_io.h"
#include "recording_canvas.h"

namespace zelk::test {

// Returns the open record file, rewound, or null when the converter refused the drawing
// (its ProgramExit code in `exit_code`).
inline std::FILE* convert_file(const std::string& dxf_path, const std::string& directory,
                               RenderFixture& f, int& exit_code) {
    exit_code = 0;
    std::FILE* dxf = std::fopen(dxf_path.c_str(), "rb");
    if (!dxf) {
        exit_code = 1;
        return nullptr;
    }
    std::FILE* rdx = std::fopen((directory + "out.rdx").c_str(), "w+b");
    std::FILE* console = std::tmpfile();
    try {
        DxfInput input(dxf);
        DxfReader reader(input, f.tables, f.info, f.flags);
        reader.console = console;
        reader.block_directory = directory;
        RecordWriter out(rdx);
        convert_dxf(reader, out);
        out.flush();
    } catch (const ProgramExit& e) {
        exit_code = e.code;
    }
    std::fclose(console);
    std::fclose(dxf);
    if (exit_code != 0) {
        std::fclose(rdx);
        return nullptr;
    }
    f.ctx.block_directory = directory;
    std::rewind(rdx);
    return rdx;
}

}  // namespace zelk::test
