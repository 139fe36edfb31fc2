// Faults of the machine around the built programs: planted links and the user's own files, signals
// during a conversion, a full disk, closed standard streams, special files named as the drawing,
// and drawings with old Macintosh line ends. Each runs the programs in a fresh directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "program_fixtures.h"

namespace zelk {
namespace {

// Two blocks, then entities that insert them, a text, an empty text and a text of two words.
std::string house(int extra_lines = 0) {
    std::string s = lines({"0", "SECTION", "2", "BLOCKS",
                           "0", "BLOCK", "8", "0", "2", "DOOR", "70", "0", "10", "0", "20", "0",
                           "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "1", "21", "1", "0", "ENDBLK",
                           "0", "BLOCK", "8", "0", "2", "TABLE", "70", "0", "10", "0", "20", "0",
                           "0", "CIRCLE", "8", "0", "10", "5", "20", "5", "40", "2", "0", "ENDBLK",
                           "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
                           "0", "INSERT", "8", "0", "2", "DOOR", "10", "10", "20", "10",
                           "0", "INSERT", "8", "0", "2", "TABLE", "10", "50", "20", "50",
                           "0", "TEXT", "8", "0", "10", "1", "20", "90", "40", "3", "1", "HELLO WORLD",
                           "0", "TEXT", "8", "0", "10", "1", "20", "80", "40", "3", "1", "", "72", "1",
                           "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "100", "21", "100"});
    for (int i = 0; i < extra_lines; ++i) {
        const std::string v = std::to_string(i % 100);
        s += lines({"0", "LINE", "8", "0", "10", v, "20", "0", "11", v, "21", "100"});
    }
    return s + lines({"0", "ENDSEC", "0", "EOF"});
}

// The environment of every run: the headless host, no script, and the scratch directories in
// `tmp` of the test's own directory, so that nothing left there goes unseen.
std::string environment(const TempDir& d) {
    return "env -u ZELK_INPUT -u ZELK_MOUSE -u DISPLAY -u WAYLAND_DISPLAY ZELK_VIDEO=headless TMPDIR=" +
           quoted(d.dir() + "tmp");
}

// Runs a shell command in `d`; its exit status, -1 when it did not exit.
int shell(const TempDir& d, const std::string& command) {
    const int raw = std::system(("cd " + quoted(d.path.string()) + " && " + command).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    return names;
}

// Every file below `dir`, as paths relative to it.
std::set<std::string> files_below(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        names.insert(fs::relative(e.path(), dir).string());
    return names;
}

const std::string kZelk = quoted(ZELK_EXE), kRender = quoted(ZELK_RENDER_EXE);

TEST(Faults, PlantedLinksAndTheUsersFilesAreUntouched) {
    struct Case {
        const char* what;
        std::string command;
        bool writes_out_rdx;  // zelk replaces the link by its records; zelk-render keeps its own elsewhere
    };
    const Case cases[] = {
        {"zelk", kZelk + " -Q -V house", true},
        {"zelk-render", kRender + " house.dxf picture.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d.path / "work" / "tmp");
        fs::create_directory(d.path / "elsewhere");
        d.write("elsewhere/target.rdx", "someone's records");
        d.write("elsewhere/door", "someone's door");
        fs::create_symlink("../elsewhere/target.rdx", d.path / "work" / "out.rdx");
        fs::create_symlink("../elsewhere/door", d.path / "work" / "DOOR.blx");
        d.write("work/TABLE.blx", "my own table");
        d.write("work/house.dxf", house());
        const std::string env = environment(d) + " TMPDIR=" + quoted(d.dir() + "work/tmp");
        EXPECT_EQ(shell(d, "cd work && " + env + " " + c.command + " > ../out.txt 2>&1"), 0) << d.read("out.txt");

        EXPECT_EQ(d.read("elsewhere/target.rdx"), "someone's records");
        EXPECT_EQ(d.read("elsewhere/door"), "someone's door");
        EXPECT_EQ(names_in(d.path / "elsewhere"), (std::set<std::string>{"door", "target.rdx"}));
        EXPECT_EQ(d.read("work/TABLE.blx"), "my own table");
        ASSERT_TRUE(fs::is_symlink(d.path / "work" / "DOOR.blx"));
        EXPECT_EQ(fs::read_symlink(d.path / "work" / "DOOR.blx"), "../elsewhere/door");
        EXPECT_EQ(fs::is_symlink(d.path / "work" / "out.rdx"), !c.writes_out_rdx);
        if (c.writes_out_rdx) {
            const std::string rdx = d.read("work/out.rdx");
            ASSERT_FALSE(rdx.empty());
            EXPECT_EQ(rdx[0], 9) << "the first record is the DOOR insert";
            EXPECT_EQ(rdx.back(), 10);
        }
        EXPECT_TRUE(names_in(d.path / "work" / "tmp").empty()) << "the scratch directories are removed";
    }
}

// zelk-render's picture, and with --keep its record and block files, replace links planted
// under their names; the files the links point to stay as they were.
TEST(Faults, ZelkRenderReplacesLinksAtItsNames) {
    struct Case {
        const char* what;
        std::string options;
        std::vector<std::string> planted;  // names in "work" made links to files in "elsewhere"
    };
    const Case cases[] = {
        {"the picture", "", {"picture.png"}},
        {"the picture of a thumbnail", "--size 64 ", {"picture.png"}},
        {"--keep: the records, the block files and the picture", "--keep ",
         {"picture.png", "out.rdx", "DOOR.blx", "TABLE.blx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d.path / "work" / "tmp");
        fs::create_directory(d.path / "elsewhere");
        d.write("work/house.dxf", house());
        std::set<std::string> targets;
        for (const std::string& name : c.planted) {
            d.write("elsewhere/" + name, "someone's " + name);
            fs::create_symlink("../elsewhere/" + name, d.path / "work" / name);
            targets.insert(name);
        }
        const std::string env = environment(d) + " TMPDIR=" + quoted(d.dir() + "work/tmp");
        EXPECT_EQ(shell(d, "cd work && " + env + " " + kRender + " " + c.options +
                               "house.dxf picture.png > ../said.txt 2>&1"),
                  0);
        EXPECT_EQ(d.read("said.txt"), "");
        EXPECT_EQ(names_in(d.path / "elsewhere"), targets);
        for (const std::string& name : c.planted) {
            EXPECT_EQ(d.read("elsewhere/" + name), "someone's " + name);
            EXPECT_FALSE(fs::is_symlink(d.path / "work" / name)) << name;
        }
        EXPECT_EQ(d.read("work/picture.png").substr(1, 3), "PNG");
        if (c.options == "--keep ") {
            EXPECT_EQ(d.read("work/DOOR.blx")[0], 1) << "the door block's line";
            EXPECT_EQ(d.read("work/TABLE.blx")[0], 4) << "the table block's circle";
            EXPECT_EQ(d.read("work/out.rdx")[0], 9) << "the door insert";
        }
        for (const std::string& f : files_below(d.path / "work"))
            EXPECT_EQ(f.find(".part"), std::string::npos) << f;
        EXPECT_TRUE(names_in(d.path / "work" / "tmp").empty());
    }
}

// The viewer's script: a snapshot (F9), a photo (F10), then quit.
const std::string kSnapshotThenPhoto =
    "wait 20\nkey F9\nwait 20\nmove 100 100\nwait 10\nclick left\nwait 20\n"
    "key F10\nwait 10\nmove 150 150\nwait 5\nclick left\nwait 5\nmove 250 250\nwait 5\nclick left\nwait 20\nkey q\n";

bool is_pcx(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    return !fs::is_symlink(file) && in.read(head, 4) && head[0] == 10 && head[1] == 5 && fs::file_size(file) > 128;
}

TEST(Faults, CapturesNeverWriteThroughAPlantedLink) {
    struct Case {
        const char* what;
        void (*plant)(const TempDir&);
        std::set<std::string> pictures;  // where the two captures land, below "work"
        std::string said;
    };
    const std::string beside = "\"album\" is a link, not a directory, so the capture is written as ";
    const Case cases[] = {
        {"album is a link to a directory",
         [](const TempDir& d) { fs::create_directory_symlink("../elsewhere", d.path / "work" / "album"); },
         {"sshot000.pcx", "photo000.pcx"}, beside + "sshot000.pcx.\n" + beside + "photo000.pcx.\n"},
        {"album is a link to nowhere",
         [](const TempDir& d) { fs::create_symlink("../elsewhere/new", d.path / "work" / "album"); },
         {"sshot000.pcx", "photo000.pcx"}, beside + "sshot000.pcx.\n" + beside + "photo000.pcx.\n"},
        {"the snapshot's name is a link to the user's file",
         [](const TempDir& d) {
             fs::create_directory(d.path / "work" / "album");
             fs::create_symlink("../../elsewhere/mine.txt", d.path / "work" / "album" / "sshot000.pcx");
         },
         {"album/sshot000.pcx", "album/photo000.pcx"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d.path / "work" / "tmp");
        fs::create_directory(d.path / "elsewhere");
        d.write("elsewhere/mine.txt", "the user's own text");
        d.write("work/house.dxf", house());
        d.write("work/script.txt", kSnapshotThenPhoto);
        c.plant(d);
        const std::string env = environment(d) + " TMPDIR=" + quoted(d.dir() + "work/tmp") + " ZELK_INPUT=script.txt";
        EXPECT_EQ(shell(d, "cd work && " + env + " " + kZelk + " -Q house < /dev/null > ../said.txt 2>&1"), 0);
        EXPECT_EQ(d.read("said.txt"), c.said);
        EXPECT_EQ(names_in(d.path / "elsewhere"), std::set<std::string>{"mine.txt"});
        EXPECT_EQ(d.read("elsewhere/mine.txt"), "the user's own text");
        for (const std::string& p : c.pictures) EXPECT_TRUE(is_pcx(d.path / "work" / p)) << p;
        // Nothing half-written stays behind: no temporary file anywhere.
        for (const std::string& f : files_below(d.path / "work"))
            EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    }
}

TEST(Faults, CaptureOnAFullDiskLeavesNoFile) {
    TempDir probe;
    fs::create_directory(probe.path / "disk");
    if (shell(probe, "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs disk' 2>/dev/null") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    TempDir d;
    fs::create_directories(d.path / "album");
    fs::create_directory(d.path / "tmp");
    d.write("house.dxf", house());
    d.write("script.txt", kSnapshotThenPhoto);
    // The album is a small disk of its own, filled to the last byte before the run.
    const std::string script = "mount -t tmpfs -o size=64k tmpfs album && (cat /dev/zero > album/filler) 2>/dev/null; " +
                               environment(d) + " ZELK_INPUT=script.txt " + kZelk +
                               " -Q house < /dev/null > said.txt 2>&1; s=$?; ls -A album > left.txt; exit $s";
    EXPECT_EQ(shell(d, "unshare -rm sh -c " + quoted(script)), 0);
    EXPECT_EQ(d.read("said.txt"), "Can't write the capture album/sshot000.pcx: No space left on device!\n"
                                  "Can't write the capture album/photo000.pcx: No space left on device!\n");
    EXPECT_EQ(d.read("left.txt"), "filler\n") << "no empty or partial capture, no temporary file";
}

// The programs run in a child whose drawing reads wait at the gate (read_gate.c).
struct GatedRun {
    pid_t pid = -1;
    int gate = -1;

    GatedRun(const TempDir& d, const std::string& command) {
        const std::string gate_path = d.dir() + "gate";
        mkfifo(gate_path.c_str(), 0600);
        struct stat st {};
        stat((d.dir() + "big.dxf").c_str(), &st);
        const std::string full = "cd " + quoted(d.path.string()) + " && exec " + environment(d) +
                                 " LD_PRELOAD=" + quoted(ZELK_READ_GATE) + " ZELK_GATE=" + quoted(gate_path) +
                                 " ZELK_GATE_INODE=" + std::to_string(st.st_ino) +
                                 " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" " +
                                 command + " > .out 2>&1";
        pid = fork();
        // A process group of its own, so that a test can kill the run's processes all at once.
        if (pid == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) setpgid(pid, pid);
        // The program opens its end of the gate at its first read of the drawing.
        for (int i = 0; i < 3000 && gate < 0 && !exited(); ++i) {
            gate = open(gate_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (gate < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (gate >= 0) fcntl(gate, F_SETFL, fcntl(gate, F_GETFL) & ~O_NONBLOCK);
    }
    ~GatedRun() {
        if (gate >= 0) close(gate);
        if (pid > 0 && status < -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Lets the program read `n` more pieces of the drawing.
    void open_gate(int n) {
        for (int i = 0; i < n && gate >= 0; ++i)
            if (write(gate, "x", 1) != 1) break;
    }
    bool exited() {
        if (status >= -1) return true;
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return true;
    }
    // The exit status. A program that has not yet seen the signal is let on, a piece at a
    // time, to its next read, where it looks; one that never ends is killed (status -1).
    int wait() {
        for (int i = 0; i < 3000 && !exited(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (i % 20 == 19) open_gate(1);
        }
        return exited() ? status : -1;
    }
    int status = -2;  // -2 while running
};

bool any_block_file_below(const fs::path& dir) {
    for (const std::string& f : files_below(dir))
        if (fs::path(f).extension() == ".blx") return true;
    return false;
}

TEST(Faults, SignalDuringTheConversionLeavesThePreviousOutRdxAndNoFiles) {
    // Writing to the gate of a program that has ended must fail, not end the test.
    struct sigaction ignore {}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    struct Case {
        const char* what;
        std::string command;
        int signal;
        bool silent;  // nothing at all is said
    };
    const Case cases[] = {
        {"zelk, SIGTERM", kZelk + " -Q -V big.dxf", SIGTERM, true},
        {"zelk, SIGINT", kZelk + " -V big.dxf", SIGINT, false},
        {"zelk, SIGHUP", kZelk + " -Q big.dxf", SIGHUP, true},
        {"zelk-render, SIGTERM", kRender + " big.dxf picture.png", SIGTERM, true},
        {"zelk-render, SIGINT", kRender + " big.dxf picture.png", SIGINT, true},
        // The thumbnail is drawn by a child: the signal is passed on and the child cleans up,
        // rather than being ended when its time is up.
        {"zelk-render --size, SIGTERM", kRender + " --size 64 big.dxf picture.png", SIGTERM, true},
    };
    const std::string previous = std::string("\x08", 1) + std::string(44, '\0') + "\x0A";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d.path / "tmp");
        d.write("big.dxf", house(20000));  // about 1.3 MB, read 4 KB a gate step
        d.write("out.rdx", previous);
        GatedRun run(d, c.command);
        ASSERT_GE(run.gate, 0) << "the program never read its drawing: " << d.read(".out");
        run.open_gate(2);  // the blocks lie in the first piece: their files are made
        for (int i = 0; i < 3000 && !any_block_file_below(d.path / "tmp") && !run.exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(any_block_file_below(d.path / "tmp")) << "the conversion did not get to the blocks";
        ASSERT_FALSE(run.exited()) << "the conversion ended before the signal";
        kill(run.pid, c.signal);
        EXPECT_EQ(run.wait(), 128 + c.signal) << d.read(".out");

        EXPECT_EQ(d.read("out.rdx"), previous) << "a cut conversion never replaces the previous records";
        EXPECT_EQ(names_in(d.path), (std::set<std::string>{".out", "big.dxf", "gate", "out.rdx", "tmp"}));
        EXPECT_TRUE(files_below(d.path / "tmp").empty()) << "no block file and no scratch directory stay behind";
        const std::string said = d.read(".out");
        EXPECT_EQ(said.find("Press a key"), std::string::npos) << "nobody is asked for keys after a signal";
        if (c.silent) {
            EXPECT_EQ(said, "");
        }
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...: comm may hold blanks, so read after its last ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// Gone, or a zombie that no longer runs.
bool process_gone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(Faults, AThumbnailNeverOutlivesItsCaller) {
    struct sigaction ignore {}, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    struct Case {
        const char* what;
        bool whole_group;  // every process of the run killed, as a file manager may do
    };
    const Case cases[] = {
        {"the caller killed: its helper removes the scratch directory at once", false},
        {"every process killed: the next run removes it", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d.path / "tmp");
        d.write("big.dxf", house(20000));
        GatedRun run(d, kRender + " --size 64 big.dxf picture.png");
        ASSERT_GE(run.gate, 0) << "the drawing was never read: " << d.read(".out");
        run.open_gate(2);
        for (int i = 0; i < 3000 && !any_block_file_below(d.path / "tmp") && !run.exited(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(any_block_file_below(d.path / "tmp")) << "the child did not get to the blocks";
        const std::vector<pid_t> children = children_of(run.pid);
        ASSERT_EQ(children.size(), 2u) << "the drawing child and the scratch directory's helper";
        // The helper has left the caller's streams for /dev/null; the drawing child writes to .out.
        auto output_of = [](pid_t pid) {
            std::error_code ec;
            return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/1", ec).string();
        };
        const pid_t drawer = output_of(children[0]) == "/dev/null" ? children[1] : children[0];
        ASSERT_NE(output_of(drawer), "/dev/null");

        // A file manager's own timeout: the caller is killed outright.
        // Killed one by one, the caller could see its child killed and end by itself first.
        kill(c.whole_group ? -run.pid : run.pid, SIGKILL);
        EXPECT_EQ(run.wait(), -1);
        const auto killed = std::chrono::steady_clock::now();
        auto gone_within = [&](pid_t pid, std::chrono::seconds limit) {
            while (!process_gone(pid) && std::chrono::steady_clock::now() - killed < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return process_gone(pid);
        };
        EXPECT_TRUE(gone_within(drawer, std::chrono::seconds(1)))
            << "the drawing child still runs a second after its caller was killed";
        // The helper ends once it has removed the directory; on a busy machine that may take a moment.
        for (const pid_t child : children)
            EXPECT_TRUE(gone_within(child, std::chrono::seconds(10))) << child;
        for (const pid_t child : children)
            if (!process_gone(child)) kill(child, SIGKILL);

        // Were the drawing child still there, its reads would now go on to the end.
        close(run.gate);
        run.gate = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(names_in(d.path), (std::set<std::string>{".out", "big.dxf", "gate", "tmp"})) << "no picture";
        if (c.whole_group) {
            d.write("small.dxf", house());
            EXPECT_EQ(shell(d, environment(d) + " " + kRender + " --size 64 small.dxf small.png"), 0);
            EXPECT_TRUE(d.exists("small.png"));
        }
        EXPECT_TRUE(files_below(d.path / "tmp").empty()) << "no scratch directory left";
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

TEST(Faults, FullDiskEndsWithTwoAndOneLine) {
    TempDir probe;
    fs::create_directory(probe.path / "disk");
    if (shell(probe, "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs disk' 2>/dev/null") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";

    // Ten thousand blocks: their files fill the disk first. Or one big ENTITIES section.
    std::string many_blocks = lines({"0", "SECTION", "2", "BLOCKS"});
    for (int i = 0; i < 10000; ++i)
        many_blocks += lines({"0", "BLOCK", "2", "B" + std::to_string(i), "70", "0", "10", "0", "20", "0", "0",
                              "LINE", "8", "0", "11", "1", "0", "ENDBLK"});
    many_blocks += lines({"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
    // zelk says it after a line end and asks for a key; zelk-render writes whole lines.
    const std::string zelk_says = "\nError writing %: No space left on device!\nPress a key.......\n";
    const std::string render_says = "Error writing %: No space left on device!\n";
    struct Case {
        const char* what;
        std::string drawing;
        std::string command;  // run inside the full disk
        std::string said;     // a pattern: % stands for the file named
        std::string failing;  // the pattern of that file
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"zelk, out.rdx", house(5000), kZelk + " -Q -V ../drawing.dxf", zelk_says, "out\\.rdx", {"out.rdx"}},
        // Records of several of the writer's buffers: the write that fails is the thread's,
        // long before the conversion ends.
        {"zelk, out.rdx beyond the first buffers", house(40000), kZelk + " -Q -V ../drawing.dxf", zelk_says,
         "out\\.rdx", {"out.rdx"}},
        {"zelk, block files", many_blocks, kZelk + " -Q -V ../drawing.dxf", zelk_says, "B[0-9]+\\.blx",
         {"out.rdx"}},
        {"zelk-render", house(5000), kRender + " ../drawing.dxf picture.png", render_says, "out\\.rdx",
         {"out.rdx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d.path / "disk");
        d.write("drawing.dxf", c.drawing);
        const std::string script = "mount -t tmpfs -o size=64k tmpfs disk && cd disk && printf previous > out.rdx && " +
                                   environment(d) + " TMPDIR=\"$PWD\" " + c.command +
                                   " > ../said.txt 2>&1; s=$?; ls -A > ../left.txt; cat out.rdx > ../rdx.txt; exit $s";
        EXPECT_EQ(shell(d, "unshare -rm sh -c " + quoted(script)), 2);
        const std::string said = d.read("said.txt");
        std::string pattern;
        for (const char ch : c.said) {
            if (ch == '%') pattern += c.failing;
            else if (ch == '.' || ch == '!') pattern += std::string("\\") + ch;
            else pattern += ch;
        }
        EXPECT_TRUE(std::regex_match(said, std::regex(pattern))) << said;
        std::set<std::string> left;
        std::istringstream listing(d.read("left.txt"));
        for (std::string name; std::getline(listing, name);) left.insert(name);
        EXPECT_EQ(left, c.left) << "no picture, no temporary records, no scratch directory";
        EXPECT_EQ(d.read("rdx.txt"), "previous");
    }
}

TEST(Faults, PictureThatCannotBeWrittenEndsWithTwoAndTheDeviceStays) {
    TempDir d;
    fs::create_directory(d.path / "tmp");
    d.write("house.dxf", house());
    // A device named as the picture itself is written in place (a link to one is replaced).
    EXPECT_EQ(shell(d, environment(d) + " " + kRender + " house.dxf /dev/full > said.txt 2>&1"), 2);
    EXPECT_EQ(d.read("said.txt"), "Error writing /dev/full: No space left on device!\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(names_in(d.path), (std::set<std::string>{"house.dxf", "said.txt", "tmp"}));
    EXPECT_TRUE(files_below(d.path / "tmp").empty());
}

TEST(Faults, ClosedStandardStreamsGiveTheSameRecords) {
    // Without an EOF the drawing gets a message on the console; with the banner of zelk, both
    // programs have something to say that must not end up in a record file.
    const std::string cut = house().substr(0, house().rfind("0\nENDSEC"));
    struct Case {
        const char* what;
        std::string command, closing;
        std::vector<std::string> compared;
    };
    const Case cases[] = {
        {"zelk, input and output closed", kZelk + " -V cut", "<&- >&-", {"out.rdx"}},
        {"zelk, all three closed", kZelk + " -V cut", "<&- >&- 2>&-", {"out.rdx"}},
        {"zelk-render, input and error closed", kRender + " --keep cut.dxf picture.png", "<&- 2>&-",
         {"out.rdx", "DOOR.blx", "TABLE.blx", "picture.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir open_streams, closed_streams;
        for (const TempDir* d : {&open_streams, &closed_streams}) {
            fs::create_directory(d->path / "tmp");
            d->write("cut.dxf", cut);
        }
        EXPECT_EQ(shell(open_streams, environment(open_streams) + " " + c.command + " < /dev/null > said.txt 2>&1"), 0);
        EXPECT_EQ(shell(closed_streams, environment(closed_streams) + " " + c.command + " " + c.closing), 0);
        for (const std::string& file : c.compared) {
            const std::string expected = open_streams.read(file);
            ASSERT_FALSE(expected.empty()) << file;
            EXPECT_EQ(closed_streams.read(file), expected) << file;
        }
    }
}

TEST(Faults, SpecialFilesAreRefusedAtOnce) {
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"a FIFO without a writer", "pipe.dxf"},
        {"an endless device", "zero.dxf"},
        {"an empty device", "null.dxf"},
        {"a socket", "socket.dxf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d.path / "tmp");
        mkfifo((d.dir() + "pipe.dxf").c_str(), 0600);
        fs::create_symlink("/dev/zero", d.path / "zero.dxf");
        fs::create_symlink("/dev/null", d.path / "null.dxf");
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string sock_path = d.dir() + "socket.dxf";
        ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
        std::strcpy(addr.sun_path, sock_path.c_str());
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The timeout only guards against a hang: a refusal comes long before it.
        for (const std::string& command : {kZelk + " -Q " + c.name, kRender + " " + c.name + " picture.png"}) {
            EXPECT_EQ(shell(d, environment(d) + " timeout -s KILL 60 " + command + " > said.txt 2>&1"), 1) << command;
            EXPECT_NE(d.read("said.txt").find("Can't open \"" + c.name + "\" for reading!\n"), std::string::npos)
                << d.read("said.txt");
        }
        close(sock);
        EXPECT_EQ(names_in(d.path), (std::set<std::string>{"null.dxf", "pipe.dxf", "said.txt", "socket.dxf", "tmp",
                                                            "zero.dxf"}));
        EXPECT_TRUE(names_in(d.path / "tmp").empty());
    }
}

TEST(Faults, LoneCarriageReturnsEndLinesLikeLineFeeds) {
    std::string crlf, cr;
    for (char ch : house(3)) {
        if (ch == '\n') {
            crlf += "\r\n";
            cr += '\r';
        } else {
            crlf += ch;
            cr += ch;
        }
    }
    // Blank runs inside a line stay blanks: a CR never joins two lines.
    const std::string kinds[] = {house(3), crlf, cr};
    std::vector<TempDir> dirs(3);
    for (std::size_t i = 0; i < 3; ++i) {
        fs::create_directory(dirs[i].path / "tmp");
        dirs[i].write("house.dxf", kinds[i]);
        EXPECT_EQ(shell(dirs[i], environment(dirs[i]) + " " + kRender + " --keep house.dxf picture.png"), 0);
    }
    const std::string rdx = dirs[0].read("out.rdx");
    EXPECT_NE(rdx.find("HELLO WORLD"), std::string::npos) << "the text value keeps both words";
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i == 1 ? "CR LF" : "CR");
        for (const char* file : {"out.rdx", "DOOR.blx", "TABLE.blx", "picture.png"})
            EXPECT_EQ(dirs[i].read(file), dirs[0].read(file)) << file;
    }
}

}  // namespace
}  // namespace zelk
