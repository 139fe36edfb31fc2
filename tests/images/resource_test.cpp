/*
 * Checks the archive of named pictures and the image blocks it holds. Tests build archive bytes
 * with append_resource_entry or by hand, write them to a temporary zelk.res, open it and fetch by
 * name. A fetch gives the first whole-name match if its data is a complete image block, and the
 * placeholder picture otherwise. Damaged, missing and random archives are held to the same rule,
 * so callers can draw whatever they get.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/display.h"
#include "images/resource.h"
#include "support/temp_dir.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A w x 1 block whose pixels all have `colour`.
Bytes picture(int w, int colour) { return image_block_from_pixels(w, 1, Bytes(static_cast<std::size_t>(w), static_cast<std::uint8_t>(colour))); }

// Entries keep the order given, which decides between duplicate names. A refused entry is reported
// and left out, and the rest is still returned.
Bytes archive_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
    Bytes out;
    for (const auto& [name, data] : entries) EXPECT_TRUE(append_resource_entry(out, name, data));
    return out;
}

struct ArchiveFixture : testing::Test {
    TempDir dir;
    ResourceArchive archive;
    // May be called several times in one test with no close in between, each time replacing the
    // same file, so opening has to cope with an archive that was opened before.
    void open(const Bytes& content) {
        const auto path = dir.write("zelk.res", as_string(content));
        ASSERT_EQ(open_resource_archive(archive, path), 0);
    }
    // Also runs after a failed assertion, and before the temporary directory is destroyed.
    void TearDown() override { close_resource_archive(archive); }
};

TEST(ImageBlock, LayoutIsWidthHeightThenFourPlanesPerRow) {
    // 9 x 1: colours 1, 2, 4, 8 and then 15s; planes of two bytes each.
    const Bytes block = image_block_from_pixels(9, 1, {1, 2, 4, 8, 15, 15, 15, 15, 15});
    const Bytes expected = {9, 0, 1, 0,
                            0x8F, 0x80,   // plane 0: pixels 0 and 4..8
                            0x4F, 0x80,   // plane 1
                            0x2F, 0x80,   // plane 2
                            0x1F, 0x80};  // plane 3
    EXPECT_EQ(block, expected);
    EXPECT_TRUE(is_image_block(block));
    // 9 x 1 needs 4 + 4 * 2 = 12 bytes; with 11 the last plane is cut.
    EXPECT_FALSE(is_image_block(Bytes(block.begin(), block.end() - 1)));
    EXPECT_FALSE(is_image_block({0, 0, 0, 0}));
}

TEST(ImageBlock, PlaceholderIsAVisibleImage) {
    const Bytes block = placeholder_image();
    ASSERT_TRUE(is_image_block(block));
    Display d;
    put_image(d, 0, 0, block.data(), block.size(), WriteMode::Replace);
    // Reads only the low bytes of width and height, which holds for a placeholder under 256 pixels
    // each way.
    const int w = block[0], h = block[2];
    int red = 0, white = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            red += screen_pixel(d, x, y) == 12;
            white += screen_pixel(d, x, y) == 15;
        }
    // Every pixel is one of the two colours, so nothing of the picture is left undrawn as
    // background.
    EXPECT_EQ(red + white, w * h);
    // A one-pixel border has 2 * (w + h) - 4 pixels: 136 for 40 x 30, where this asks for more
    // than 140.
    EXPECT_GT(red, 2 * (w + h));  // more than the border: the cross too
    EXPECT_GT(white, 0);
}

TEST_F(ArchiveFixture, EntryLayoutIsPinned) {
    // An entry is 14 bytes of name ended by a NUL, a two-byte size with the low byte first, and
    // then the data.
    Bytes file = {'a', 'b', 0, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 8, 0};  // bytes after the NUL are ignored
    const Bytes block = {1, 0, 1, 0, 0x80, 0x00, 0x80, 0x00};  // one pixel of colour 5
    file.insert(file.end(), block.begin(), block.end());
    open(file);
    EXPECT_EQ(load_resource(archive, "ab"), block);

    Bytes built;
    ASSERT_TRUE(append_resource_entry(built, "ab", block));
    // Only the name and its NUL are compared, as the bytes behind them carry no meaning.
    EXPECT_EQ(Bytes(built.begin(), built.begin() + 3), (Bytes{'a', 'b', 0}));
    EXPECT_EQ(built[14], 8);
    EXPECT_EQ(built[15], 0);
    EXPECT_EQ(built.size(), 16u + 8u);
}

TEST_F(ArchiveFixture, LookupsFindTheFirstMatch) {
    const std::string name13 = "thirteenchars";  // with its terminator in the 14th byte
    ASSERT_EQ(name13.size(), 13u);
    const Bytes big = image_block_from_pixels(300, 50, Bytes(300 * 50, 9));  // 2-byte size field matters
    // The big block has 4 + 50 * 4 * 38 = 7604 bytes, 0x1DB4. A reader using only the low byte
    // would step 180 bytes ahead and miss the entries after it.
    open(archive_of({{"first", picture(3, 1)},
                     {"twice", picture(5, 2)},
                     {"big", big},
                     {"twice", picture(7, 3)},
                     {name13, picture(2, 4)},
                     {"last", picture(4, 6)}}));
    struct Case {
        std::string name;
        Bytes expected;
    };
    // Out of file order, with "first" asked for again at the end, so each lookup has to start from
    // the beginning of the file.
    const Case cases[] = {{"first", picture(3, 1)}, {"last", picture(4, 6)}, {"twice", picture(5, 2)},
                          {name13, picture(2, 4)},  {"big", big},            {"first", picture(3, 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_resource(archive, c.name), c.expected);
    }
}

TEST_F(ArchiveFixture, AnythingElseGivesThePlaceholder) {
    const Bytes good = picture(3, 1);
    // "empty" and "junk" are found by name, but their data is no image block: the five junk bytes
    // claim a width of 513.
    const Bytes entries = archive_of({{"good", good}, {"empty", {}}, {"junk", {1, 2, 3, 4, 5}}});
    open(entries);
    const Bytes placeholder = placeholder_image();
    // Whole names only: "goodbye" begins with the entry's name "good" but is another name.
    for (const char* name : {"missing", "Good", "goo", "goodbye", "", "empty", "junk", "fourteenchars_"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load_resource(archive, name), placeholder);
    }
    EXPECT_EQ(load_resource(archive, "good"), good);  // and the archive still works afterwards
}

TEST_F(ArchiveFixture, DamagedArchivesAreNotReadPastTheirEnd) {
    const Bytes whole = archive_of({{"a", picture(3, 1)}, {"b", picture(8, 2)}});
    struct Case {
        const char* what;
        std::size_t keep;  // bytes of `whole` kept
    };
    // Entry "a" takes 16 + 8 bytes, so the header of "b" starts at 24. The cuts leave 47, 34 and
    // 40 of the 48 bytes.
    const Case cases[] = {{"cut inside the data", whole.size() - 1},
                          {"cut inside the header", 16 + 8 + 10},
                          {"cut right after the header", 16 + 8 + 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(Bytes(whole.begin(), whole.begin() + static_cast<long>(c.keep)));
        EXPECT_EQ(load_resource(archive, "b"), placeholder_image());
        // Damage further back must not cost the entries in front of it.
        EXPECT_EQ(load_resource(archive, "a"), picture(3, 1));
    }
    // A size field running past the end, and a name without its terminator.
    Bytes lying = whole;
    // The size becomes 65535, far more than the 32 bytes that follow the first header.
    lying[14] = 0xFF;
    lying[15] = 0xFF;
    open(lying);
    EXPECT_EQ(load_resource(archive, "a"), placeholder_image());
    // All 14 name bytes are letters, so a reader looking for the NUL must stop at the end of the
    // field.
    Bytes unterminated(16, 'n');
    unterminated[14] = 0;
    unterminated[15] = 0;
    open(unterminated);
    EXPECT_EQ(load_resource(archive, "nnnnnnnnnnnnn"), placeholder_image());
}

TEST(Archive, MissingFileIsNotCreatedAndFetchesStillGiveImages) {
    TempDir dir;
    const auto path = (dir.path / "zelk.res").string();
    ResourceArchive archive;
    EXPECT_EQ(open_resource_archive(archive, path), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(archive.file, nullptr);
    // Fetching works with no file open, and closing twice in a row is allowed.
    EXPECT_EQ(load_resource(archive, "zoomo"), placeholder_image());
    close_resource_archive(archive);
    close_resource_archive(archive);
}

TEST(Archive, BuilderRefusesWhatTheLayoutCannotHold) {
    Bytes out;
    EXPECT_FALSE(append_resource_entry(out, "fourteenchars_", picture(1, 1)));
    // 65536 needs a third size byte, while 65535 is the most that two can hold.
    EXPECT_FALSE(append_resource_entry(out, "big", Bytes(65536, 0)));
    // A refused entry adds nothing, not even its header.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(append_resource_entry(out, "max", Bytes(65535, 0)));
}

}  // namespace
}  // namespace zelk

namespace zelk {
namespace {

// Whatever the bytes, every fetch is an image block.
TEST_F(ArchiveFixture, ArbitraryBytesAlwaysGiveAnImage) {
    // A fixed seed repeats the same 200 archives on each run, so a failure can be reproduced.
    std::uint32_t seed = 777;
    auto next = [&] { seed = seed * 1103515245u + 12345u; return static_cast<std::uint8_t>(seed >> 16); };
    for (int round = 0; round < 200; ++round) {
        Bytes content = archive_of({{"a", picture(3, 1)}});
        const int n = next();
        // The bytes follow one good entry, where the next header belongs. Even rounds use only 0,
        // 1 and 2, which makes short names and small sizes likely and lets the search walk through
        // more entries; odd rounds use the full range.
        for (int i = 0; i < n; ++i) content.push_back(round % 2 ? next() : static_cast<std::uint8_t>(next() % 3));
        open(content);
        for (const char* name : {"a", "b", "", "\x01"}) EXPECT_TRUE(is_image_block(load_resource(archive, name)));
    }
}

}  // namespace
}  // namespace zelk
