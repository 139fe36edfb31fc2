// The command line, the exit routine, and the built program run as a user runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/process.h"
#include "program_fixtures.h"
#include "core/program_exit.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// A drawing with a block and two entities.
const std::string kPlan = lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "DOOR_LEFT_WING", "70",
                                 "0", "10", "0", "20", "0", "0", "LINE", "8", "0", "11", "1", "0", "ENDBLK", "0",
                                 "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "11", "5", "0",
                                 "INSERT", "2", "DOOR_LEFT_WING", "10", "1", "0", "ENDSEC", "0", "EOF"});

// The rows go straight to parse_command_line, so no file is opened and no prompt is shown. They
// pin what a spelling turns into: letters in either case, options before or after the name, and a
// value that starts after the colon.
TEST(CommandLine, OptionsInAnyOrderAndEitherCase) {
    struct Case {
        std::vector<std::string> args;
        bool e, f, q, v;
        // An unset value and 0 are different results: "-X250" has no colon and leaves x unset,
        // while "-X:" and "-Y:none" have one with no number after it and give 0.0.
        std::optional<float> x, y;
        std::string file;
        bool prompt;
    };
    // The number is read as far as it goes: " 1e2abc" skips the blank, gives 100 and drops the
    // letters. What stands between the option letter and the colon is passed over, so "-Xmax:7"
    // gives 7. A later name replaces an earlier one even when it is empty, and the prompt is asked
    // for with no arguments at all, not merely with no name.
    const Case cases[] = {
        {{}, false, false, false, false, {}, {}, "", true},
        {{"plan"}, false, false, false, false, {}, {}, "plan", false},
        {{"-e", "-F", "plan", "-q", "-V"}, true, true, true, true, {}, {}, "plan", false},
        {{"-x:250", "-Y:297.5"}, false, false, false, false, 250.0f, 297.5f, "", false},
        {{"-X:250"}, false, false, false, false, 250.0f, {}, "", false},
        {{"-X: 1e2abc", "-y:-3"}, false, false, false, false, 100.0f, -3.0f, "", false},
        {{"-X:", "-Y:none"}, false, false, false, false, 0.0f, 0.0f, "", false},
        {{"-X250"}, false, false, false, false, {}, {}, "", false},  // no ':': no value
        {{"-Xmax:7"}, false, false, false, false, 7.0f, {}, "", false},
        {{"-Z", "-", "--quiet"}, false, false, false, false, {}, {}, "", false},
        {{"first.dxf", "second.dxf"}, false, false, false, false, {}, {}, "second.dxf", false},
        {{"plan", ""}, false, false, false, false, {}, {}, "", false},
        // "--" ends the options: what follows is a name, whatever it looks like.
        {{"-q", "--", "-x:5"}, false, false, true, false, {}, {}, "-x:5", false},
        {{"--", "-plan.dxf", "--"}, false, false, false, false, {}, {}, "--", false},
        {{"--", "--help"}, false, false, false, false, {}, {}, "--help", false},
        {{"--"}, false, false, false, false, {}, {}, "", false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep empty arguments visible in a failure: {"plan", ""} is traced as
        // [plan][].
        for (const std::string& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const Options o = parse_command_line(c.args);
        EXPECT_EQ(o.entities_only, c.e);
        EXPECT_EQ(o.fast, c.f);
        EXPECT_EQ(o.quiet, c.q);
        EXPECT_EQ(o.batch_view, c.v);
        EXPECT_EQ(o.x_max, c.x);
        EXPECT_EQ(o.y_max, c.y);
        EXPECT_EQ(o.file_name, c.file);
        EXPECT_EQ(o.prompt, c.prompt);
    }
}

// The two functions are tested as a chain: the name is completed first and the completed name is
// split, so the expected extension is that of the file to be opened, not of the name typed.
TEST(CommandLine, DxfExtensionAndNameParts) {
    struct Case {
        std::string_view name, opened, base, extension;
    };
    // Just the spellings ".dxf" and ".DXF" count as present, so "plan.Dxf" becomes "plan.Dxf.dxf",
    // with base "plan.Dxf". Another suffix stays part of the base: "house.v2" gives
    // "house.v2.dxf". Both '/' and '\' end the directory part, which is left out of the base.
    const Case cases[] = {
        {"plan", "plan.dxf", "plan", ".dxf"},
        {"plan.dxf", "plan.dxf", "plan", ".dxf"},
        {"plan.DXF", "plan.DXF", "plan", ".DXF"},
        {"plan.Dxf", "plan.Dxf.dxf", "plan.Dxf", ".dxf"},
        {"", ".dxf", "", ".dxf"},
        {"dir.dxf/plan", "dir.dxf/plan", "plan", ""},
        {"../drawings/house.v2", "../drawings/house.v2.dxf", "house.v2", ".dxf"},
        {"C:\\CAD\\PLAN.DXF", "C:\\CAD\\PLAN.DXF", "PLAN", ".DXF"},
    };
    for (const Case& c : cases) {
        const std::string opened = with_dxf_extension(std::string(c.name));
        EXPECT_EQ(opened, c.opened) << c.name;
        std::string base, ext;
        split_file_name(opened, base, ext);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(ext, c.extension) << c.name;
    }
}

TEST(CommandLine, WindowTitleNamesTheDrawing) {
    struct Case {
        std::vector<std::string> args;
        std::string title;
    };
    const Case cases[] = {
        {{"plan"}, "ZELK - plan.dxf"},
        {{"-q", "../drawings/House.DXF"}, "ZELK - House.DXF"},
        {{"/home/me/my plans/plan.v2"}, "ZELK - plan.v2.dxf"},
    };
    for (const Case& c : cases) {
        zelk::Run run;
        read_command_line(run, c.args);
        // The split has to come between the two calls. It takes the name that read_command_line
        // has completed, so "plan" is "plan.dxf" by now, and puts "plan" and ".dxf" into run.info
        // before the title is asked for.
        split_file_name(run.dxf_name, run.info.file_base_name, run.info.file_extension);
        EXPECT_EQ(window_title(run), c.title);
    }
}

// Owns a temporary stream that serves as a console or as an input. tmpfile opens it in binary for
// reading and writing, so "\r\n" reaches the reader unchanged, and the file vanishes when it is
// closed.
struct Captured {
    std::FILE* file = std::tmpfile();
    ~Captured() { std::fclose(file); }
    // Gives everything written since the stream was made, not just what is new since the last
    // call. Reading runs to the end of the file, which leaves the position there and lets a later
    // write follow on, so a test may read the text, write more and read again.
    std::string text() const {
        std::fflush(file);
        std::rewind(file);
        std::string s;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) s.push_back(static_cast<char>(c));
        return s;
    }
};

TEST(CommandLine, PromptReadsOneLine) {
    Captured out, in;
    // Leading blanks belong to the name and the line end does not: the result is "  my plan" plus
    // ".dxf", without the carriage return. The second line shows that reading stops at the first
    // line break.
    std::fputs("  my plan\r\nsecond line\n", in.file);
    std::rewind(in.file);
    zelk::Run run;
    run.console = out.file;
    run.input = in.file;
    // The empty argument list is what brings up the prompt; console and input must be set before
    // this call because both are used in it.
    read_command_line(run, {});
    EXPECT_EQ(out.text(), "Enter DXF file: ");
    EXPECT_EQ(run.dxf_name, "  my plan.dxf");

    // zelk-render's names are the files, as given.
    for (const char* name : {"plan.Dxf", "noext", "-plan"}) {
        zelk::Run as_given;
        as_given.append_dxf_extension = false;
        // The "--" is needed for "-plan", which would be taken for an option without it. With
        // append_dxf_extension off, "plan.Dxf" and "noext" come through unchanged as well.
        read_command_line(as_given, {"--", name});
        EXPECT_EQ(as_given.dxf_name, name);
    }

    // An endless line keeps 4096 characters; the rest is passed over.
    Captured long_in;
    const std::string huge(100000, 'h');
    std::fputs((huge + "\n").c_str(), long_in.file);
    std::rewind(long_in.file);
    zelk::Run typed;
    typed.console = out.file;
    typed.input = long_in.file;
    read_command_line(typed, {});
    // The limit applies to the typed characters, before the extension is added: 4096 of the 100000
    // are kept and ".dxf" makes the name 4100 long.
    EXPECT_EQ(typed.dxf_name, std::string(4096, 'h') + ".dxf");
    zelk::Run with_args;
    with_args.console = out.file;
    // No input stream is set here: a single argument is enough to suppress the prompt, even when
    // none of them is a name.
    read_command_line(with_args, {"-X:42", "-q", "-f", "-e"});
    EXPECT_EQ(with_args.info.limits.x_max, 42.0f);
    // A limit that is not on the command line keeps its initial 100, so "-X:42" changes the width
    // alone.
    EXPECT_EQ(with_args.info.limits.y_max, 100.0f);
    // The entities option does not go into the display bits; it has its own member, checked next.
    // The comparison is exact, so a stray bit would fail as well.
    EXPECT_EQ(with_args.flags.bits, DISPLAY_QUIET | DISPLAY_FAST);
    EXPECT_EQ(with_args.flags.entities_only, 1);
}

TEST(ExitRoutine, RemovesTheBlockFilesItWroteAndKeepsOutRdx) {
    // Both ways out are run over the same set-up: code 0 comes back to the caller without a key
    // wait, while 4 waits for the user and leaves by a ProgramExit that carries the code.
    for (const int code : {0, 4}) {
        SCOPED_TRACE(code);
        TempDir d;
        d.write("out.rdx", "\x0A");
        d.write("DOOR.blx", "\x0C");
        // The file name of a block whose name has more than eight characters is split after the
        // eighth by a '~': STAIRCASE_LEFT becomes STAIRCAS~E_LEFT. DOOR is short enough to be used
        // as it is.
        d.write("STAIRCAS~E_LEFT.blx", "\x0C");
        d.write("_X1~~%2AX1.blx", "mine");  // not written by this run
        Captured out;
        zelk::Run run;
        run.console = out.file;
        run.block_directory = d.dir();
        // The record file is open on entry because closing it is part of the routine's work; the
        // pointer must be null afterwards, so that nobody closes or reads it again.
        run.records = std::fopen((d.dir() + "out.rdx").c_str(), "rb");
        int waits = 0, restores = 0;
        // Counting the calls, rather than noting that one happened, is what lets the test see a
        // wait or a mode change that is done twice.
        run.wait_for_two_keys = [&] { ++waits; };
        run.restore_video_mode = [&] { ++restores; };
        run.tables.allocated = true;
        for (const char* name : {"DOOR", "STAIRCASE_LEFT", "*X1"}) {
            BlockEntry e;
            set_field(e.name, name);
            // Removal goes by this flag, not by the name. The entry *X1 is in the table but was
            // not written, so a file in the directory that belongs to someone else survives.
            e.file_written = name[0] != '*';
            run.tables.blocks.entries.push_back(e);
        }
        bool thrown = false;
        try {
            exit_program(run, code);
        } catch (const ProgramExit& e) {
            thrown = true;
            EXPECT_EQ(e.code, code);
        }
        // The catch must not be taken for code 0, and a plain return for code 4 would let the
        // caller carry on after a failure.
        EXPECT_EQ(thrown, code != 0) << "only code 0 returns";
        EXPECT_FALSE(d.exists("DOOR.blx"));
        EXPECT_FALSE(d.exists("STAIRCAS~E_LEFT.blx"));
        EXPECT_TRUE(d.exists("_X1~~%2AX1.blx"));
        EXPECT_TRUE(d.exists("out.rdx"));
        EXPECT_EQ(run.records, nullptr);
        EXPECT_FALSE(run.tables.allocated);
        EXPECT_EQ(waits, code != 0 ? 1 : 0);
        EXPECT_EQ(restores, 1);
        EXPECT_EQ(out.text(), code != 0 ? "\nPress a key.......\n" : "");
        // The routine's work is done once: the catch in main calls it again.
        EXPECT_EQ(finish_program(run, code), code);
        // The second call gives the code back without doing the work again: for code 4 the count
        // is still 1, so the user is not asked for a key twice.
        EXPECT_EQ(waits, code != 0 ? 1 : 0);
    }
}

// Scratch directories left by killed runs go; nothing else in the temporary directory does.
TEST(ScratchDirectory, OnlyStaleOnesOfThisUserAreRemoved) {
    TempDir tmp;
    const std::string base = tmp.path.string();
    // Makes a candidate for removal: a directory holding a block file and, when asked, the marker
    // file. The block file makes it non-empty, so removing it has to take the contents too, and
    // its survival shows that a kept directory was not emptied.
    auto make = [&](const std::string& name, bool marked) {
        fs::create_directory(tmp.path / name);
        tmp.write(name + "/B.blx", "block");
        if (marked) tmp.write(name + "/.zelk-scratch", "");
    };
    // The names that qualify here are "zelk-" and six more characters. The four directories differ
    // from each other in one condition at a time: "toolong1" has eight characters, "nomark" fits
    // but lacks the marker, and "other-" has the wrong start.
    make("zelk-stale1", true);      // a killed run's: marked, and nobody holds its lock
    make("zelk-nomark", false);     // not made by the programs (or not yet marked)
    make("zelk-toolong1", true);    // not a name the programs make
    make("other-abcdef", true);
    fs::create_directory(tmp.path / "elsewhere");
    tmp.write("elsewhere/.zelk-scratch", "");
    // The link's name has the right form and its target is marked, so following it would pass the
    // checks on name and marker. Neither the link nor what it points to may go.
    fs::create_directory_symlink(tmp.path / "elsewhere", tmp.path / "zelk-linked");
    // A live run's, made with this process's own lock on it.
    setenv("TMPDIR", base.c_str(), 1);
    // TMPDIR is changed around this one call, which reads it to choose the place, and unset right
    // after so that later code in the same process does not use a directory that is about to
    // vanish.
    const std::string live = make_scratch_directory();
    unsetenv("TMPDIR");
    ASSERT_FALSE(live.empty());
    EXPECT_FALSE(fs::exists(tmp.path / "zelk-stale1")) << "made after removing the stale one";
    // Making the live directory has already cleared the first stale one, so a second is needed to
    // show that the child's pass really removes something while it spares the live one.
    make("zelk-stale2", true);

    // Another process looks, as a later run does: flock locks are per open file, so the lock
    // this process holds counts for it.
    const pid_t child = fork();
    if (child == 0) {
        // The child ends with _exit, which skips destructors and exit handlers. A normal return
        // would let the child's copy of the TempDir delete the directory under the parent, and
        // would run the rest of the tests twice.
        remove_stale_scratch_directories(base);
        _exit(0);
    }
    // The checks below read what the child has done to the directory, so they must wait until it
    // has finished.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(fs::exists(tmp.path / "zelk-stale2"));
    EXPECT_TRUE(fs::is_directory(live)) << "a live run's stays";
    for (const char* kept : {"zelk-nomark/B.blx", "zelk-toolong1/B.blx", "other-abcdef/B.blx",
                             "elsewhere/.zelk-scratch"})
        EXPECT_TRUE(tmp.exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(tmp.path / "zelk-linked"));
    remove_scratch_directory(live);
    EXPECT_FALSE(fs::exists(live));
}

// ---- The built program, run in a fresh directory as a user runs it. ----

struct Outcome {
    // Stays -1 when there is no exit status to report, a value that no case expects, so an
    // abnormal end can't pass for a code of the program.
    int status = -1;
    std::string output;
};

// The host is chosen from the environment; ZELK_VIDEO=none is a machine whose graphics mode
// cannot be set, so these runs do not depend on whether the tester has a display.
// Runs `exe` in `d` with its streams redirected by `streams`; returns the exit status.
int run_in_directory(const TempDir& d, const std::string& exe, const std::vector<std::string>& args,
                     const std::string& env, const std::string& streams) {
    // The tester's own input script and mouse setting are removed first. The text in env is put in
    // unquoted right after that, so a caller may pass several assignments or further "-u NAME"
    // options; the directory, program and arguments are quoted and reach the program whole.
    std::string cmd = "cd " + quoted(d.path.string()) + " && env -u ZELK_INPUT -u ZELK_MOUSE " + env + " " +
                      quoted(exe);
    for (const std::string& a : args) cmd += " " + quoted(a);
    // The redirections stand after the cd, so their relative names are files in the run's
    // directory. What comes back is a wait status, not an exit code, and has to be unpacked.
    const int raw = std::system((cmd + " " + streams).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

Outcome run_zelk(const TempDir& d, const std::vector<std::string>& args, const std::string& input = "",
                 const std::string& env = "ZELK_VIDEO=none") {
    // The standard streams are files inside the run's directory. They are removed again before
    // returning, because some tests list that directory and expect just what the program itself
    // has left.
    d.write(".stdin", input);
    Outcome o;
    o.status = run_in_directory(d, ZELK_EXE, args, env, "< .stdin > .stdout 2>&1");
    o.output = d.read(".stdout");
    fs::remove(d.path / ".stdin");
    fs::remove(d.path / ".stdout");
    return o;
}

const std::string kBanner = std::string("\n") + BANNER + "\n";
const std::string kNoDisplay = "ZELK requires a 640x480x16 color VGA display.\nPress a key.......\n";

TEST(Program, ExitCodesAndMessages) {
    // Cutting at INSERT leaves the LINE complete but drops the end of the section and the EOF.
    // Such a file is still converted, with a warning, and the run gets as far as the display
    // message.
    const std::string cut = kPlan.substr(0, kPlan.find("INSERT"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string output;  // exact
    };
    // With no graphics mode to be had, 5 is the status of a drawing that was read successfully,
    // while 1, 4 and 6 stop earlier: the file can't be opened, it lacks the sections needed, or an
    // entry is malformed. Both streams go to one file, so the order of the messages is checked
    // along with their text.
    const Case cases[] = {
        {"quiet good drawing", {"-Q", "plan"}, "", 5, kNoDisplay},
        {"quiet in lower case, options after the name", {"plan.dxf", "-q"}, "", 5, kNoDisplay},
        {"missing file", {"-Q", "nope"}, "", 1, "\nCan't open \"nope.dxf\" for reading!\nPress a key.......\n"},
        {"options only", {"-q", "-v"}, "", 1, "\nCan't open \".dxf\" for reading!\nPress a key.......\n"},
        {"mixed-case extension", {"-q", "plan.Dxf"}, "", 1,
         "\nCan't open \"plan.Dxf.dxf\" for reading!\nPress a key.......\n"},
        {"last name wins", {"-q", "plan", "nope"}, "", 1, "\nCan't open \"nope.dxf\" for reading!\nPress a key.......\n"},
        {"not a full DXF", {"-q", "empty"}, "", 4,
         "\nNot a FULL DXF!\a\nSee the ZELK Reference Manual for help.\nPress a key.......\n"},
        {"-E without ENTITIES", {"-q", "-E", "header"}, "", 4,
         "\nNot a FULL DXF!\a\nSee the ZELK Reference Manual for help.\nPress a key.......\n"},
        {"LINE with group 3", {"-q", "bad"}, "", 6, "\nERROR reading file!\nPress a key.......\n"},
        {"cut off", {"-q", "cut"}, "", 5, "\nThe DXF file ends early (no EOF): the drawing may be incomplete." + kNoDisplay},
        {"prompt", {}, "plan\n", 5,
         "Enter DXF file: " + kBanner + "\nExtracting information.............." + kNoDisplay},
        {"prompt, empty line", {}, "\n", 1,
         "Enter DXF file: " + kBanner + "\nCan't open \".dxf\" for reading!\nPress a key.......\n"},
        {"prompt, no input at all", {}, "", 1,
         "Enter DXF file: " + kBanner + "\nCan't open \".dxf\" for reading!\nPress a key.......\n"},
        {"banner and dots", {"plan"}, "", 5, kBanner + "\nExtracting information.............." + kNoDisplay},
        {"a directory is no drawing", {"-q", "folder.dxf"}, "", 1,
         "\nCan't open \"folder.dxf\" for reading!\nPress a key.......\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        d.write("plan.dxf", kPlan);
        // This file exists so that the mixed-case row fails for the right reason: the program
        // looks for "plan.Dxf.dxf" although "plan.Dxf" is there.
        d.write("plan.Dxf", kPlan);
        d.write("empty.dxf", "no sections here\n");
        d.write("header.dxf", lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}));
        // The error lies inside a block that is still being read, which tests the removal of block
        // files on the way out of a failure as well as status 6.
        d.write("bad.dxf", lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "WRITING", "70", "0", "10", "0",
                                  "20", "0", "0", "POINT", "8", "0", "0", "LINE", "8", "0", "3", "X", "0", "ENDBLK"}));
        d.write("cut.dxf", cut);
        fs::create_directory(d.path / "folder.dxf");
        const Outcome o = run_zelk(d, c.args, c.input);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.output, c.output);
        // Whatever the end, no block file stays behind.
        for (const auto& e : fs::directory_iterator(d.path))
            EXPECT_NE(e.path().extension(), ".blx") << e.path().filename();
    }
}

TEST(Program, KeepsOutRdxAndRemovesTheBlockFiles) {
    TempDir d;
    d.write("plan.dxf", kPlan);
    // The old file is far longer than the new one, so leftovers would show in the size check
    // below.
    d.write("out.rdx", std::string(5000, 'x'));  // an old one is emptied
    const Outcome o = run_zelk(d, {"-q", "plan"});
    EXPECT_EQ(o.status, 5);
    const std::string rdx = d.read("out.rdx");
    // The size is that of two entities and an end mark: a type byte and 56 bytes for the LINE, a
    // type byte and 72 bytes for the INSERT, and a last byte of 10, together 131. The second type
    // byte is therefore at 57 and the block name starts at 58. This is an ASSERT because the lines
    // after it index into the string.
    ASSERT_EQ(rdx.size(), 1u + 56 + 1 + 72 + 1);
    EXPECT_EQ(rdx[0], 1);
    EXPECT_EQ(rdx[57], 9);
    EXPECT_EQ(rdx.substr(58, 14), std::string("DOOR_LEFT_WING"));
    EXPECT_EQ(rdx.back(), 10);
    EXPECT_FALSE(d.exists("DOOR_LEF.blx"));
}

TEST(Program, OutRdxThatCannotBeCreatedSaysWhereAndWhy) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& work);
        const char* reason;
    };
    const Case cases[] = {
        {"a directory in its place", [](const fs::path& w) { fs::create_directory(w / "out.rdx"); }, "Is a directory"},
        {"a directory nobody may write in",
         [](const fs::path& w) { fs::permissions(w, fs::perms::owner_read | fs::perms::owner_exec); },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        d.write("plan.dxf", kPlan);
        // The program runs one level below the drawing and the output file, so both stay usable
        // when the working directory itself can't be written.
        const fs::path work = d.path / "work";
        fs::create_directory(work);
        c.prepare(work);
        // Permission bits do not hold back the superuser, so the refusal can't be provoked there
        // and the case is passed over.
        if (std::string(c.reason) == "Permission denied" && access(work.c_str(), W_OK) == 0) {
            std::printf("(skipped: this user may write anywhere)\n");
            continue;
        }
        // The command is spelled out here because run_zelk keeps its stream files in the run's
        // directory, which in one of these cases refuses new files.
        const int raw = std::system(("cd " + quoted(work.string()) + " && env -u ZELK_INPUT ZELK_VIDEO=none " +
                                     quoted(ZELK_EXE) + " -Q ../plan < /dev/null > ../said.txt 2>&1")
                                        .c_str());
        // Write permission comes back before anything is checked, so that the TempDir can delete
        // its contents at the end whatever the checks say.
        fs::permissions(work, fs::perms::owner_all);
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
        // The message names the directory with links resolved, while the temporary path may lead
        // through one; canonical gives the form to compare with.
        const std::string dir = fs::canonical(work).string();
        EXPECT_EQ(d.read("said.txt"),
                  "\nCan't open out.rdx for writing! " + dir + ": " + c.reason + "\nPress a key.......\n");
    }
}

TEST(Program, LongFileNamesAndHostileBlockNames) {
    TempDir d;
    // With the extension the name has 304 characters, more than the 255 that common file systems
    // allow, so the open fails. The message must still carry the name uncut.
    const std::string long_name(300, 'n');
    const Outcome o = run_zelk(d, {"-q", long_name});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find(long_name + ".dxf"), std::string::npos);

    fs::create_directory(d.path / "sub");
    d.write("sub/keep.blx", "keep");
    d.write("sub/hostile.dxf",
            lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "2", "../keep", "70", "0", "10", "0", "20", "0", "0",
                   "ENDBLK", "0", "BLOCK", "2", "/etc/x", "70", "0", "10", "0", "20", "0", "0", "ENDBLK", "0", "ENDSEC",
                   "0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"}));
    // The working directory is separate from the drawing's, so whatever the conversion writes can
    // be told apart from the files that were there before.
    TempDir work;
    const Outcome h = run_zelk(work, {"-q", (d.path / "sub/hostile.dxf").string()});
    EXPECT_EQ(h.status, 5);
    EXPECT_EQ(d.read("sub/keep.blx"), "keep") << "a block name never reaches outside the current directory";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work.path)) left.push_back(e.path().filename().string());
    // Block files made during the run are gone and the records stay. Listing the whole directory,
    // rather than asking for certain names, also catches a file left under an unexpected name.
    EXPECT_EQ(left, std::vector<std::string>{"out.rdx"});
}

// With a display: the headless host stands in for the window, its script for the user.
TEST(Program, ViewingOnTheDisplay) {
    // The shot comes first so that it records the picture before a key can end the view. When the
    // script runs out, the host ends the run, so no case hangs.
    const std::string shot_and_keys = "shot seen.png\nkey a\nkey b\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string env;
        int status;
        std::string output;  // exact
        bool picture;        // the script's shot was taken
    };
    // A missing mouse is fatal for the interactive viewer and gives 3. Without -Q the banner
    // appears twice, before the conversion and again after the view; with it a successful run
    // prints nothing. The row without a script still ends with 0 but has no shot to show.
    const Case cases[] = {
        {"batch view, quiet", {"-Q", "-V", "plan"}, "ZELK_VIDEO=headless ZELK_INPUT=script.txt", 0, "", true},
        {"batch view, banner twice", {"-v", "plan"}, "ZELK_VIDEO=headless ZELK_INPUT=script.txt", 0,
         kBanner + "\nExtracting information.............." + kBanner, true},
        {"batch view, the script ends at once", {"-Q", "-V", "plan"}, "ZELK_VIDEO=headless", 0, "", false},
        {"no mouse", {"-Q", "plan"}, "ZELK_VIDEO=headless ZELK_MOUSE=none", 3,
         "\nMouse not detected!\nPress a key.......\n", false},
        {"with a mouse: the viewer runs until the script ends", {"-Q", "plan"},
         "ZELK_VIDEO=headless ZELK_INPUT=script.txt", 0, "", true},
        {"the viewer ends with the banner after it", {"plan"}, "ZELK_VIDEO=headless ZELK_INPUT=script.txt", 0,
         kBanner + "\nExtracting information.............." + kBanner, true},
        {"a host that cannot start", {"-Q", "-V", "plan"}, "ZELK_VIDEO=bogus", 5,
         "ZELK_VIDEO must be window, headless or none, not \"bogus\"\n" + kNoDisplay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        d.write("plan.dxf", kPlan);
        d.write("script.txt", shot_and_keys);
        const Outcome o = run_zelk(d, c.args, "", c.env);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(d.exists("seen.png"), c.picture);
        if (c.picture) {
            const std::string png = d.read("seen.png");
            // A PNG file has these three letters at offsets 1 to 3, after a first byte that is not
            // text.
            EXPECT_EQ(png.substr(1, 3), "PNG");
        }
        EXPECT_TRUE(d.exists("out.rdx"));
        EXPECT_FALSE(d.exists("DOOR_LEF.blx"));
    }
}

// A display is named but no window can be had (no server answers on it): one line says why,
// then the display message and code 5, never a silent headless run.
TEST(Program, ADisplayNamedButNoWindowEndsWithCode5) {
#ifndef ZELK_HAVE_WINDOW
    GTEST_SKIP() << "built without SDL2: a named display is never tried";
#else
    TempDir d;
    d.write("plan.dxf", kPlan);
    // The options to env must come before the assignment. Removing the Wayland name leaves DISPLAY
    // as the one display that is named, and removing ZELK_VIDEO leaves the choice of host to the
    // program.
    const Outcome o = run_zelk(d, {"-Q", "-V", "plan"}, "", "-u ZELK_VIDEO -u WAYLAND_DISPLAY DISPLAY=:zelk");
    EXPECT_EQ(o.status, 5);
    const std::string reason = "Can't start the window system on DISPLAY :zelk: ";
    EXPECT_EQ(o.output.rfind(reason, 0), 0u) << o.output;
    // The subtraction below is unsigned: output shorter than the message would wrap around and
    // make substr throw, so the test stops here instead.
    ASSERT_GE(o.output.size(), kNoDisplay.size());
    EXPECT_EQ(o.output.substr(o.output.size() - kNoDisplay.size()), kNoDisplay);
    // Two of the three line ends belong to the display message, which leaves one for the reason.
    EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 3) << "one line of reason: " << o.output;
#endif
}

// Snapshots and photos go into "album" by its path: the program never leaves its directory,
// so the block files are still found by the redraw after them and removed at the end.
TEST(Program, CapturesGoIntoTheAlbum) {
    // The waits between the steps give the command loop time to take the key before the pointer
    // moves and to see the move before the click.
    const std::string snapshot = "key F9\nwait 20\nmove 100 100\nwait 10\nclick left\nwait 20\n";
    const std::string photo =
        "key F10\nwait 10\nmove 150 150\nwait 5\nclick left\nwait 5\nmove 250 250\nwait 5\nclick left\nwait 20\n";
    // A photo stands between two snapshots to show that the two kinds are numbered apart: the
    // results are sshot000, photo000 and sshot001. The f key and the shot come after the captures,
    // so they also show that the viewer still works.
    const std::string script = "wait 20\n" + snapshot + photo + snapshot + "key f\nwait 20\nshot seen.png\nkey q\n";
    struct Case {
        const char* what;
        void (*prepare)(const TempDir&);
        std::vector<std::string> files;
        std::vector<std::string> absent;
        std::string output;
    };
    // A number is used up by a successful write alone. When sshot000.pcx is a directory, both
    // snapshots try that same name and give the same message twice, while the photo keeps its own
    // count and succeeds. With a file in the album's place the messages follow the order of the
    // script.
    const Case cases[] = {
        {"album made", [](const TempDir&) {}, {"album/sshot000.pcx", "album/sshot001.pcx", "album/photo000.pcx"}, {"sshot000.pcx"}, ""},
        {"a file called album: the captures go beside it", [](const TempDir& d) { d.write("album", "x"); },
         {"sshot000.pcx", "sshot001.pcx", "photo000.pcx"}, {"album/sshot000.pcx"},
         "\"album\" is not a directory, so the capture is written as sshot000.pcx.\n"
         "\"album\" is not a directory, so the capture is written as photo000.pcx.\n"
         "\"album\" is not a directory, so the capture is written as sshot001.pcx.\n"},
        {"a snapshot that cannot be written is not counted",
         [](const TempDir& d) { fs::create_directories(d.path / "album" / "sshot000.pcx"); },
         {"album/photo000.pcx"}, {"album/sshot001.pcx", "sshot000.pcx"},
         "Can't write the capture album/sshot000.pcx: Is a directory!\n"
         "Can't write the capture album/sshot000.pcx: Is a directory!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        d.write("plan.dxf", kPlan);
        d.write("script.txt", script);
        c.prepare(d);
        const Outcome o = run_zelk(d, {"-Q", "plan"}, "", "ZELK_VIDEO=headless ZELK_INPUT=script.txt");
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.output, c.output);
        for (const std::string& f : c.files) {
            const std::string pcx = d.read(f);
            // A PCX header is 128 bytes long, so a larger file has picture data behind it; the
            // byte 10 tested next is the format's first byte. The ASSERT also keeps an empty file
            // from being indexed.
            ASSERT_GT(pcx.size(), 128u) << f;
            EXPECT_EQ(pcx[0], 10) << f;
        }
        for (const std::string& f : c.absent) EXPECT_FALSE(d.exists(f)) << f;
        EXPECT_TRUE(d.exists("seen.png")) << "the script ran to its end";
        EXPECT_TRUE(d.exists("out.rdx"));
        EXPECT_FALSE(d.exists("album/out.rdx"));
        EXPECT_FALSE(d.exists("DOOR_LEF.blx"));
    }
}

// ---- The "--word" arguments of both programs, and zelk-render's messages. ----

struct Streams {
    int status = -1;
    std::string out, err;
};

// Unlike run_zelk this keeps the two streams apart, for tests that care which of them a message
// goes to, and it can run either program. Input is empty, so a prompt would meet the end of the
// file instead of waiting.
Streams run_in(const TempDir& d, const std::string& exe, const std::vector<std::string>& args,
               const std::string& env = "ZELK_VIDEO=none") {
    Streams s;
    s.status = run_in_directory(d, exe, args, env, "< /dev/null > .out 2> .err");
    s.out = d.read(".out");
    s.err = d.read(".err");
    fs::remove(d.path / ".out");
    fs::remove(d.path / ".err");
    return s;
}

bool has_all(const std::string& text, std::initializer_list<std::string_view> parts, std::string& missing) {
    // The search goes on after a miss, so one failure names all the parts that are lacking. The
    // caller must pass an empty string, since the result is whether it is still empty.
    for (std::string_view p : parts)
        if (text.find(p) == std::string::npos) missing += "[" + std::string(p) + "]";
    return missing.empty();
}

TEST(Program, HelpVersionAndUnknownLongOptions) {
    const std::string version = std::string(" ") + VERSION + "\n";
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;
        int status;
        std::string out;  // exact, or "usage" for the help text
        std::string err;  // exact, or "usage" for a line naming the option, then the help text
    };
    // Help and version win over a drawing named beside them and end with 0. An unknown long option
    // or a bad size ends with 64, its text on standard error and nothing on standard output.
    const Case cases[] = {
        {"zelk help", ZELK_EXE, {"--help"}, 0, "usage", ""},
        {"zelk help beside a drawing", ZELK_EXE, {"-q", "plan", "--help"}, 0, "usage", ""},
        {"zelk version", ZELK_EXE, {"--version"}, 0, "zelk" + version, ""},
        {"zelk unknown", ZELK_EXE, {"plan", "--quiet"}, 64, "", "usage"},
        {"render help", ZELK_RENDER_EXE, {"--help"}, 0, "usage", ""},
        {"render version", ZELK_RENDER_EXE, {"--version", "plan.dxf", "p.png"}, 0, "zelk-render" + version, ""},
        {"render unknown", ZELK_RENDER_EXE, {"--sise", "64", "plan.dxf", "p.png"}, 64, "", "usage"},
        {"render size without a number", ZELK_RENDER_EXE, {"plan.dxf", "p.png", "--size"}, 64, "", "usage"},
        {"render size too large", ZELK_RENDER_EXE, {"--size", "5000", "plan.dxf", "p.png"}, 64, "", "usage"},
        {"render size not a number", ZELK_RENDER_EXE, {"--size", "12x", "plan.dxf", "p.png"}, 64, "", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        d.write("plan.dxf", kPlan);
        const Streams s = run_in(d, c.exe, c.args);
        EXPECT_EQ(s.status, c.status);
        const bool zelk = c.exe == ZELK_EXE;
        // The exit codes are looked for as "\n  6 ", with the line start before and a blank after,
        // so that the line for 64 can't satisfy the search for 6.
        auto check_usage = [&](const std::string& text) {
            std::string missing;
            if (zelk)
                EXPECT_TRUE(has_all(text, {"Usage: zelk ", "-E ", "-F ", "-Q ", "-V ", "-X:xmax", "-Y:ymax",
                                           "--help", "--version", "ZELK_VIDEO", "ZELK_INPUT", "ZELK_MOUSE",
                                           "ZELK_SCALE", "TMPDIR", "DISPLAY", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ",
                                           "\n  4 ", "\n  5 ", "\n  6 ", "\n  7 ", "\n  64 "},
                                    missing))
                    << missing;
            else
                EXPECT_TRUE(has_all(text, {"Usage: zelk-render ", "-E ", "-F ", "-X:xmax", "-Y:ymax", "--keep",
                                           "--size N", "--help", "--version", "TMPDIR", "\n  0 ", "\n  1 ",
                                           "\n  2 ", "\n  4 ", "\n  6 ", "\n  7 ", "\n  8 ", "\n  64 "},
                                    missing))
                    << missing;
        };
        if (c.out == "usage") check_usage(s.out);
        else EXPECT_EQ(s.out, c.out);
        if (c.err == "usage") {
            EXPECT_EQ(s.err.find(zelk ? "zelk" : "zelk-render"), 0u) << s.err;
            // Skips the first line, which names the option, and checks the rest as help text. If
            // there is no line break, npos plus 1 is 0 and the whole text is checked.
            check_usage(s.err.substr(s.err.find('\n') + 1));
        } else {
            EXPECT_EQ(s.err, c.err);
        }
        // Nothing classic ran: no conversion, no picture.
        EXPECT_FALSE(d.exists("out.rdx"));
        EXPECT_FALSE(d.exists("p.png"));
    }
}

TEST(Program, ZelkRenderSaysEverythingOnStandardErrorInWholeLines) {
    TempDir d;
    d.write("plan.dxf", kPlan);
    d.write("cut.dxf", kPlan.substr(0, kPlan.find("INSERT")));
    // A TEXT entity is what makes the program need a font; the other drawings have lines and
    // blocks and are drawn without one.
    d.write("words.dxf", lines({"0", "SECTION", "2", "ENTITIES", "0", "TEXT", "8", "0", "10", "5", "20", "50",
                                "40", "10", "1", "HELLO", "0", "ENDSEC", "0", "EOF"}));
    // A copy of the program away from the build tree finds no font files.
    fs::copy_file(ZELK_RENDER_EXE, d.path / "lonely-render");
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;
        int status;
        std::string err;  // exact
    };
    const Case cases[] = {
        {"a good drawing says nothing", ZELK_RENDER_EXE, {"plan.dxf", "p.png"}, 0, ""},
        {"a warning, and still a picture", ZELK_RENDER_EXE, {"cut.dxf", "p.png"}, 0,
         "The DXF file ends early (no EOF): the drawing may be incomplete.\n"},
        {"no drawing", ZELK_RENDER_EXE, {"nope.dxf", "p.png"}, 1, "Can't open \"nope.dxf\" for reading!\n"},
        {"two messages, two lines", ZELK_RENDER_EXE, {"lines.txt.dxf", "p.png"}, 4,
         "Not a FULL DXF!\a\nSee the ZELK Reference Manual for help.\n"},
        {"a missing font", (d.path / "lonely-render").string(), {"words.dxf", "p.png"}, 7,
         "File: 20x12.fon   NOT FOUND!\n"},
    };
    d.write("lines.txt.dxf", "nothing\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The missing font can be provoked only if the installed data directory has none either,
        // because the copied program would find it there.
        if (c.status == 7 && fs::exists(fs::path(ZELK_DATA_DIR) / "20x12.fon")) {
            std::printf("(skipped: the fonts are installed in %s, so every copy finds them)\n", ZELK_DATA_DIR);
            continue;
        }
        const Streams s = run_in(d, c.exe, c.args, "");
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err, c.err);
        EXPECT_EQ(d.exists("p.png"), c.status == 0);
        // The cases share one directory, so a picture left by a good case would be taken for the
        // output of the failing case after it.
        fs::remove(d.path / "p.png");
    }
}

// Names are names: after "--" an argument starting with '-' is the drawing, and zelk-render
// opens the file it is given. zelk keeps its ".dxf" rule.
TEST(Program, NamesAfterDoubleDashAndAsGiven) {
    // "noext.dxf" beside "noext" is no drawing: opening it would end with code 4.
    const std::string sibling = "no sections here\n";
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;
        int status;
        std::string said;  // exact, both streams together
    };
    const std::string quiet_end = "ZELK requires a 640x480x16 color VGA display.\nPress a key.......\n";
    const Case cases[] = {
        {"zelk, a name starting with '-'", ZELK_EXE, {"-Q", "--", "-name.dxf"}, 5, quiet_end},
        {"zelk, an option's look-alike after --", ZELK_EXE, {"-Q", "--", "--help"}, 5, quiet_end},
        {"zelk, -- alone: no name, and the rule appends .dxf", ZELK_EXE, {"-Q", "--"}, 1,
         "\nCan't open \".dxf\" for reading!\nPress a key.......\n"},
        {"zelk keeps its rule", ZELK_EXE, {"-Q", "plan.Dxf"}, 1,
         "\nCan't open \"plan.Dxf.dxf\" for reading!\nPress a key.......\n"},
        {"render, a name starting with '-'", ZELK_RENDER_EXE, {"--", "-name.dxf", "p.png"}, 0, ""},
        {"render, options before --", ZELK_RENDER_EXE, {"-F", "--size", "32", "--", "-name.dxf", "p.png"}, 0, ""},
        {"render, a mixed-case extension", ZELK_RENDER_EXE, {"plan.Dxf", "p.png"}, 0, ""},
        {"render, no extension", ZELK_RENDER_EXE, {"noext", "p.png"}, 0, ""},
        {"render, a missing file is named as given", ZELK_RENDER_EXE, {"--", "nope", "p.png"}, 1,
         "Can't open \"nope\" for reading!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        // The same valid drawing is stored under each awkward name, so a run that opens the wrong
        // file shows by its status: "noext.dxf", written next, would give 4.
        for (const char* name : {"-name.dxf", "--help.dxf", "plan.Dxf", "noext"}) d.write(name, kPlan);
        d.write("noext.dxf", sibling);
        const int status = run_in_directory(d, c.exe, c.args, "ZELK_VIDEO=none", "< /dev/null > .said 2>&1");
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(d.read(".said"), c.said);
        if (c.exe == ZELK_RENDER_EXE) {
            EXPECT_EQ(d.exists("p.png"), c.status == 0);
        } else if (c.status == 5) {
            const std::string rdx = d.read("out.rdx");
            // Status 5 says that the display was refused; the block name at offset 58, after the
            // 57 bytes of the LINE and one type byte, proves that this drawing was read before
            // that.
            EXPECT_EQ(rdx.substr(58, 14), "DOOR_LEFT_WING") << "the drawing was converted";
        }
    }
}

}  // namespace
}  // namespace zelk
