// Whole drawings through the converter and the pass: the bundled sample as a person would
// look at it, every corpus drawing without a crash, and the zelk-render command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "convert_helper.h"
#include "support/record_files.h"
#include "render/pass.h"
#include "support/corpus.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

// Uses the world-to-pixel mapping held in the fixture's display, so call it once the pass has
// drawn.
int colour_at(RenderFixture& f, double wx, double wy) {
    int px, py;
    world_to_pixel(f.display, wx, wy, px, py);
    return get_pixel(f.display, px, py);
}

TEST(SampleDrawing, BatchViewShowsLayersBlocksAndFills) {
    ScratchDirectory dir;
    link_fonts(dir);
    RenderFixture f;
    // Draws into the display's pixels instead of the recorder, since the probes below read pixels
    // back.
    f.ctx.canvas = &f.ctx.display_canvas;
    int code;
    // The slash is needed because convert_file joins directory and file name as plain text. The
    // file it returns is the caller's to close.
    std::FILE* rdx = convert_file(ZELK_SAMPLE_DXF, dir.path.string() + "/", f, code);
    ASSERT_NE(rdx, nullptr) << "converter exit " << code;
    EXPECT_FLOAT_EQ(f.info.limits.x_max, 160);
    // The test never sets this flag itself; it has to come from the converted drawing, and the
    // filled probes depend on it.
    EXPECT_TRUE(f.flags.has(DISPLAY_FILL));
    run_batch_view(f.ctx, rdx);
    std::fclose(rdx);

    struct Probe {
        const char* what;
        double x, y;
        int colour;
    };
    // Coordinates are in drawing units. Probes of filled shapes can lie anywhere inside them, but
    // those of thin lines must land on the line's own pixel; colour 0 is the untouched background.
    const Probe probes[] = {
        {"outer wall, white", 20, 55, 15},
        {"chimney solid filled", 130, 90, 15},
        {"north arrow filled, yellow", 153, 23, 14},
        {"threshold trace filled, green", 44, 17.75, 10},
        {"front door leaf from its block, green", 40, 25, 10},
        {"door turned 270: leaf runs east from the hinge", 85, 76, 10},
        {"window block stretched along the north wall, cyan", 30, 100, 11},
        {"table circle through the nested block, magenta", 112 + 7.2, 62, 13},
        {"headboard, a wide polyline, filled", 38, 95, 13},
        {"inside a room stays background", 100, 45, 0},
        {"the layer that is off draws nothing", 8, 6, 0},
    };
    for (const Probe& p : probes) EXPECT_EQ(colour_at(f, p.x, p.y), p.colour) << p.what;
    // A chair of the table: nested insert at 1.2 x 1.2, 9 units out: its seat lies near
    // (112 + 10.8, 62) and is drawn in magenta somewhere on its outline.
    int magenta = 0;
    // Walks a vertical line at x = 120.4 in steps of 0.1, adding one for each magenta pixel. One
    // hit is enough, as the exact outline pixel is not fixed here.
    for (double y = 58; y <= 66; y += 0.1) magenta += colour_at(f, 112 + 10.8 - 2.4, y) == 13;
    EXPECT_GT(magenta, 0);
}

TEST(Corpus, EveryDrawingConvertsAndRendersWithoutACrash) {
    const fs::path corpus = ZELK_CORPUS_DIR;
    ZELK_REQUIRE_CORPUS(corpus);
    int drawn = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::string ext = entry.path().extension().string();
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold. Lowering the extension lets files named .DXF in too.
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".dxf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        for (bool entities_only : {false, true}) {
            // A new directory and fixture for each run keep record files, block files and tables
            // of one drawing out of the next.
            ScratchDirectory dir;
            link_fonts(dir);
            RenderFixture f;
            f.ctx.canvas = &f.ctx.display_canvas;
            f.flags.entities_only = entities_only ? 1 : 0;
            int code;
            std::FILE* rdx = convert_file(entry.path().string(), dir.path.string() + "/", f, code);
            // A null result means convert_file has already closed its files, so there is nothing
            // to release before moving on.
            if (!rdx) {
                EXPECT_EQ(code, 4) << "only 'not a full DXF' may refuse a drawing";
                continue;
            }
            // Set after conversion, since the converter is handed these flags and may change them.
            // Fills are thereby tried even on drawings that do not ask for them.
            f.flags.bits |= DISPLAY_FILL;
            EXPECT_NO_THROW(run_batch_view(f.ctx, rdx));
            // A second pass over the same file draws the same picture.
            const std::vector<std::uint8_t> first = f.display.planes[0];
            // Nothing rewinds the file here, so run_batch_view must find its own start, and state
            // left by the first pass must not alter the second. Only the first plane is compared.
            EXPECT_NO_THROW(run_batch_view(f.ctx, rdx));
            EXPECT_EQ(f.display.planes[0], first);
            std::fclose(rdx);
            ++drawn;
        }
    }
    // Without this, a corpus with no drawings, or with every one refused, would pass.
    EXPECT_GT(drawn, 0);
}

// Unpacks the wait status that std::system returns into the exit code. Anything but a normal exit
// gives -1, a status no test expects.
int run(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks only at the directory's top level, for the record file or any block file.
bool any_record_files(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string ext = e.path().extension().string();
        if (e.path().filename() == "out.rdx" || ext == ".blx") return true;
    }
    return false;
}

// Relative names and dir.path must mean the same place, so the test relies on the scratch
// directory being the current one. The run without --keep comes first, because the second leaves
// the very files whose absence is checked.
TEST(ZelkRender, WritesThePictureAndLeavesNothingBehindUnlessAsked) {
    ScratchDirectory dir;
    const std::string exe = ZELK_RENDER_EXE;
    const std::string sample = ZELK_SAMPLE_DXF;
    ASSERT_EQ(run(exe + " " + sample + " plan.png"), 0);
    ASSERT_TRUE(fs::exists("plan.png"));
    std::ifstream png("plan.png", std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    // A PNG file starts with one non-ASCII byte followed by these three letters. The buffer is
    // zeroed, so a short read fails the comparison.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(any_record_files(dir.path));

    ASSERT_EQ(run(exe + " -F -X:300 -y:200 --keep " + sample + " kept.png"), 0);
    EXPECT_TRUE(fs::exists("kept.png"));
    EXPECT_TRUE(fs::exists("out.rdx"));
    EXPECT_TRUE(fs::exists("DOOR.blx"));
}

TEST(ZelkRender, BadCommandLinesAndFilesGetAStatus) {
    ScratchDirectory dir;
    const std::string exe = ZELK_RENDER_EXE;
    // Bytes that open as a file but hold no drawing, to tell status 4 apart from the status for a
    // missing file.
    write_file("junk.dxf", {0x00, 0xFF, 0x10, 'x', '\n'});
    struct Case {
        const char* label;
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"no arguments", "", 64},
        {"one file only", "a.dxf", 64},
        {"three files", "a.dxf b.png c", 64},
        {"missing drawing", "missing.dxf out.png", 1},
        {"binary junk is not a full DXF", "junk.dxf out.png", 4},
        {"picture cannot be written", std::string(ZELK_SAMPLE_DXF) + " no/such/dir/out.png", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(exe + " " + c.args), c.status) << c.label;
        EXPECT_FALSE(fs::exists("out.png")) << c.label;
    }
    // Checked after every case, including the last, where the drawing is good and only the picture
    // cannot be written, so a late failure must clean up as well.
    EXPECT_FALSE(any_record_files(dir.path));
}

}  // namespace
}  // namespace zelk::test
