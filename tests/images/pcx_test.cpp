/*
 * Checks PCX writing in layers: the run-length encoder on bare byte lines, the 128-byte header on
 * given sizes, then whole files that write_pcx makes from image blocks. File tests build a block
 * from pixels or save it from a Display, write it into a temporary directory and compare the bytes
 * or decode them again. Decoded pictures are judged against the screen's colour numbers, looked up
 * in PCX_PALETTE. The failure tests cover refused blocks, unwritable paths and a write that breaks
 * off midway, which must leave an older file as it was.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/display.h"
#include "images/pcx.h"
#include "images/resource.h"
#include "support/pcx_decoders.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeat(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// A file that cannot be opened gives an empty vector, not an error, so a missing output shows up
// as a wrong size or content in the caller.
Bytes read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first: 0x7F, 0x02 gives 639. There is no bounds check, so `b` needs at least `at` + 2
// bytes.
int le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

struct RunCase {
    const char* what;
    Bytes line;
    Bytes encoded;
};

// A count byte is C0 plus the run length, at most 63, followed by the value: 100 equal bytes
// become C0+63 = FF and C0+37 = E5. A single byte of C0 or more would be read as a count, so it
// has to be written as a run of one.
TEST(PcxRunLength, EncodesEachLineAsOneSequenceOfRuns) {
    const RunCase cases[] = {
        {"100 equal bytes: runs of 63 and 37", repeat(100, 0x00), {0xFF, 0x00, 0xE5, 0x00}},
        {"exactly 63", repeat(63, 0x11), {0xFF, 0x11}},
        {"64: a full run, then a lone byte", repeat(64, 0x11), {0xFF, 0x11, 0x11}},
        {"126: two full runs", repeat(126, 0x22), {0xFF, 0x22, 0xFF, 0x22}},
        {"a lone C5 needs a count", {0xC5}, {0xC1, 0xC5}},
        {"a lone C0 needs a count", {0xC0}, {0xC1, 0xC0}},
        {"a lone 3F stands for itself", {0x3F}, {0x3F}},
        {"a lone BF stands for itself", {0xBF}, {0xBF}},
        {"two equal bytes are a run", {0x01, 0x01}, {0xC2, 0x01}},
        {"changes end runs", {0x01, 0x01, 0x02, 0xC7, 0xC7, 0xC7, 0x03}, {0xC2, 0x01, 0x02, 0xC3, 0xC7, 0x03}},
        // A white row 16 pixels wide: four planes of FF FF, one run through all of them.
        {"a run across the planes of one line", repeat(8, 0xFF), {0xC8, 0xFF}},
        {"an empty line", {}, {}},
    };
    for (const auto& c : cases) {
        Bytes out = {0x99};  // what was there before stays
        encode_pcx_line(c.line.data(), c.line.size(), out);
        // Stops the test before out[0] and begin() + 1 are used on an empty vector.
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], 0x99) << c.what;
        EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.encoded) << c.what;
    }
}

TEST(PcxHeader, FieldsOfA101By101Image) {
    // The header is copied into a vector so that le16 can read its two-byte fields.
    const auto h = pcx_header(101, 101);
    const Bytes b(h.begin(), h.end());
    ASSERT_EQ(b.size(), 128u);
    EXPECT_EQ(b[0], 10);  // manufacturer
    EXPECT_EQ(b[1], 5);   // version
    EXPECT_EQ(b[2], 1);   // run-length
    EXPECT_EQ(b[3], 1);   // bits per pixel in a plane
    EXPECT_EQ(le16(b, 4), 0);
    EXPECT_EQ(le16(b, 6), 0);
    // The corner fields hold the last column and row, not the size, so 101 pixels give 100.
    EXPECT_EQ(le16(b, 8), 100);
    EXPECT_EQ(le16(b, 10), 100);
    EXPECT_EQ(le16(b, 12), 0);
    EXPECT_EQ(le16(b, 14), 0);
    EXPECT_EQ(b[64], 0);
    EXPECT_EQ(b[65], 4);         // planes
    // One bit per pixel in each plane: 101 pixels need 12.6 bytes, rounded up to 13.
    EXPECT_EQ(le16(b, 66), 13);  // bytes per plane line
    EXPECT_EQ(le16(b, 68), 1);   // palette type
    for (std::size_t i = 70; i < 128; ++i) EXPECT_EQ(b[i], 0) << "filler at " << i;

    // Sizes above 256 bring the high bytes into play: 639 is 0x027F, so byte 8 is 7F and byte 9 is
    // 02.
    const auto wide = pcx_header(640, 480);
    EXPECT_EQ(wide[8] | (wide[9] << 8), 639);
    EXPECT_EQ(wide[10] | (wide[11] << 8), 479);
    EXPECT_EQ(wide[66] | (wide[67] << 8), 80);
}

TEST(PcxHeader, PaletteIsTheFixedOneInFullUnits) {
    struct Entry { int index, r, g, b; };
    // Expected values are written out as numbers, so a wrong entry in PCX_PALETTE itself is caught
    // here; the loop further down only compares the header with that table.
    const Entry entries[] = {{0, 0, 0, 0},        {1, 0, 0, 168},      {6, 168, 84, 0},    {7, 168, 168, 168},
                             {8, 84, 84, 84},     {9, 84, 84, 252},    {12, 252, 84, 84},  {15, 252, 252, 252}};
    const auto h = pcx_header(1, 1);
    for (const auto& e : entries) {
        // Three bytes per colour from offset 16: index 15 sits at 61 to 63, just before byte 64.
        const std::size_t at = 16 + 3 * static_cast<std::size_t>(e.index);
        EXPECT_EQ(h[at], e.r) << "index " << e.index;
        EXPECT_EQ(h[at + 1], e.g) << "index " << e.index;
        EXPECT_EQ(h[at + 2], e.b) << "index " << e.index;
    }
    // The table's units are a quarter of the file's, so 63 is stored as 252.
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(h[16 + 3 * i + c], PCX_PALETTE[i][c] * 4);
}

// GoogleTest builds a new fixture for each test, so tests have separate directories and may reuse
// file names.
struct PcxFileTest : ::testing::Test {
    TempDir dir;
    std::string path(const std::string& name) const { return (dir.path / name).string(); }
};

TEST_F(PcxFileTest, RunsStopAtTheEndOfEachScanLine) {
    // 8 x 3 of colour 0: each scan line is four zero bytes, so three runs of 4, not one of 12.
    const Bytes block = image_block_from_pixels(8, 3, Bytes(24, 0));
    ASSERT_EQ(write_pcx(block.data(), block.size(), path("a.pcx")), PCX_WRITTEN);
    const Bytes file = read_file(path("a.pcx"));
    ASSERT_EQ(file.size(), 128u + 6u);
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{0xC4, 0x00, 0xC4, 0x00, 0xC4, 0x00}));
    EXPECT_EQ(le16(file, 8), 7);
    EXPECT_EQ(le16(file, 10), 2);
}

// Each pixel gives one bit to each plane, leftmost pixel in the top bit. Plane 0 has pixel 0 and
// the 15s, 10001111 = 8F, and the ninth pixel starts a second byte, 80.
TEST_F(PcxFileTest, ScanLineIsTheBlockRowPlaneByPlane) {
    // One row of 9 pixels: 1, 2, 4, 8 and five of 15, so the planes differ.
    const Bytes block = image_block_from_pixels(9, 1, {1, 2, 4, 8, 15, 15, 15, 15, 15});
    ASSERT_EQ(write_pcx(block.data(), block.size(), path("p.pcx")), PCX_WRITTEN);
    const Bytes file = read_file(path("p.pcx"));
    EXPECT_EQ(le16(file, 66), 2);
    // 8F 80 4F 80 2F 80 1F 80: every byte below C0 and no two equal in a row.
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{0x8F, 0x80, 0x4F, 0x80, 0x2F, 0x80, 0x1F, 0x80}));
}

TEST_F(PcxFileTest, ReplacesAnOlderFileOfTheSameName) {
    // Much longer than the new file of 132 bytes, so any old tail left behind would show in the
    // size.
    dir.write("old.pcx", std::string(5000, 'x'));
    const Bytes block = image_block_from_pixels(8, 1, Bytes(8, 3));
    ASSERT_EQ(write_pcx(block.data(), block.size(), path("old.pcx")), PCX_WRITTEN);
    EXPECT_EQ(read_file(path("old.pcx")).size(), 128u + 4u);  // planes FF FF 00 00: C2 FF C2 00
}

TEST_F(PcxFileTest, FailuresSayTheFileWasNotWritten) {
    const Bytes block = image_block_from_pixels(8, 2, Bytes(16, 5));
    EXPECT_EQ(write_pcx(block.data(), block.size(), path("no/such/dir/x.pcx")), PCX_CANNOT_WRITE);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "no"));

    // A block shorter than its own width and height is not written, and no file is made.
    EXPECT_EQ(write_pcx(block.data(), block.size() - 1, path("short.pcx")), PCX_CANNOT_WRITE);
    // Three bytes do not even hold the width and height, so the length has to be checked before
    // those are read.
    EXPECT_EQ(write_pcx(block.data(), 3, path("short.pcx")), PCX_CANNOT_WRITE);
    // Width 0 and height 5: complete by its own measure, but without pixels.
    const Bytes empty = {0, 0, 5, 0};
    EXPECT_EQ(write_pcx(empty.data(), empty.size(), path("short.pcx")), PCX_CANNOT_WRITE);
    // The three refused calls share one name, so this check covers them all.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "short.pcx"));

    // A full disk: the header and lines go into the stream's buffer, the failure shows at the end.
    if (std::filesystem::exists("/dev/full")) {
        // Colour 9 sets planes 0 and 3, so a line packs into 14 bytes (4 + 6 + 4) and the whole
        // file into 128 + 64 * 14 = 1024.
        const Bytes big = image_block_from_pixels(640, 64, Bytes(640 * 64, 9));
        EXPECT_EQ(write_pcx(big.data(), big.size(), "/dev/full"), PCX_CANNOT_WRITE);
    }
}

TEST_F(PcxFileTest, AWriteThatFailsLeavesTheOldFileAndNothingElse) {
    // The file size limit stands in for a full disk: a forked child writes with a limit of
    // 4 KB, so the header and the first lines fit and a later write fails.
    dir.write("old.pcx", "an older capture");
    Bytes pixels(640 * 64);
    // Eight pixels further on the colour changes by 56, which is 8 modulo 16, so neighbouring
    // bytes of plane 3 are complements and never form runs. That plane alone takes at least 80
    // bytes a line, 5120 in all, which is past the limit of 4096.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    const Bytes big = image_block_from_pixels(640, 64, pixels);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal's default action would kill the child; ignored, it lets the write fail with
        // EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Cleared so that the EFBIG tested below comes from this call. write_pcx has to keep errno
        // intact through its own cleanup.
        errno = 0;
        const int result = write_pcx(big.data(), big.size(), path("old.pcx"));
        // The exit status carries the result, as a failed expectation in the child would not reach
        // the parent. _exit also keeps the child from running the remaining tests and from
        // flushing output buffers copied from the parent.
        _exit(result == PCX_CANNOT_WRITE && errno == EFBIG ? 0 : 1);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    // A child killed by a signal fails WIFEXITED, so a crash is not taken for success.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "the failure is reported, with its reason";
    const Bytes old = read_file(path("old.pcx"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "an older capture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1)
        << "no partial or temporary file";
}

// A screen area with every colour, an odd width and plane bytes of all kinds.
void paint_pattern(Display& d) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 61; ++x) {
            // For example x = 4, y = 5 gives 1 + 7 + 2 = 10. The last term varies from pixel to
            // pixel, so shifted rows or columns are noticed.
            set_colour(d, ((x / 3) + (y / 5) * 7 + (x * y) % 3) % 16);
            set_pixel(d, 10 + x, 20 + y);
        }
    set_colour(d, 0);  // a band of the background colour
    draw_rectangle(d, true, 10, 30, 70, 33);
}

// (x0, y0) is the screen position of the picture's top left pixel. The assertions inside return
// from this helper only, so a caller goes on with its next area.
void expect_decoded_like_screen(const std::string& file, const Display& d, int x0, int y0, int w, int h) {
    for (const auto& decoder : test::pcx_decoders()) {
        test::DecodedPicture pic;
        std::string error;
        ASSERT_TRUE(decode_pcx(decoder, file, pic, error)) << error;
        ASSERT_EQ(pic.width, w) << decoder.name;
        ASSERT_EQ(pic.height, h) << decoder.name;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int index = screen_pixel(d, x0 + x, y0 + y);
                const std::uint8_t* px = pic.at(x, y);
                const bool same = px[0] == PCX_PALETTE[index][0] * 4 && px[1] == PCX_PALETTE[index][1] * 4 &&
                                  px[2] == PCX_PALETTE[index][2] * 4;
                // Every wrong pixel is counted, but only the first five are printed for each
                // decoder.
                if (!same && ++wrong <= 5)
                    ADD_FAILURE() << decoder.name << ": pixel (" << x << ", " << y << ") of colour " << index
                                  << " decoded as " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
            }
        EXPECT_EQ(wrong, 0) << decoder.name;
    }
}

TEST_F(PcxFileTest, RealDecodersReadBackTheScreenArea) {
    struct Area { int x1, y1, x2, y2; };
    // An odd 61 pixels wide, the same area with its corners swapped, an area reaching beyond the
    // pattern, a single pixel, and 16 pixels that fill two plane bytes exactly.
    const Area areas[] = {{10, 20, 70, 59}, {70, 59, 10, 20}, {0, 0, 100, 100}, {15, 25, 15, 25}, {8, 20, 23, 21}};
    Display d;
    paint_pattern(d);
    for (const auto& a : areas) {
        const std::uint32_t size = image_size(a.x1, a.y1, a.x2, a.y2);
        Bytes block(size);
        save_image(d, a.x1, a.y1, a.x2, a.y2, block.data());
        // Named after the first corner, which differs for each area, so no picture overwrites
        // another.
        const std::string file = path("area" + std::to_string(a.x1) + "_" + std::to_string(a.y1) + ".pcx");
        ASSERT_EQ(write_pcx(block.data(), block.size(), file), PCX_WRITTEN);
        SCOPED_TRACE(file);
        // The corners may come in either order, so the top left is the minimum and the size is the
        // distance plus one.
        expect_decoded_like_screen(file, d, std::min(a.x1, a.x2), std::min(a.y1, a.y2), std::abs(a.x2 - a.x1) + 1,
                                   std::abs(a.y2 - a.y1) + 1);
    }
}

TEST_F(PcxFileTest, GreyBackgroundIsStoredAsBlack) {
    Display d;
    set_palette_entry(d, 0, 44, 44, 44);  // the background shown light grey
    paint_pattern(d);
    Bytes block(image_size(0, 0, 100, 100));
    save_image(d, 0, 0, 100, 100, block.data());
    // write_pcx is given the block and no Display. The block holds colour numbers, so the changed
    // screen palette has no way into the file.
    ASSERT_EQ(write_pcx(block.data(), block.size(), path("grey.pcx")), PCX_WRITTEN);
    for (const auto& decoder : test::pcx_decoders()) {
        test::DecodedPicture pic;
        std::string error;
        ASSERT_TRUE(decode_pcx(decoder, path("grey.pcx"), pic, error)) << error;
        ASSERT_EQ(pic.width, 101);
        const std::uint8_t* corner = pic.at(0, 0);  // outside the pattern: colour 0
        EXPECT_EQ(screen_pixel(d, 0, 0), 0);
        EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << decoder.name;
    }
    expect_decoded_like_screen(path("grey.pcx"), d, 0, 0, 101, 101);
}

}  // namespace
}  // namespace zelk
