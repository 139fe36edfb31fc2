#include "app/app.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

#include "app/process.h"
#include "dxf/numbers.h"
#include "core/interrupt.h"
#include "core/program_exit.h"
#include "records/record_io.h"

namespace zelk {

#ifndef ZELK_VERSION
#error "ZELK_VERSION comes from the version of the CMake project"
#endif

const char* const BANNER = "ZELK " ZELK_VERSION "  Viewer for DXF drawings of releases 10 and 11";
const char* const VERSION = ZELK_VERSION;

std::optional<int> answer_long_option(const std::string& arg, const char* program, const char* usage,
                                      std::FILE* out, std::FILE* err) {
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') return std::nullopt;
    if (arg == "--help") {
        std::fputs(usage, out);
        return EXIT_OK;
    }
    if (arg == "--version") {
        std::fprintf(out, "%s %s\n", program, VERSION);
        return EXIT_OK;
    }
    std::fprintf(err, "%s: unknown option \"%s\"\n", program, arg.c_str());
    std::fputs(usage, err);
    return EXIT_USAGE;
}

Options parse_command_line(const std::vector<std::string>& args) {
    Options o;
    o.prompt = args.empty();
    bool names_only = false;
    for (const std::string& a : args) {
        if (names_only || a.empty() || a[0] != '-') {
            o.file_name = a;
            continue;
        }
        if (a == "--") {  // the usual end of options: a drawing may be named "-plan"
            names_only = true;
            continue;
        }
        const char letter = a.size() > 1 ? a[1] : '\0';
        const std::size_t colon = a.find(':');
        switch (letter) {
            case 'e': case 'E': o.entities_only = true; break;
            case 'f': case 'F': o.fast = true; break;
            case 'q': case 'Q': o.quiet = true; break;
            case 'v': case 'V': o.batch_view = true; break;
            case 'x': case 'X':
            case 'y': case 'Y':
                // Without ':' there is no value, and the limit keeps what it had.
                if (colon != std::string::npos) {
                    const float v = parse_float(std::string_view(a).substr(colon + 1));
                    (letter == 'x' || letter == 'X' ? o.x_max : o.y_max) = v;
                }
                break;
            default: break;  // any other letter is ignored
        }
    }
    return o;
}

std::string with_dxf_extension(const std::string& name) {
    if (name.find(".dxf") != std::string::npos || name.find(".DXF") != std::string::npos) return name;
    return name + ".dxf";
}

void split_file_name(const std::string& path, std::string& base_name, std::string& extension) {
    const std::size_t slash = path.find_last_of("/\\:");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) {
        base_name = file;
        extension.clear();
    } else {
        base_name = file.substr(0, dot);
        extension = file.substr(dot);
    }
}

namespace {

// One line from the prompt's input, without its line end. No path is longer than 4096
// characters, so a longer line keeps its first 4096 and the rest is passed over: endless
// input cannot fill the memory.
constexpr std::size_t kMaxTypedName = 4096;

std::string read_line(std::FILE* in) {
    std::string line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        if (line.size() < kMaxTypedName) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void say(Run& run, const char* text) { std::fputs(text, run.console); }

}  // namespace

void read_command_line(Run& run, const std::vector<std::string>& args) {
    run.info.limits = ViewWindow{0, 0, 100, 100};
    run.options = parse_command_line(args);
    if (run.options.prompt) {
        say(run, "Enter DXF file: ");
        std::fflush(run.console);
        run.options.file_name = read_line(run.input);
        leave_if_interrupted();  // a signal while the name was being typed
    }
    if (run.options.entities_only) run.flags.entities_only = 1;
    if (run.options.fast) run.flags.bits |= DISPLAY_FAST;
    if (run.options.quiet) run.flags.bits |= DISPLAY_QUIET;
    if (run.options.x_max) run.info.limits.x_max = *run.options.x_max;
    if (run.options.y_max) run.info.limits.y_max = *run.options.y_max;
    run.dxf_name = run.append_dxf_extension ? with_dxf_extension(run.options.file_name) : run.options.file_name;
}

namespace {

// The one line that names a write that failed and why.
void say_write_failure(Run& run, const std::string& file, int error) {
    std::fprintf(run.console, "\nError writing %s: %s!", file.c_str(), std::strerror(error));
}

// That line, then the exit routine with code 2.
[[noreturn]] void report_write_failure(Run& run, const std::string& file, int error) {
    say_write_failure(run, file, error);
    exit_program(run, EXIT_CANNOT_WRITE);
    throw ProgramExit{EXIT_CANNOT_WRITE};  // not reached: a non-zero code always throws
}

// The directory a relative one stands for, as the user can find it again.
std::string directory_shown(const std::string& directory) {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return directory.empty() ? "the current directory" : directory;
    std::string shown = (cwd / directory).lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    return shown;
}

// "out.rdx" is whole: the temporary file takes its name. A link or file of that name is
// replaced, never written through.
void put_records_in_place(Run& run) {
    if (run.records_temp_path.empty()) return;
    const std::string final_path = run.records_directory + "out.rdx";
    if (std::rename(run.records_temp_path.c_str(), final_path.c_str()) != 0)
        report_write_failure(run, "out.rdx", errno);
    run.records_temp_path.clear();
}

}  // namespace

void convert_step(Run& run) {
    const bool quiet = run.flags.has(DISPLAY_QUIET);
    if (!quiet) std::fprintf(run.console, "\n%s\n", BANNER);

    // Binary reading: the token reader applies the text-stream rules (CR LF, 0x1A) itself.
    // Only a regular file is a drawing: a directory, a FIFO or a device is refused at once.
    run.dxf = open_drawing(run.dxf_name);
    if (run.dxf == nullptr) {
        std::fprintf(run.console, "\nCan't open \"%s\" for reading!", run.dxf_name.c_str());
        exit_program(run, EXIT_CANNOT_READ);
    }
    // A directory named "out.rdx" could never be replaced: refused before the conversion.
    std::error_code ec;
    const std::string records_path = run.records_directory + "out.rdx";
    int records_error = EISDIR;
    if (!std::filesystem::is_symlink(records_path, ec) && std::filesystem::is_directory(records_path, ec)) {
        run.records = nullptr;
    } else {
        run.records = create_records_file(run.records_directory, run.records_temp_path);
        records_error = errno;
    }
    if (run.records == nullptr) {
        std::fprintf(run.console, "\nCan't open %s for writing! %s: %s", "out.rdx",
                     directory_shown(run.records_directory).c_str(), std::strerror(records_error));
        exit_program(run, EXIT_CANNOT_WRITE);
    }
    if (run.private_blocks) {
        run.scratch_directory = make_scratch_directory();
        if (run.scratch_directory.empty()) {
            std::fprintf(run.console, "\nCan't make a directory for the block files: %s!", std::strerror(errno));
            exit_program(run, EXIT_CANNOT_WRITE);
        }
        run.block_directory = run.scratch_directory;
    }
    split_file_name(run.dxf_name, run.info.file_base_name, run.info.file_extension);
    if (!quiet) say(run, "\nExtracting information....");

    // The drawing is read ahead, and "out.rdx" written, by threads of their own while this one
    // converts: the conversion of a large drawing spent a third of its time in those calls. A
    // drawing that one read takes whole is read in line: a thread costs more than it saves.
    struct stat drawing {};
    const bool measured = fstat(fileno(run.dxf), &drawing) == 0;
    const bool large = measured && drawing.st_size > static_cast<off_t>(DxfInput::READ_AHEAD_SIZE);
    // The passes' block budget grows with the drawing the user has, not with what it makes.
    run.info.drawing_size = measured && drawing.st_size > 0 ? static_cast<std::uint64_t>(drawing.st_size) : 0;
    DxfInput input(run.dxf, /*read_ahead=*/large);
    DxfReader reader(input, run.tables, run.info, run.flags);
    reader.console = run.console;
    reader.block_directory = run.block_directory;
    auto report_read_error = [&] {
        if (input.read_error()) std::fprintf(run.console, "\nError reading \"%s\"!", run.dxf_name.c_str());
    };
    try {
        // Only a rename over an existing "out.rdx" writes the new one out (a run of zelk-render
        // in its own directory has none): then that writing is better started early.
        const bool replacing = std::filesystem::symlink_status(records_path, ec).type() !=
                               std::filesystem::file_type::not_found;
        RecordWriter out(run.records, "out.rdx", RecordWriting::Background,
                         replacing ? early_write_out(run.records) : nullptr);
        run.conversion = convert_dxf(reader, out);
    } catch (const ProgramExit& e) {
        input.stop_reading();  // the exit routine closes the drawing
        if (is_signal_status(e.code)) throw;  // nothing more is said
        report_read_error();  // the reason the drawing looked empty or cut off
        // A drawing without sections still leaves a whole "out.rdx" of its end byte.
        if (e.code == EXIT_NOT_DXF) put_records_in_place(run);
        throw;
    } catch (const WriteFailure& f) {
        input.stop_reading();
        report_write_failure(run, f.file, f.error);
    }
    input.stop_reading();
    report_read_error();
    put_records_in_place(run);
    std::fflush(run.console);

    std::fclose(run.dxf);
    run.dxf = nullptr;
    if (run.open_resources) run.open_resources(run);
}

void view_step(Run& run) {
    // The display comes with the platform layer; until it is wired in, this build has none.
    say(run, "ZELK requires a 640x480x16 color VGA display.");
    exit_program(run, EXIT_NO_DISPLAY);
}

int finish_program(Run& run, int code) {
    if (run.ended) return code;
    run.ended = true;
    if (run.records) std::fclose(run.records);
    if (run.dxf) std::fclose(run.dxf);
    run.records = run.dxf = nullptr;
    // An "out.rdx" that was not finished never takes the place of the previous one.
    if (!run.records_temp_path.empty()) std::remove(run.records_temp_path.c_str());
    run.records_temp_path.clear();
    if (run.close_resources) run.close_resources(run);
    if (!run.scratch_directory.empty()) {
        remove_scratch_directory(run.scratch_directory);  // the block files go with it
        run.scratch_directory.clear();
    } else {
        for (const BlockEntry& e : run.tables.blocks.entries) {
            if (!e.file_written) continue;
            const std::string path = run.block_directory + block_file_name(field_string(e.name));
            std::remove(path.c_str());  // a failure to remove is ignored
        }
    }
    release_tables(run.tables);
    // A program that waits for no key (zelk-render) does not ask for one, and a run ended by a
    // signal does not wait for keys: nobody may be there to press them.
    if (code != 0 && run.wait_for_two_keys && !is_signal_status(code)) {
        say(run, "\nPress a key.......\n");
        std::fflush(run.console);
        try {
            run.wait_for_two_keys();
        } catch (const ProgramExit&) {
            // A signal or a closed window during the wait only ends the wait.
        }
    }
    if (run.restore_video_mode) run.restore_video_mode();
    std::fflush(run.console);
    return code;
}

void exit_program(Run& run, int code) {
    finish_program(run, code);
    if (code != 0) throw ProgramExit{code};
}

int finish_after_exception(Run& run) {
    try {
        throw;
    } catch (const ProgramExit& e) {
        return finish_program(run, e.code);
    } catch (const WriteFailure& f) {
        say_write_failure(run, f.file, f.error);
        return finish_program(run, EXIT_CANNOT_WRITE);
    } catch (const std::bad_alloc&) {
        say(run, "\nNot enough memory!");
        return finish_program(run, EXIT_CONVERSION);
    } catch (const std::exception& e) {
        std::fprintf(run.console, "\nInternal error: %s", e.what());
        return finish_program(run, EXIT_CONVERSION);
    }
}

std::string window_title(const Run& run) {
    return "ZELK - " + run.info.file_base_name + run.info.file_extension;
}

int run_program(Run& run, const std::vector<std::string>& args) {
    int status = EXIT_OK;
    try {
        read_command_line(run, args);
        convert_step(run);
        if (run.view)
            run.view(run);
        else
            view_step(run);
        exit_program(run, EXIT_OK);
        if (!run.flags.has(DISPLAY_QUIET)) std::fprintf(run.console, "\n%s\n", BANNER);
        std::fflush(run.console);
    } catch (...) {
        status = finish_after_exception(run);
    }
    // A signal that came while the run was ending (during the key wait, say) still counts.
    if (pending_signal != 0 && !is_signal_status(status)) {
        finish_program(run, EXIT_OK);
        status = SIGNAL_STATUS_BASE + static_cast<int>(pending_signal);
    }
    return status;
}

}  // namespace zelk
