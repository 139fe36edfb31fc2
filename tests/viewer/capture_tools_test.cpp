/*
 * Runs the snapshot and photo commands on a headless display with scripted mouse and key input,
 * then checks the saved pictures and everything the commands must leave as they found it. A Bench
 * paints a known pattern and copies the display planes; that copy is the reference both for the
 * decoded PCX files and for finding pixels a command left changed. A script is consumed as the
 * command queries its input, so a Bench has to be built with the whole story before the command is
 * called. Capture counts live in the Bench too, so successive captures in one Bench take
 * successive file numbers. The Album tests cover where the file goes when the directory is
 * missing, blocked, a link or not writable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/devices.h"
#include "support/headless_options.h"
#include "viewer/capture_tools.h"
#include "images/pcx.h"
#include "support/pcx_decoders.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

namespace fs = std::filesystem;

// An inverting square: any shape will do, the commands only install it.
const PointerShape kCamera = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                               0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                              {0, 0, 0, 0, 0x0FF0, 0x0FF0, 0x0FF0, 0x0FF0, 0x0FF0, 0x0FF0, 0, 0, 0, 0, 0, 0},
                              7,
                              7};
// Both corners belong to the area. It lies one pixel inside the frame that Bench draws from (0, 0)
// to (575, 431), so a capture that is off by one at an edge picks up frame pixels and fails the
// comparison.
constexpr ScreenRect kArea{1, 1, 574, 430};
// The text window starts at text row 28, and rows are 16 pixels high: (28 - 1) * 16 = 432.
constexpr int kStatusTop = 432;  // first pixel row of the status lines

// One run of the viewer's screen: a patterned drawing area, the status lines, the pointer
// where the command loop left it, and scripted input.
struct Bench {
    // The devices, the counts and the temporary directory share one lifetime, so everything a test
    // looks at afterwards must be read while its Bench still exists.
    Devices dev;
    TempDir dir;
    CaptureCounts counts;
    std::int16_t background = 0;
    std::vector<std::pair<int, int>> positions;  // what the coordinate readout was given
    // Copy of the four bit planes as they were before the command; painted() reads colours from
    // it.
    std::array<std::vector<std::uint8_t>, 4> before;

    // The start position (px, py) may lie on the panel, to the right of the drawing area. A
    // background of 7 also makes palette entry 0 grey; the pixels keep index 0, so comparisons by
    // index are not affected.
    Bench(const std::string& script, int px, int py, std::int16_t bg = 0) : background(bg) {
        std::string error;
        // ASSERT macros cannot be used in a constructor, so a failure to open is recorded here and
        // construction goes on.
        if (!open_devices_with(dev, test::headless_options(script), error)) ADD_FAILURE() << error;
        Display& d = dev.display;
        enter_graphics_mode(d);
        if (bg == 7) set_palette_entry(d, 0, 44, 44, 44);
        set_colour(d, 14);
        draw_rectangle(d, false, 0, 0, 575, 431);
        for (int y = kArea.y1; y <= kArea.y2; ++y)
            for (int x = kArea.x1; x <= kArea.x2; ++x) {
                // Pixels next to each other in a row or column get different colours, because the
                // last term flips with each step and the jumps of 3 and 5 cannot cancel it. A
                // picture shifted by one pixel therefore fails. For x = 10, y = 7 the sum is 6 + 5
                // + 1, colour 12. The band painted below is the exception.
                set_colour(d, ((x / 5) * 3 + (y / 7) * 5 + ((x ^ y) & 1)) % 16);
                set_pixel(d, x, y);
            }
        set_colour(d, 0);  // a band of background
        draw_rectangle(d, true, 1, 200, 574, 205);
        // Set after the painting, whose loops address the pixels of the whole screen.
        set_viewport(d, kArea.x1, kArea.y1, kArea.x2, kArea.y2);
        set_text_window(d, 28, 1, 30, 70);
        // The horizontal limits reach past the drawing area onto the panel, while the vertical
        // ones match the area. A command has to narrow them for itself and put the vertical ones
        // back, which the tests check.
        mouse_x_limits(dev.mouse, 1, 638);
        mouse_y_limits(dev.mouse, kArea.y1, kArea.y2);
        mouse_move_to(dev.mouse, px, py);
        mouse_show(dev.mouse);
        // Must stay after the last drawing step: whatever is painted later would count as a change
        // made by the command.
        before = d.planes;
    }

    // The callback holds a pointer to this Bench, so a scene must not outlive it. Each call builds
    // a new scene, which lets a test alter one, such as its directory, without touching the Bench.
    CaptureScene scene() {
        return {dev, kArea, background, kCamera,
                [this](int x, int y) { positions.emplace_back(x, y); }, dir.path};
    }
    CaptureResult snapshot() {
        auto s = scene();
        return take_snapshot(s, counts);
    }
    CaptureResult photo() {
        auto s = scene();
        return take_photo(s, counts);
    }

    // Pixels that differ from the painted screen, above the status lines or in them.
    int changed(bool status_lines) const {
        int n = 0;
        // The split is at row 432 and spans the full screen width, so the upper part includes the
        // frame and the panel as well as the drawing area.
        for (int y = status_lines ? kStatusTop : 0; y < (status_lines ? SCREEN_HEIGHT : kStatusTop); ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) n += screen_pixel(dev.display, x, y) != painted(x, y);
        return n;
    }
    // Rebuilds a colour index from the saved planes, where plane p supplies bit p and the leftmost
    // pixel of a byte is its highest bit. Pixel x = 10 is in byte 1 of its row, at bit 5; if it is
    // set in planes 1 and 3 alone, the index is 2 + 8 = 10.
    int painted(int x, int y) const {
        int index = 0;
        for (int p = 0; p < 4; ++p) index |= ((before[p][y * PLANE_STRIDE + x / 8] >> (7 - x % 8)) & 1) << p;
        return index;
    }
    fs::path album(const std::string& name) const { return dir.path / "album" / name; }

    // After a cancel: no file, no count, no trace, no readout; drawing state and limits back.
    void expect_nothing_left() const {
        // Even the directory must be absent: a cancelled command may not create it in advance.
        EXPECT_FALSE(fs::exists(dir.path / "album"));
        EXPECT_EQ(counts.snapshot_count + counts.photo_count, 0);
        EXPECT_EQ(changed(false), 0) << "no trace";
        EXPECT_EQ(changed(true), 0) << "no readout";
        // 0xFFFF is the solid line pattern. A dashed pattern or an XOR write mode left behind
        // would spoil whatever the viewer draws next.
        EXPECT_EQ(dev.display.line_style, 0xFFFF);
        EXPECT_EQ(dev.display.write_mode, WriteMode::Replace);
        EXPECT_EQ(dev.mouse.y_min, kArea.y1);
        EXPECT_EQ(dev.mouse.y_max, kArea.y2);
    }
};

// The status-line text as the display draws it at (3, column) in `colour`.
bool readout_shows(const Display& d, int column, int colour, const std::string& text) {
    // The expected text is drawn on a second display with the same window and compared pixel by
    // pixel, which checks glyphs, colour and position together. Cells are 8 pixels wide and row 3
    // starts at 432 + 32 = 464, so 13 characters at column 55 cover x = 432 to 535. Pixels outside
    // the text's own cells are not compared.
    Display ref;
    set_text_window(ref, 28, 1, 30, 70);
    set_text_colour(ref, colour);
    set_text_position(ref, 3, column);
    output_text(ref, text);
    for (int y = kStatusTop + 32; y < SCREEN_HEIGHT; ++y)
        for (int x = (column - 1) * 8; x < (column - 1 + static_cast<int>(text.size())) * 8; ++x)
            if (screen_pixel(d, x, y) != screen_pixel(ref, x, y)) return false;
    return true;
}

// The file decoded by ImageMagick holds the screen rectangle between the two absolute corners.
void expect_file_shows(const fs::path& file, const Bench& b, int x1, int y1, int x2, int y2) {
    // A failed ASSERT leaves this helper but not the test that called it; the caller carries on
    // with its next line.
    ASSERT_TRUE(fs::exists(file)) << file;
    test::DecodedPicture pic;
    std::string error;
    ASSERT_TRUE(decode_pcx(test::pcx_decoders().front(), file.string(), pic, error)) << error;
    // Both corners are part of the picture, hence the + 1: columns 100 to 220 make a width of 121.
    ASSERT_EQ(pic.width, x2 - x1 + 1);
    ASSERT_EQ(pic.height, y2 - y1 + 1);
    int wrong = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            // The reference is the screen before the command, not the present one, so a box or
            // rectangle that got into the file shows up as wrong pixels.
            const int index = b.painted(x, y);
            const std::uint8_t* px = pic.at(x - x1, y - y1);
            // The expected colours come from PCX_PALETTE, scaled by 4 to the decoder's byte range,
            // and not from the display's current palette.
            wrong += px[0] != PCX_PALETTE[index][0] * 4 || px[1] != PCX_PALETTE[index][1] * 4 ||
                     px[2] != PCX_PALETTE[index][2] * 4;
        }
    EXPECT_EQ(wrong, 0) << file;
}

// The box is drawn and saved where the pointer puts it: around pointer (x, y) it covers the
// absolute pixels x - 50 to x + 50.
void expect_snapshot_of(const fs::path& file, const Bench& b, int x, int y) {
    expect_file_shows(file, b, x - 50, y - 50, x + 50, y + 50);
}

// The box reaches 50 pixels to each side of the pointer, so inside the area 1..574 by 1..430 the
// pointer can only be at x = 51..524 and y = 51..380. The expected positions are the starts and
// moves held to those ranges: (5, 5) becomes (51, 51), and (570, 428) becomes (524, 380). A start
// on the panel is not held to the nearest edge but moved to the middle.
TEST(Snapshot, BoxStaysInsideTheDrawingArea) {
    struct Case { const char* what; int start_x, start_y; const char* moves; int x, y; };
    const Case cases[] = {
        {"in the middle", 300, 150, "", 300, 150},
        {"started near the top left corner", 5, 5, "", 51, 51},
        {"started near the bottom right corner", 570, 428, "", 524, 380},
        {"started on the panel: moved to the middle", 600, 100, "", 286, 214},
        {"pushed against the left edge", 300, 150, "move 2 150\n", 51, 150},
        {"pushed below the bottom", 300, 150, "move 300 479\nwait 3\nmove 320 470\n", 320, 380},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The leading wait keeps the click away from the start of the command, where pending
        // presses are dropped.
        Bench b(std::string("wait 10\n") + c.moves + "wait 3\nclick left\n", c.start_x, c.start_y);
        ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
        EXPECT_EQ(b.dev.mouse.x, c.x);
        EXPECT_EQ(b.dev.mouse.y, c.y);
        expect_snapshot_of(b.album("sshot000.pcx"), b, c.x, c.y);
        EXPECT_EQ(b.counts.snapshot_count, 1);
        EXPECT_EQ(b.changed(false), 0) << "the box is gone";
        EXPECT_TRUE(readout_shows(b.dev.display, 55, 2, "SnapShots:001"));
        // Drawing state and pointer as the command loop expects them back.
        EXPECT_EQ(b.dev.display.line_style, 0xFFFF);
        EXPECT_EQ(b.dev.display.write_mode, WriteMode::Replace);
        EXPECT_EQ(b.dev.mouse.y_min, kArea.y1);
        EXPECT_EQ(b.dev.mouse.y_max, kArea.y2);
        EXPECT_FALSE(mouse_visible(b.dev.mouse));
        // Row 4 is the first row of kCamera's cursor mask that is not zero, so it tells the
        // installed shape from a blank one.
        EXPECT_EQ(b.dev.mouse.shape.cursor_mask[4], kCamera.cursor_mask[4]);
    }
}

TEST(Snapshot, CountsAndNamesFollowEachOther) {
    // One script serves both commands. The second wait has to outlast the end of the first
    // snapshot and the start of the next, or the second click would be dropped as an old one.
    Bench b("wait 10\nmove 100 100\nwait 3\nclick left\nwait 10\nmove 400 300\nwait 3\nclick left\n", 300, 200);
    ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
    ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
    expect_snapshot_of(b.album("sshot000.pcx"), b, 100, 100);
    expect_snapshot_of(b.album("sshot001.pcx"), b, 400, 300);
    EXPECT_EQ(b.counts.snapshot_count, 2);
    // A file is named after the count before the capture, the readout shows the count after it:
    // the second file is 001 and the readout says 002.
    EXPECT_TRUE(readout_shows(b.dev.display, 55, 2, "SnapShots:002"));
}

// A hook in front of the script's own: looks at the screen at every mouse query of a command.
struct Watch {
    // Has to be set before the hook is installed, since watch_poll follows it at every query.
    Bench* bench = nullptr;
    std::set<int> deltas;  // colour changes seen in the drawing area (screen XOR painted)
    int most = 0;          // most pixels changed at one query
};
void watch_poll(void* context) {
    auto& w = *static_cast<Watch*>(context);
    int n = 0;
    for (int y = 0; y < kStatusTop; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (const int delta = screen_pixel(w.bench->dev.display, x, y) ^ w.bench->painted(x, y)) {
                // XOR drawing makes this difference equal to the line colour whatever lies
                // beneath: a 5 under a line of colour 7 turns into 2, and 2 ^ 5 is 7 again.
                // Anything drawn in another way would add further values to the set.
                w.deltas.insert(delta);
                ++n;
            }
    w.most = std::max(w.most, n);
    // Passes the query on to the script host. Without this the moves and clicks would not arrive
    // and the command would have nothing to end it.
    poll_host(w.bench->dev);
}

TEST(Snapshot, BoxIsDashedInColourSevenOnBlackAndEightOnGrey) {
    for (const std::int16_t background : {std::int16_t{0}, std::int16_t{7}}) {
        SCOPED_TRACE(background);
        Bench b("wait 10\nmove 200 200\nwait 3\nclick left\n", 300, 150, background);
        Watch w;
        w.bench = &b;
        // Installed after the Bench is built, because opening the devices sets up the script's own
        // hook, which this one replaces and then calls itself.
        b.dev.mouse.poll_hook = watch_poll;
        b.dev.mouse.poll_context = &w;
        b.dev.mouse.busy_hook = nullptr;  // it shares the context; the script host is never busy
        ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
        EXPECT_EQ(w.deltas, std::set<int>{background == 0 ? 7 : 8});
        // The outline of a 101 x 101 box is 400 pixels; the F0F0 dashes draw half of them.
        EXPECT_GE(w.most, 190);
        // Also shows that the old box is erased before the next one is drawn: two boxes on the
        // screen at once would bring the count near 400.
        EXPECT_LE(w.most, 210);
        EXPECT_EQ(b.changed(false), 0);
    }
}

TEST(Snapshot, RightClickLeavesNothing) {
    Bench b("wait 10\nmove 200 120\nwait 3\nclick right\n", 300, 150);
    EXPECT_EQ(b.snapshot(), CaptureResult::Cancelled);
    b.expect_nothing_left();
}

TEST(Captures, ClosingTheWindowCancels) {
    // A script that ends is a window closed: whatever phase the command is in, it ends at once.
    const char* scripts[] = {"wait 10\nmove 200 120\n", "wait 5\nmove 100 60\n",
                             "wait 5\nmove 100 60\nwait 2\nclick left\nwait 5\nmove 220 180\n"};
    // The scripts stop in three different phases: while the snapshot box is up, before the photo's
    // first corner is clicked, and while its rectangle is being stretched.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(scripts[i]);
        Bench b(scripts[i], 300, 150);
        EXPECT_EQ(i == 0 ? b.snapshot() : b.photo(), CaptureResult::Cancelled);
        b.expect_nothing_left();
        EXPECT_LT(b.dev.polls_after_quit, 10) << "no waiting for the program's own end";
    }
}

TEST(Snapshot, ClicksFromBeforeTheCommandDoNotCount) {
    Bench b("wait 10\nmove 150 150\nwait 3\nclick left\n", 300, 150);
    // If these counted, the left press would save at once around the start (300, 150) and the
    // right one would cancel. The saved picture being centred on (150, 150) shows that both were
    // dropped.
    mouse_host_button(b.dev.mouse, 0, true);   // a left click and a right click still pending
    mouse_host_button(b.dev.mouse, 0, false);
    mouse_host_button(b.dev.mouse, 1, true);
    mouse_host_button(b.dev.mouse, 1, false);
    ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
    expect_snapshot_of(b.album("sshot000.pcx"), b, 150, 150);
}

// Both scripts pick the corners (100, 60) and (220, 180), in opposite order, so they must give the
// same 121 x 121 picture.
const char* kPhotoDownRight = "wait 5\nmove 100 60\nwait 2\nclick left\nwait 5\nmove 220 180\nwait 2\nclick left\n";
const char* kPhotoUpLeft = "wait 5\nmove 220 180\nwait 2\nclick left\nwait 5\nmove 100 60\nwait 2\nclick left\n";

TEST(Photo, EitherDirectionSavesTheSameRectangle) {
    for (const char* script : {kPhotoDownRight, kPhotoUpLeft}) {
        SCOPED_TRACE(script);
        // The start (300, 150) is neither corner, so a corner wrongly taken from the starting
        // position changes the picture.
        Bench b(script, 300, 150);
        ASSERT_EQ(b.photo(), CaptureResult::Saved);
        expect_file_shows(b.album("photo000.pcx"), b, 100, 60, 220, 180);
        EXPECT_EQ(b.counts.photo_count, 1);
        EXPECT_EQ(b.changed(false), 0) << "the rectangle is gone";
        EXPECT_TRUE(readout_shows(b.dev.display, 42, 3, "Photos:001"));
        EXPECT_EQ(b.dev.display.line_style, 0xFFFF);
        EXPECT_EQ(b.dev.display.write_mode, WriteMode::Replace);
        EXPECT_FALSE(mouse_visible(b.dev.mouse));
        // The readout followed the pointer while the corners were picked.
        ASSERT_FALSE(b.positions.empty());
        // Comparing the pointers is enough to tell the scripts apart, since the loop variable
        // holds one of these same two pointers. The last position reported is the second corner,
        // which depends on the direction.
        EXPECT_EQ(b.positions.back(), std::make_pair(script == kPhotoUpLeft ? 100 : 220, script == kPhotoUpLeft ? 60 : 180));
    }
}

TEST(Photo, TheFirstCornerIsWhereTheButtonWentDown) {
    // A window host may hand over a move and the press that follows it in one look at the
    // mouse, between the reading of the pointer and the query of the presses: whichever
    // query takes the click, the corner is the press's own place, not the pointer read before.
    for (int waits = 4; waits <= 9; ++waits) {
        SCOPED_TRACE(waits);
        // The click carries its own position and no move comes before it. The varying wait shifts
        // it across successive queries, so that different ones take it. A corner read from the old
        // pointer would be (300, 150), and the picture would be 81 x 31 instead of 121 x 121.
        const std::string script =
            "wait " + std::to_string(waits) + "\nclick left 100 60\nwait 5\nmove 220 180\nwait 2\nclick left\n";
        Bench b(script, 300, 150);
        ASSERT_EQ(b.photo(), CaptureResult::Saved);
        expect_file_shows(b.album("photo000.pcx"), b, 100, 60, 220, 180);
    }
}

TEST(Photo, WholeDrawingAreaAndStartOnThePanel) {
    // Started over the panel: the pointer goes to the middle, and is then held to the area.
    Bench b("wait 10\nmove 0 0\nwait 2\nclick left\nwait 5\nmove 639 479\nwait 2\nclick left\n", 620, 300);
    // The moves to (0, 0) and (639, 479) lie outside the area and are held to (1, 1) and (574,
    // 430).
    ASSERT_EQ(b.photo(), CaptureResult::Saved);
    ASSERT_FALSE(b.positions.empty());
    // The first position reported is already the middle, so the pointer is moved before the
    // readout is first updated. The values are 573 / 2 and 429 / 2, rounded down.
    EXPECT_EQ(b.positions.front(), std::make_pair(286, 214));
    // The whole drawing area, from its first column and row, and nothing of the frame.
    expect_file_shows(b.album("photo000.pcx"), b, 1, 1, 574, 430);
}

TEST(Captures, EscAndARightClickCancelInEveryPhase) {
    struct Case {
        const char* what;
        bool photo;
        const char* script;
    };
    const Case cases[] = {
        {"snapshot, Esc", false, "wait 10\nmove 200 120\nwait 3\nkey esc\n"},
        {"snapshot, right click", false, "wait 10\nmove 200 120\nwait 3\nclick right\n"},
        {"photo's first corner, Esc", true, "wait 5\nmove 100 60\nwait 2\nkey esc\n"},
        {"photo's first corner, right click", true, "wait 5\nmove 100 60\nwait 2\nclick right\n"},
        {"photo's rectangle, Esc", true, "wait 5\nmove 100 60\nwait 2\nclick left\nwait 5\nmove 220 180\nwait 2\nkey esc\n"},
        {"photo's rectangle, right click", true,
         "wait 5\nmove 100 60\nwait 2\nclick left\nwait 5\nmove 220 180\nwait 2\nclick right\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.script, 300, 150);
        EXPECT_EQ(c.photo ? b.photo() : b.snapshot(), CaptureResult::Cancelled);
        b.expect_nothing_left();
        // A key left in the queue would still be there for whoever reads the keys after the
        // command.
        EXPECT_TRUE(b.dev.keys.codes.empty()) << "the Esc is taken";
    }
    // A right click from before the command cancels nothing.
    Bench kept(kPhotoDownRight, 300, 150);
    mouse_host_button(kept.dev.mouse, 1, true);
    mouse_host_button(kept.dev.mouse, 1, false);
    ASSERT_EQ(kept.photo(), CaptureResult::Saved);
    expect_file_shows(kept.album("photo000.pcx"), kept, 100, 60, 220, 180);
}

TEST(Album, CreatedWhenMissingAndTheFirstCaptureReplacesAnOldFile) {
    Bench b("wait 10\nmove 200 200\nwait 3\nclick left\n", 300, 150);
    fs::create_directory(b.dir.path / "album");
    // Counts start at zero in each Bench as in each run, so the name sshot000.pcx comes round
    // again and the old file has to give way.
    b.dir.write("album/sshot000.pcx", std::string(100000, 'x'));  // from an earlier run
    ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
    expect_snapshot_of(b.album("sshot000.pcx"), b, 200, 200);

    Bench fresh(kPhotoDownRight, 300, 150);
    // Makes sure that the directory found afterwards was made by the command.
    ASSERT_FALSE(fs::exists(fresh.dir.path / "album"));
    ASSERT_EQ(fresh.photo(), CaptureResult::Saved);
    EXPECT_TRUE(fs::is_directory(fresh.dir.path / "album"));
    EXPECT_TRUE(fs::exists(fresh.album("photo000.pcx")));
}

TEST(Album, PathOfACapture) {
    TempDir dir;
    // Missing: made. A file called "album": the capture goes beside it. Already there: used.
    EXPECT_EQ(album_path(dir.path, "a.pcx"), dir.path / "album" / "a.pcx");
    EXPECT_TRUE(fs::is_directory(dir.path / "album"));
    EXPECT_EQ(album_path(dir.path, "b.pcx"), dir.path / "album" / "b.pcx");
    TempDir other;
    other.write("album", "not a directory");
    EXPECT_EQ(album_path(other.path, "a.pcx"), other.path / "a.pcx");
    EXPECT_EQ(album_path({}, "a.pcx"), fs::path("album") / "a.pcx") << "relative to the current directory";

    // Anything but a real directory is no album, and the reason is given.
    struct Case {
        const char* what;
        // Puts the obstacle into base before album_path is called; elsewhere is a separate
        // directory for links to point to. The lambdas capture nothing, which is what lets them
        // convert to this plain function pointer.
        void (*plant)(const fs::path& base, const fs::path& elsewhere);
        std::string why;
    };
    const Case cases[] = {
        {"a link to a directory", [](const fs::path& b, const fs::path& e) { fs::create_directory_symlink(e, b / "album"); },
         "\"album\" is a link, not a directory"},
        {"a link to nothing",
         [](const fs::path& b, const fs::path& e) { fs::create_symlink(e / "new", b / "album"); },
         "\"album\" is a link, not a directory"},
        {"a file", [](const fs::path& b, const fs::path&) { std::ofstream(b / "album") << "x"; },
         "\"album\" is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir base, elsewhere;
        c.plant(base.path, elsewhere.path);
        std::string why;
        EXPECT_EQ(album_path(base.path, "a.pcx", &why), base.path / "a.pcx");
        EXPECT_EQ(why, c.why);
        // In the case of the link to nothing, following the link while making the directory would
        // create "new" in here.
        EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "nothing is made where a link points";
    }
    // The reason is written only when the album is passed over, so the string a caller hands in
    // keeps its old value on success.
    std::string why = "untouched";
    EXPECT_EQ(album_path(dir.path, "c.pcx", &why), dir.path / "album" / "c.pcx");
    EXPECT_EQ(why, "untouched") << "a usable album needs no reason";
}

TEST(Album, ALinkInTheCapturesPlaceIsReplacedNotFollowed) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nothing" : "a link to the user's file");
        Bench b("wait 10\nmove 200 200\nwait 3\nclick left\n", 300, 150);
        TempDir elsewhere;
        const fs::path target = elsewhere.path / "mine.txt";
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before the capture runs.
        if (!dangling) std::ofstream(target) << "the user's own text";
        fs::create_directory(b.dir.path / "album");
        fs::create_symlink(target, b.dir.path / "album" / "sshot000.pcx");
        ASSERT_EQ(b.snapshot(), CaptureResult::Saved);
        // Exactly one entry may remain: the capture itself, under the name the link had.
        EXPECT_EQ(std::distance(fs::directory_iterator(b.dir.path / "album"), fs::directory_iterator()), 1)
            << "no temporary file stays";
        EXPECT_FALSE(fs::is_symlink(b.album("sshot000.pcx")));
        expect_snapshot_of(b.album("sshot000.pcx"), b, 200, 200);
        // For the dangling link this checks that no file was created at the link's target; for the
        // other one, that the user's file was not removed.
        EXPECT_EQ(fs::exists(target), !dangling);
        if (!dangling) {
            EXPECT_EQ(fs::file_size(target), std::string("the user's own text").size());
        }
    }
}

TEST(Album, NoAlbumDirectoryMeansTheFileGoesBesideIt) {
    Bench b(kPhotoDownRight, 300, 150);
    b.dir.write("album", "a file in the way");
    ASSERT_EQ(b.photo(), CaptureResult::Saved);
    expect_file_shows(b.dir.path / "photo000.pcx", b, 100, 60, 220, 180);
    // Writing beside the blocked album is still a success, so the photo is counted as usual.
    EXPECT_EQ(b.counts.photo_count, 1);
}

TEST(Album, CaptureThatCannotBeWrittenIsNotCounted) {
    Bench b("wait 10\nmove 200 200\nwait 3\nclick left\n", 300, 150);
    auto s = b.scene();
    // Changes this scene alone; the Bench keeps its own directory, and the counts are still passed
    // in from it.
    s.directory = b.dir.path / "gone";  // neither "album" nor the file can be made there
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(take_snapshot(s, b.counts), CaptureResult::NotWritten);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string file = (b.dir.path / "gone" / "sshot000.pcx").string();
    // Two steps fail in turn and each prints its line: first the album cannot be made, so the path
    // falls back to the base directory, and then the file cannot be opened there because that
    // directory does not exist either.
    EXPECT_EQ(out, "\"album\" cannot be made (No such file or directory), so the capture is written as " + file +
                       ".\nCan't write the capture " + file + ": No such file or directory!\n");
    // The count goes up only for a file that was written, so the number stays free for the next
    // attempt.
    EXPECT_EQ(b.counts.snapshot_count, 0);
    EXPECT_EQ(b.changed(false), 0);
    EXPECT_EQ(b.changed(true), 0) << "the readout is not written";
    EXPECT_EQ(b.dev.display.write_mode, WriteMode::Replace);
    EXPECT_EQ(b.dev.mouse.y_max, kArea.y2);
}

TEST(Album, ThreeDigitsOfCapturesPerRun) {
    // The limit comes from the three digits in the file names. A count of 999 still gives file 999
    // and becomes 1000; a count of 1000 is refused. A null file name marks the cases that expect a
    // refusal.
    struct Case { const char* what; bool photo; std::int16_t count; CaptureResult result; const char* file; const char* readout; };
    const Case cases[] = {
        {"the last snapshot", false, 999, CaptureResult::Saved, "sshot999.pcx", "SnapShots:1000"},
        {"one snapshot too many", false, 1000, CaptureResult::Refused, nullptr, nullptr},
        {"the last photo", true, 999, CaptureResult::Saved, "photo999.pcx", "Photos:1000"},
        {"one photo too many", true, 1000, CaptureResult::Refused, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.photo ? kPhotoDownRight : "wait 10\nmove 200 200\nwait 3\nclick left\n", 300, 150);
        // A reference into the Bench, so the checks below see the value as the command left it.
        std::int16_t& count = c.photo ? b.counts.photo_count : b.counts.snapshot_count;
        count = c.count;
        // Copied by value, because a command that runs installs its own shape in the mouse.
        const PointerShape shape_before = b.dev.mouse.shape;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.photo ? b.photo() : b.snapshot(), c.result);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.file) {
            EXPECT_TRUE(fs::exists(b.album(c.file)));
            EXPECT_EQ(count, c.count + 1);
            // The readout pads to three digits but does not cut off a fourth, so the last capture
            // shows 1000.
            EXPECT_TRUE(readout_shows(b.dev.display, c.photo ? 42 : 55, c.photo ? 3 : 2, c.readout));
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out, c.photo ? "No more photos in this run: photo999.pcx was the last.\n"
                                   : "No more snapshots in this run: sshot999.pcx was the last.\n");
            EXPECT_EQ(count, c.count);
            // A refusal has to come before the command does anything: no directory, no box, no
            // readout, and the pointer neither hidden nor given a new shape.
            EXPECT_FALSE(fs::exists(b.dir.path / "album"));
            EXPECT_EQ(b.changed(false) + b.changed(true), 0);
            EXPECT_TRUE(mouse_visible(b.dev.mouse)) << "the pointer was not touched";
            EXPECT_EQ(b.dev.mouse.shape.cursor_mask[1], shape_before.cursor_mask[1]);
        }
    }
}

}  // namespace
}  // namespace zelk
