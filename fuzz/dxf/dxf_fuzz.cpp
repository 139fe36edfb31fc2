// Fuzz target for the DXF reader: any bytes must convert without a crash, a hang or a read out
// of bounds, and "out.rdx" must end with its end byte whenever the conversion returns.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dxf/dxf_reader.h"
#include "records/program_exit.h"
#include "records/record_io.h"

namespace {

const std::string& block_directory() {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "zelk-fuzz-XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) std::abort();
        return t + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::DrawingTables tables;
    zelk::DrawingInfo info;
    zelk::DisplayFlags flags;
    flags.bits = zelk::DISPLAY_QUIET;
    if (size > 0 && (data[0] & 1)) flags.entities_only = 1;
    std::FILE* out = std::tmpfile();
    std::FILE* console = std::fopen("/dev/null", "w");
    if (out == nullptr || console == nullptr) std::abort();
    zelk::DxfInput input(std::string_view(reinterpret_cast<const char*>(data), size));
    zelk::DxfReader reader(input, tables, info, flags);
    reader.console = console;
    reader.block_directory = block_directory();
    bool returned = false;
    {
        zelk::RecordWriter writer(out);
        try {
            zelk::convert_dxf(reader, writer);
            returned = true;
        } catch (const zelk::ProgramExit& e) {
            if (e.code != 4 && e.code != 6) std::abort();
        }
    }
    if (returned) {
        std::fseek(out, -1, SEEK_END);
        if (std::fgetc(out) != 10) std::abort();
    }
    std::fclose(out);
    std::fclose(console);
    for (const auto& e : std::filesystem::directory_iterator(block_directory())) std::filesystem::remove(e.path());
    return 0;
}
