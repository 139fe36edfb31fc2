// The programs as an installed desktop program: manual pages, the desktop entry and its icon,
// the thumbnailer run the way a file manager runs it, cmake --install and the Debian package.
// A test whose tool is missing says so and is skipped; tools/setup-deps.sh installs them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using zelk::test::TempDir;
using zelk::test::file_text;
using zelk::test::quoted;

bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

Result shell(const std::string& command) {
    TempDir out;
    const fs::path file = out.path / "output";
    const int raw = std::system((command + " > " + quoted(file.string()) + " 2>&1").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(file)};
}

// Runs argv without a shell, as a file manager does, in `dir`, with `env` added.
int spawn(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// "Key=value" lines of a desktop-style file, in its one group.
std::map<std::string, std::string> keys_of(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(file_text(file));
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line[0] != '#' && line[0] != '[') keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// An Exec line split into words, each field code replaced as the desktop does it: after the
// split, so a file name with spaces stays one argument.
std::vector<std::string> expand_exec(const std::string& exec, const std::map<std::string, std::string>& codes) {
    std::vector<std::string> argv;
    std::istringstream in(exec);
    for (std::string word; in >> word;) {
        for (const auto& [code, value] : codes)
            for (auto at = word.find(code); at != std::string::npos; at = word.find(code, at + value.size()))
                word.replace(at, code.size(), value);
        argv.push_back(word);
    }
    return argv;
}

// Width and height from a PNG's header; false when the file is no PNG.
bool png_size(const fs::path& file, int& width, int& height) {
    const std::string s = file_text(file);
    if (s.size() < 24 || s.compare(1, 3, "PNG") != 0 || s.compare(12, 4, "IHDR") != 0) return false;
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
               (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
    };
    width = static_cast<int>(be32(16));
    height = static_cast<int>(be32(20));
    return true;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

const fs::path kDist = ZELK_DIST_DIR;
const fs::path kBuild = ZELK_BUILD_DIR;

TEST(ManualPages, RenderWithoutWarnings) {
    const std::vector<std::string> pages = {"zelk.1", "zelk-render.1"};
    bool linted = false;
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const std::string file = quoted((kDist / page).string());
        if (have_tool("groff")) {
            const Result r = shell("groff -ww -z -man " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.output, "");
            linted = true;
        }
        if (have_tool("mandoc")) {
            const Result r = shell("mandoc -T lint -W style " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.output, "");
            linted = true;
        }
    }
    if (!linted) GTEST_SKIP() << "neither groff nor mandoc is installed (tools/setup-deps.sh installs them)";
}

// The version is the CMake project's; the pages are written by hand and must follow it.
TEST(ManualPages, CarryTheProjectVersion) {
    for (const char* page : {"zelk.1", "zelk-render.1"}) {
        SCOPED_TRACE(page);
        std::ifstream in(kDist / page);
        std::string title;
        std::getline(in, title);
        EXPECT_EQ(title.rfind(".TH ", 0), 0u) << title;
        EXPECT_NE(title.find(std::string("\"ZELK ") + ZELK_VERSION + "\""), std::string::npos) << title;
    }
}

TEST(ManualPages, NameEveryOptionTheHelpNames) {
    if (!have_tool("groff")) GTEST_SKIP() << "groff is not installed (tools/setup-deps.sh installs groff-base)";
    struct Case {
        const char* page;
        std::string exe;
    };
    const Case cases[] = {{"zelk.1", ZELK_EXE}, {"zelk-render.1", ZELK_RENDER_EXE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const Result text = shell("groff -man -Tascii -P-cbou " + quoted((kDist / c.page).string()));
        ASSERT_EQ(text.status, 0);
        const Result help = shell(quoted(c.exe) + " --help");
        ASSERT_EQ(help.status, 0);
        // Every option and variable the usage lists ("  -E ", "  --size N", "  ZELK_VIDEO").
        std::istringstream lines(help.output);
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
            const std::string word = line.substr(2, line.find(' ', 2) - 2);
            if (word[0] != '-' && word.rfind("ZELK_", 0) != 0 && word != "TMPDIR") continue;
            EXPECT_NE(text.output.find(word), std::string::npos) << word;
            ++found;
        }
        EXPECT_GE(found, 8);
    }
}

TEST(DesktopEntry, ValidatesAndOpensADrawingInTheViewer) {
    const fs::path entry = kDist / "zelk.desktop";
    if (have_tool("desktop-file-validate")) {
        const Result r = shell("desktop-file-validate " + quoted(entry.string()));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
    } else {
        std::printf("(desktop-file-validate is not installed: the entry is only read)\n");
    }
    const auto keys = keys_of(entry);
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_NE((";" + keys.at("MimeType")).find(";image/vnd.dxf;"), std::string::npos);
    EXPECT_EQ(keys.at("Icon"), "zelk");

    // The icon, made from the logo when building.
    int w = 0, h = 0;
    ASSERT_TRUE(png_size(kBuild / "zelk.png", w, h));
    EXPECT_GE(w, 64);
    EXPECT_EQ(w, h);

    // A file manager opening a drawing whose folder and name hold spaces.
    TempDir home, folder;
    fs::copy_file(ZELK_SAMPLE_DXF, folder.path / "house plan.dxf");
    std::ofstream(home.path / "script.txt") << "shot " << (home.path / "seen.png").string() << "\nkey a\nkey b\n";
    std::vector<std::string> argv = expand_exec(keys.at("Exec"), {{"%f", (folder.path / "house plan.dxf").string()}});
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], "zelk");
    argv[0] = ZELK_EXE;
    const std::string script = "ZELK_INPUT=" + (home.path / "script.txt").string();
    EXPECT_EQ(spawn(argv, home.path, {"ZELK_VIDEO=headless", script}), 0);
    zelk::test::RgbImage seen;
    ASSERT_TRUE(zelk::test::read_png((home.path / "seen.png").string(), seen));
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < seen.rgb.size(); i += 3)
        colours.insert((seen.rgb[i] << 16) | (seen.rgb[i + 1] << 8) | seen.rgb[i + 2]);
    EXPECT_GE(colours.size(), 4u) << "the drawing is shown in its colours";
    EXPECT_EQ(names_in(folder.path), std::set<std::string>{"house plan.dxf"});
}

// The thumbnailer file's command line as a file manager runs it: %s the size, %i the
// drawing, %o the picture, substituted after the split, in a scratch directory of its own.
struct ThumbnailRun {
    int status = -1;
    bool picture = false;
    int width = 0, height = 0;
    std::size_t colours = 0;
    std::set<std::string> left_in_folder, left_in_cwd, left_in_tmp;
};

ThumbnailRun run_thumbnailer(const fs::path& drawing, const std::string& size) {
    const auto keys = keys_of(kDist / "zelk.thumbnailer");
    TempDir cwd, out, tmp;
    const fs::path picture = out.path / "thumb nail.png";
    std::vector<std::string> argv =
        expand_exec(keys.at("Exec"), {{"%s", size}, {"%i", drawing.string()}, {"%o", picture.string()}});
    EXPECT_EQ(argv.at(0), keys.at("TryExec"));
    argv[0] = ZELK_RENDER_EXE;
    ThumbnailRun r;
    r.status = spawn(argv, cwd.path, {"TMPDIR=" + tmp.path.string()});
    zelk::test::RgbImage img;
    r.picture = fs::exists(picture);
    if (r.picture && zelk::test::read_png(picture.string(), img)) {
        r.width = img.width;
        r.height = img.height;
        std::set<std::uint32_t> colours;
        for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3)
            colours.insert((img.rgb[i] << 16) | (img.rgb[i + 1] << 8) | img.rgb[i + 2]);
        r.colours = colours.size();
    }
    r.left_in_folder = names_in(drawing.parent_path());
    r.left_in_cwd = names_in(cwd.path);
    r.left_in_tmp = names_in(tmp.path);
    return r;
}

TEST(Thumbnailer, RunsAsAFileManagerRunsIt) {
    const auto keys = keys_of(kDist / "zelk.thumbnailer");
    EXPECT_NE((";" + keys.at("MimeType")).find(";image/vnd.dxf;"), std::string::npos);
    TempDir folder;
    const fs::path drawing = folder.path / "my house plan.dxf";
    fs::copy_file(ZELK_SAMPLE_DXF, drawing);
    struct Case {
        std::string size;
        int width, height;
    };
    const Case cases[] = {{"128", 128, 96}, {"256", 256, 192}, {"64", 64, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const ThumbnailRun r = run_thumbnailer(drawing, c.size);
        EXPECT_EQ(r.status, 0);
        ASSERT_TRUE(r.picture);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // Area averaging gives blends of the drawing's few colours; a blank picture has one.
        EXPECT_GT(r.colours, 16u);
        EXPECT_EQ(r.left_in_folder, std::set<std::string>{"my house plan.dxf"});
        EXPECT_TRUE(r.left_in_cwd.empty());
        EXPECT_TRUE(r.left_in_tmp.empty());
    }
}

// Many drawings lie outside their limits; the thumbnail shows the extents, so it is never blank.
TEST(Thumbnailer, ShowsADrawingThatLiesOutsideItsLimits) {
    TempDir folder;
    const fs::path drawing = folder.path / "far away.dxf";
    std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n"
                              "0\nLINE\n8\n0\n10\n9000\n20\n9000\n11\n9400\n21\n9300\n"
                              "0\nCIRCLE\n8\n0\n10\n9200\n20\n9150\n40\n100\n"
                              "0\nENDSEC\n0\nEOF\n";
    const ThumbnailRun r = run_thumbnailer(drawing, "128");
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(r.picture);
    EXPECT_GT(r.colours, 2u) << "the line and the circle, blended into the background";
}

TEST(Thumbnailer, GivesUpOnDrawingsThatNeverEnd) {
    TempDir folder;
    // Endless input, and a pipe nobody writes to: reading either would never end. Neither is
    // a regular file, so both are refused at once, as "Can't open" (status 1). A regular
    // file of 64 GB (sparse, so it takes no room) takes minutes to read: it is given up after
    // the thumbnail's time (status 8).
    const fs::path endless = folder.path / "endless.dxf", pipe = folder.path / "pipe.dxf",
                   huge = folder.path / "huge.dxf";
    fs::create_symlink("/dev/zero", endless);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    { std::ofstream(huge) << "0\nSECTION\n2\nENTITIES\n"; }
    std::error_code ec;
    fs::resize_file(huge, 64ull << 30, ec);
    if (ec) std::printf("(no sparse file of 64 GB here: %s; the time limit is not tried)\n", ec.message().c_str());
    struct Case {
        fs::path drawing;
        int status;
    };
    std::vector<Case> cases = {{endless, 1}, {pipe, 1}};
    if (!ec) cases.push_back({huge, 8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing.filename().string());
        const ThumbnailRun r = run_thumbnailer(c.drawing, "128");
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.picture);
        EXPECT_EQ(r.left_in_folder, (std::set<std::string>{"endless.dxf", "pipe.dxf", "huge.dxf"}));
        EXPECT_TRUE(r.left_in_cwd.empty());
        EXPECT_TRUE(r.left_in_tmp.empty());
    }
}

// The installed tree, under any prefix, works from where it lies.
void expect_installed_tree(const fs::path& root, const fs::path& prefix) {
    for (const char* file : {"bin/zelk", "bin/zelk-render", "share/zelk/zelk.res", "share/zelk/8x5.fon",
                             "share/zelk/20x12.fon", "share/man/man1/zelk.1", "share/man/man1/zelk-render.1",
                             "share/applications/zelk.desktop", "share/thumbnailers/zelk.thumbnailer",
                             "share/icons/hicolor/128x128/apps/zelk.png"})
        EXPECT_TRUE(fs::is_regular_file(root / prefix / file)) << file;
    TempDir work;
    fs::copy_file(ZELK_SAMPLE_DXF, work.path / "house.dxf");
    const fs::path render = root / prefix / "bin/zelk-render";
    EXPECT_EQ(spawn({render.string(), "house.dxf", "house.png"}, work.path), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(png_size(work.path / "house.png", w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(names_in(work.path), (std::set<std::string>{"house.dxf", "house.png"}));
}

bool data_installed_in_configured_prefix() {
    // Then every copy of the program finds its data there, wherever it lies itself.
    return fs::exists(fs::path(ZELK_DATA_DIR) / "20x12.fon");
}

TEST(Install, CmakeInstallPutsEverythingUnderThePrefix) {
    if (data_installed_in_configured_prefix())
        std::printf("(the data is also installed in %s: the run does not show the relative lookup)\n", ZELK_DATA_DIR);
    TempDir root;
    const Result r = shell("cmake --install " + quoted(kBuild.string()) + " --prefix " + quoted(root.path.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    expect_installed_tree(root.path, "");
}

TEST(Install, DebianPackageHoldsEverythingAndRunsUnpacked) {
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup-deps.sh installs dpkg-dev)";
    TempDir out;
    const Result made = shell("cd " + quoted(out.path.string()) + " && cpack --config " +
                              quoted((kBuild / "CPackConfig.cmake").string()) + " -B " + quoted(out.path.string()));
    ASSERT_EQ(made.status, 0) << made.output;
    const fs::path deb = out.path / (std::string("zelk_") + ZELK_VERSION + "_amd64.deb");
    ASSERT_TRUE(fs::exists(deb)) << made.output;

    const Result depends = shell("dpkg-deb -f " + quoted(deb.string()) + " Depends");
    ASSERT_EQ(depends.status, 0);
    for (const char* package : {"libsdl2-2.0-0", "libpng16-16", "libc6"})
        EXPECT_NE(depends.output.find(package), std::string::npos) << depends.output;
    const Result name = shell("dpkg-deb -f " + quoted(deb.string()) + " Package Version Architecture");
    EXPECT_EQ(name.output, std::string("Package: zelk\nVersion: ") + ZELK_VERSION + "\nArchitecture: amd64\n");

    TempDir root;
    const Result unpacked = shell("dpkg-deb -x " + quoted(deb.string()) + " " + quoted(root.path.string()));
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    expect_installed_tree(root.path, "usr");
}

}  // namespace
