// Start-up and program control: the command line, the order of conversion and viewing, and
// the exit routine with its exit codes. May call every other subsystem. The run's state is the
// plain struct Run, which a test makes fresh.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dxf/conversion.h"
#include "core/exit_codes.h"
#include "core/flags.h"
#include "records/tables.h"

namespace zelk {

extern const char* const BANNER;
// The version the build was made as: the CMake project's.
extern const char* const VERSION;

// Arguments starting with "--" lie outside the classic option table, which would ignore them.
// --help prints `usage` and --version "PROGRAM VERSION" on standard output and give status 0;
// any other "--word" prints `usage` on standard error and gives EXIT_USAGE. Returns nothing
// for an argument that is no "--word".
std::optional<int> answer_long_option(const std::string& arg, const char* program, const char* usage,
                                      std::FILE* out, std::FILE* err);

struct Options {
    bool entities_only = false;  // -E
    bool fast = false;           // -F
    bool quiet = false;          // -Q
    bool batch_view = false;     // -V
    std::optional<float> x_max;  // -X:value
    std::optional<float> y_max;  // -Y:value
    // The last argument that is not an option; empty when none was given.
    std::string file_name;
    // No arguments at all: the file name is asked for.
    bool prompt = false;
};

// Reads the arguments after the program's name, in any order, options in either case. After
// "--" every argument is a name, even one that starts with '-'.
Options parse_command_line(const std::vector<std::string>& args);
// Appends ".dxf" unless the name holds ".dxf" or ".DXF" somewhere.
std::string with_dxf_extension(const std::string& name);
// The base name and the extension (with its dot) of a path.
void split_file_name(const std::string& path, std::string& base_name, std::string& extension);

struct Run {
    Options options;
    DisplayFlags flags;
    DrawingTables tables;
    DrawingInfo info;
    ConversionResult conversion;

    std::string dxf_name;  // after the ".dxf" rule
    // zelk's own rule for its names; zelk-render, whose names a file manager passes on, turns it
    // off so that "plan.Dxf" and "noext" are the files opened.
    bool append_dxf_extension = true;
    std::FILE* dxf = nullptr;
    std::FILE* records = nullptr;  // "out.rdx", open for writing and reading until the end
    // Where "out.rdx" lies, ending in '/'; empty means the current directory.
    std::string records_directory;
    // "out.rdx" is written under this temporary name beside it and renamed into place when the
    // conversion ends, so a failed or interrupted one leaves the previous file as it was.
    // Empty once renamed (or before it is made).
    std::string records_temp_path;
    // Where the block files go, ending in '/'. With private_blocks (the programs' way)
    // convert_step makes a fresh scratch directory for them, which no one else can write in,
    // and the exit routine removes it with its files. Without it the directory given here is
    // used, and the exit routine removes only the block files this run wrote.
    std::string block_directory;
    bool private_blocks = true;
    std::string scratch_directory;  // the one convert_step made; empty when none

    std::FILE* console = stdout;
    std::FILE* input = stdin;  // the prompt reads the file name from here

    // Hooks of the host, set by the platform layer (zelk's main); unset they do nothing.
    // wait_for_two_keys reads two keys without echo.
    std::function<void()> wait_for_two_keys;
    std::function<void(Run&)> open_resources;   // step 11: the resource archive
    std::function<void(Run&)> close_resources;  // closes what open_resources opened
    std::function<void()> restore_video_mode;
    // Step 12 on a machine with a display; when unset, view_step reports there is none.
    std::function<void(Run&)> view;

    bool ended = false;  // the exit routine has run
};

// Steps 1 to 3: the limits' start values, the arguments (or the prompt), the ".dxf" rule
// (unless the run turned it off).
void read_command_line(Run& run, const std::vector<std::string>& args);
// Steps 4 to 11: the banner, opening the files, the conversion, closing the DXF file.
// Failures go through exit_program, which throws ProgramExit.
void convert_step(Run& run);
// Step 12 when no display is attached (Run::view unset): says the display mode cannot be set, ending with
// code 5 through the exit routine.
void view_step(Run& run);

// The exit routine: closes the streams, removes the block files this run wrote, releases the
// tables; for a non-zero code prints "\nPress a key......." and waits for two keys (when
// the run has a key wait), restores the video mode and throws ProgramExit{code}. For code 0
// it restores the video mode and returns.
// Runs its work once; a second call only throws (or returns for 0).
void exit_program(Run& run, int code);
// The same work without the throw, for the catch in main: returns the exit status.
int finish_program(Run& run, int code);

// The window's title: "ZELK - " and the drawing's file name without its directory.
std::string window_title(const Run& run);

// The whole run, steps 1 to 14, catching ProgramExit; returns the exit status. A run ended
// by a signal returns 128 + its number, after the exit routine's clean-up.
int run_program(Run& run, const std::vector<std::string>& args);

// The catch of the programs' main: leaves through the exit routine for ProgramExit, a write
// that failed (2, after naming the file and the reason), no memory and internal errors (6).
// Call from inside a catch block.
int finish_after_exception(Run& run);


}  // namespace zelk
