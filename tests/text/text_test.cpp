#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "devices/display.h"
#include "core/program_exit.h"
#include "support/temp_dir.h"
#include "text/text.h"

using zelk::test::TempDir;

namespace zelk {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of `colour` on the screen.
Pixels pixels_of(const Display& d, int colour) {
    Pixels out;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (screen_pixel(d, x, y) == colour) out.insert({x, y});
    return out;
}

Pixels rect(int x1, int y1, int x2, int y2) {
    Pixels out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) out.insert({x, y});
    return out;
}

// A hand-made font of 3 rows and 2 columns: 'A' a full block, 'B' one pixel in the top-left
// corner, 'C' rows with bits above the width, plus the characters the marks use.
struct TextFixture : testing::Test {
    TempDir dir;
    Display d;
    TextState st;
    void SetUp() override {
        load_font(st.font, dir.write("t.fon", "3 2\nA 3 3 3\nB 2 0 0\nC FD FC FE\n' 1 0 0\nT 3 0 0\ns 3 3 0\nS 3 3 3 3"));
        enter_graphics_mode(d);
        st.text_colour = 5;
        st.shadow_colour = 9;
    }
};

TEST_F(TextFixture, AnglesPlaceTheGlyphAroundItsAnchor) {
    struct Case {
        int angle;
        Pixels expected;
    };
    const Case cases[] = {
        {0, rect(100, 97, 101, 99)},    // rows ay-rows..ay-1, columns ax..ax+width-1
        {90, rect(97, 99, 99, 100)},    // columns ax-rows..ax-1, rows ay-width+1..ay
        {180, rect(99, 101, 100, 103)},
        {270, rect(101, 100, 103, 101)},
        {360, rect(100, 97, 101, 99)},  // whole turns change nothing
        {-90, rect(101, 100, 103, 101)},
        {45, rect(100, 100, 100, 100)},  // truncated cosine and sine: everything on the start point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        enter_graphics_mode(d);
        draw_string(d, st, 100, 100, "A", c.angle, 0, 0);
        EXPECT_EQ(pixels_of(d, 5), c.expected);
    }
}

TEST_F(TextFixture, StepsBlanksAndMissingCharacters) {
    struct Case {
        const char* text;
        int angle, spacing;
        Pixels expected;
    };
    auto both = [](Pixels a, const Pixels& b) { a.insert(b.begin(), b.end()); return a; };
    const Case cases[] = {
        {"AA", 0, 1, both(rect(10, 47, 11, 49), rect(13, 47, 14, 49))},
        {"A  A", 0, 0, both(rect(10, 47, 11, 49), rect(16, 47, 17, 49))},   // two blanks, two steps
        {"AxA", 0, 0, both(rect(10, 47, 11, 49), rect(12, 47, 13, 49))},    // x is not in the font
        {"AA", 90, 2, both(rect(7, 49, 9, 50), rect(7, 45, 9, 46))},        // upward, 4 apart
        {"AA", 270, -1, both(rect(11, 50, 13, 51), rect(11, 51, 13, 52))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        enter_graphics_mode(d);
        draw_string(d, st, 10, 50, c.text, c.angle, c.spacing, 0);
        EXPECT_EQ(pixels_of(d, 5), c.expected);
    }
}

TEST_F(TextFixture, BitsAboveTheWidthAreNotDrawn) {
    draw_string(d, st, 10, 50, "C", 0, 0, 0);
    EXPECT_EQ(pixels_of(d, 5), (Pixels{{11, 47}, {10, 49}}));  // FD, FC, FE: low two bits 01, 00, 10
}

TEST_F(TextFixture, FontBuiltBeyondTheLimitsIsHeldToThem) {
    st.font.rows = 100;
    st.font.width = 40;
    st.font.glyphs[0].rows.fill(0xFFFFFFFFu);
    draw_string(d, st, 10, 200, "A", 0, 0, 0);
    EXPECT_EQ(pixels_of(d, 5), rect(10, 140, 41, 199));  // 60 rows of 32 pixels
}

TEST_F(TextFixture, ShadowFallsDownRightInTheShadowColour) {
    for (int angle : {0, 90}) {
        SCOPED_TRACE(angle);
        enter_graphics_mode(d);
        draw_string(d, st, 10, 50, "B", angle, 0, 2);
        const Pixels ink = pixels_of(d, 5);
        ASSERT_EQ(ink.size(), 1u);
        const auto [x, y] = *ink.begin();
        EXPECT_EQ(pixels_of(d, 9), (Pixels{{x + 1, y + 1}, {x + 2, y + 2}}));
    }
}

// A glyph wholly beyond the viewport is passed over without stepping through its pixels. Swept
// across each edge of a small viewport, at every right angle, bold and with a shadow, the
// clipped drawing shows exactly the part of the unclipped one inside the viewport, and counts
// the same work.
TEST_F(TextFixture, GlyphsAcrossTheViewportEdgesAreClippedExactly) {
    constexpr int kLeft = 100, kTop = 100, kRight = 140, kBottom = 140;
    int compared = 0;
    for (int angle : {0, 90, 180, 270})
        for (bool bold : {false, true})
            for (int depth : {0, 2})
                for (int along = kLeft - 8; along <= kRight + 8; ++along) {
                    // The anchor runs along the middle row, then along the middle column.
                    for (const bool across_x : {true, false}) {
                        const int x = across_x ? along : 120, y = across_x ? 120 : along;
                        Display full, clipped;
                        enter_graphics_mode(full);
                        enter_graphics_mode(clipped);
                        set_viewport(clipped, kLeft, kTop, kRight, kBottom);
                        auto draw = [&](Display& on, int px, int py) {
                            st.text_colour = 5, st.shadow_colour = 9;
                            if (bold)
                                draw_string_bold(on, st, px, py, "A", angle, 0, depth);
                            else
                                draw_string(on, st, px, py, "A", angle, 0, depth);
                        };
                        draw(full, x, y);
                        draw(clipped, x - kLeft, y - kTop);
                        SCOPED_TRACE(testing::Message() << "angle " << angle << " bold " << bold << " depth "
                                                        << depth << " at " << x << "," << y);
                        ASSERT_EQ(clipped.work, full.work);
                        for (int py = kTop - 10; py <= kBottom + 10; ++py)
                            for (int px = kLeft - 10; px <= kRight + 10; ++px) {
                                const bool inside = px >= kLeft && px <= kRight && py >= kTop && py <= kBottom;
                                ASSERT_EQ(screen_pixel(clipped, px, py), inside ? screen_pixel(full, px, py) : 0)
                                    << px << "," << py;
                                compared += inside && screen_pixel(full, px, py) != 0;
                            }
                    }
                }
    EXPECT_GT(compared, 0);
}

// Strings of several glyphs set what their glyphs set pixel by pixel, with the same work: a
// font 20 pixels wide, so glyphs straddle the screen's 64-pixel words; glyphs overlapping
// (spacing below their width), running leftwards (below minus the width), cut by each edge
// of the viewport, at the screen's right edge; level both ways up and turned either way.
TEST_F(TextFixture, StringsSetWhatTheirGlyphsSetPixelByPixel) {
    TextState wide;
    load_font(wide.font, dir.write("w.fon", "4 20\nW FFFFF 80001 AAAAA 12345\nV 00001 F0F0F 8 C0003\n"));
    struct Case {
        const char* text;
        int x, y, spacing;
        int vp_x1, vp_y1, vp_x2, vp_y2;  // absolute
    };
    const Case cases[] = {
        {"WVW", 50, 100, 0, 0, 0, 639, 479},
        {"WV WVVW", 12, 100, -14, 0, 0, 639, 479},
        {"WVWV", 300, 100, -30, 0, 0, 639, 479},
        {"WVW V", -10, 20, 1, 70, 100, 200, 150},
        {"VWVWV", 100, 30, 3, 70, 100, 200, 150},
        {"WVW", 2, 2, 0, 70, 100, 200, 150},
        {"WWVWW", 600, 479, 0, 0, 0, 639, 479},
        {"WV", 60, 200, 0, 0, 0, 639, 479},  // turned, the glyph rows reach a word's first column
        {"VW", 67, 300, 2, 0, 0, 639, 479},
        {"WV", 102, 200, 0, 0, 0, 639, 479},  // upside down, the last glyph reaches a word's last column
    };
    for (const Case& c : cases)
        for (const int angle : {0, 180, 90, 270}) {
            SCOPED_TRACE(testing::Message() << c.text << " at " << c.x << "," << c.y << " angle " << angle);
            Display drawn, reference;
            for (Display* on : {&drawn, &reference}) {
                enter_graphics_mode(*on);
                set_viewport(*on, c.vp_x1, c.vp_y1, c.vp_x2, c.vp_y2);
                set_colour(*on, 3);
                draw_rectangle(*on, true, 0, 0, 70, 60);  // something under the text
            }
            wide.text_colour = 12;
            draw_string(drawn, wide, c.x, c.y, c.text, angle, c.spacing, 0);
            set_colour(reference, 12);
            const TextDirection dir = text_direction(angle);
            const int pitch = 20 + c.spacing;
            for (int n = 0; c.text[n] != '\0'; ++n) {
                const Glyph* g = find_glyph(wide.font, static_cast<std::uint8_t>(c.text[n]));
                if (!g) continue;
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 20; ++k)
                        if ((g->rows[r] >> (19 - k)) & 1u)
                            set_pixel(reference, c.x + n * pitch * dir.c + k * dir.c - (r - 4) * dir.s,
                                      c.y + n * pitch * dir.s + k * dir.s + (r - 4) * dir.c);
            }
            EXPECT_EQ(drawn.planes, reference.planes);
            EXPECT_EQ(drawn.work, reference.work);
        }
}

TEST_F(TextFixture, BoldDrawsBlocks) {
    draw_string_bold(d, st, 10, 50, "B", 0, 0, 1);
    // The ink pixel (10, 47) becomes the block left of and below it; the shadow block is
    // shifted by one and covered where the ink lies.
    EXPECT_EQ(pixels_of(d, 5), rect(9, 47, 10, 48));
    EXPECT_EQ(pixels_of(d, 9), (Pixels{{11, 48}, {10, 49}, {11, 49}}));
}

TEST_F(TextFixture, MarksChangeColoursAndShadow) {
    set_colour(d, 3);
    draw_string(d, st, 10, 50, "B'+B'-'-B", 0, 0, 0);
    EXPECT_EQ(pixels_of(d, 5), (Pixels{{10, 47}}));
    EXPECT_EQ(pixels_of(d, 6), (Pixels{{12, 47}}));
    EXPECT_EQ(pixels_of(d, 4), (Pixels{{14, 47}}));
    EXPECT_EQ(st.text_colour, 4);  // the change outlives the call
    EXPECT_EQ(get_colour(d), 3);   // the display's own colour comes back

    enter_graphics_mode(d);
    st.text_colour = 5;
    draw_string(d, st, 10, 50, "B'*B'/'/B", 0, 0, 1);
    EXPECT_EQ(pixels_of(d, 9), (Pixels{{11, 48}}));
    EXPECT_EQ(pixels_of(d, 10), (Pixels{{13, 48}}));
    EXPECT_EQ(pixels_of(d, 8), (Pixels{{15, 48}}));
    EXPECT_EQ(st.shadow_colour, 8);
}

TEST_F(TextFixture, ShadowMarksLastForTheCallOnly) {
    draw_string(d, st, 10, 50, "B'sB'SB", 0, 0, 1);
    EXPECT_EQ(pixels_of(d, 9), (Pixels{{11, 48}, {15, 48}}));  // the middle B has none
    EXPECT_EQ(pixels_of(d, 5), (Pixels{{10, 47}, {12, 47}, {14, 47}}));
    enter_graphics_mode(d);
    draw_string(d, st, 10, 50, "'sB", 0, 0, 1);
    draw_string(d, st, 10, 60, "B", 0, 0, 1);  // the next call has its shadow again
    EXPECT_EQ(pixels_of(d, 9), (Pixels{{11, 58}}));
}

TEST_F(TextFixture, ApostropheWithoutAMarkIsDrawn) {
    // 'T: the apostrophe (top row, right column of its cell) and then the T.
    draw_string(d, st, 10, 50, "'T", 0, 0, 0);
    EXPECT_EQ(pixels_of(d, 5), (Pixels{{11, 47}, {12, 47}, {13, 47}}));
    enter_graphics_mode(d);
    draw_string(d, st, 10, 50, "B'", 0, 0, 0);  // at the end of the text
    EXPECT_EQ(pixels_of(d, 5), (Pixels{{10, 47}, {13, 47}}));
}

TEST_F(TextFixture, MarkedColoursStayInTheSixteen) {
    st.text_colour = 15;
    st.shadow_colour = 0;
    draw_string(d, st, 10, 50, "'+'/B", 0, 0, 0);
    EXPECT_EQ(st.text_colour, 15);
    EXPECT_EQ(st.shadow_colour, 0);
}

TEST(TextFont, HeightOnScreenChoosesTheFont) {
    struct Case {
        int h;
        const char* file;
        int size_class, width;
    };
    const Case cases[] = {{5, "5x3.fon", 5, 3},   {6, "8x5.fon", 8, 5},    {8, "8x5.fon", 8, 5},
                          {9, "13x8.fon", 13, 8}, {13, "13x8.fon", 13, 8}, {14, "20x12.fon", 20, 12},
                          {-4, "5x3.fon", 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        const auto f = text_font_for_height(c.h);
        EXPECT_STREQ(f.file_name, c.file);
        EXPECT_EQ(f.size_class, c.size_class);
        EXPECT_EQ(f.width, c.width);
    }
}

TEST(TextFont, HeightInPixels) {
    const ScreenRect area{1, 1, 574, 430};
    const ViewWindow w{0.0f, 0.0f, 100.0f, 429.0f};
    EXPECT_EQ(text_height_pixels(9.5, area, w), 9);
    EXPECT_EQ(text_height_pixels(9.0, area, w), 8);  // the small guard term pulls it just below
    EXPECT_EQ(text_height_pixels(0.5, area, w), 0);
    EXPECT_EQ(text_height_pixels(-6.5, area, w), -6);
    EXPECT_EQ(text_height_pixels(1e30, area, w), 32767);
    EXPECT_EQ(text_height_pixels(std::nan(""), area, w), 0);
    const ViewWindow flat{0.0f, 5.0f, 100.0f, 5.0f};
    EXPECT_EQ(text_height_pixels(1.0, area, flat), 32767);
}

// The TEXT drawer looks its fonts up in the current directory.
struct TextEntityFixture : testing::Test {
    TempDir dir{TempDir::enter};
    Display d;
    TextState st;
    ScreenRect area{1, 1, 574, 430};
    ViewWindow fitted{0.0f, 0.0f, 573.0f, 429.0f};
    TextRecord rec{};
    void SetUp() override {
        enter_graphics_mode(d);
        set_world_window(d, fitted.x_min, fitted.y_min, fitted.x_max, fitted.y_max);
        // Each fixture font has one glyph: 'A', its top-left pixel only.
        dir.write("5x3.fon", "5 3 A 4");
        dir.write("8x5.fon", "8 5 A 10");
        dir.write("13x8.fon", "13 8 A 80");
        dir.write("20x12.fon", "20 12 A 800");
        std::snprintf(rec.text, sizeof rec.text, "AA");
        std::snprintf(rec.layer, sizeof rec.layer, "0");
        rec.x = 100.0f;
        rec.y = 200.0f;
    }
};

TEST_F(TextEntityFixture, FastOnlySetsTheColour) {
    rec.height = 9.5f;
    draw_text_entity(d, st, rec, 11, true, area, fitted);
    EXPECT_EQ(st.text_colour, 11);
    EXPECT_EQ(st.loaded_text_font, 0);
    EXPECT_TRUE(pixels_of(d, 11).empty());
}

TEST_F(TextEntityFixture, BelowOnePixelDrawsAndLoadsNothing) {
    std::filesystem::remove_all(dir.path / "5x3.fon");  // would end the program if it were loaded
    rec.height = 0.5f;
    draw_text_entity(d, st, rec, 11, false, area, fitted);
    EXPECT_EQ(st.loaded_text_font, 0);
    EXPECT_TRUE(st.font.glyphs.empty());
    EXPECT_TRUE(pixels_of(d, 11).empty());
}

TEST_F(TextEntityFixture, CharactersStandTheHeightApartAndTheFontStaysLoaded) {
    rec.height = 9.5f;  // 9 pixels: 13x8.fon, spacing 1
    draw_text_entity(d, st, rec, 11, false, area, fitted);
    EXPECT_EQ(st.loaded_text_font, 13);
    int px = 0, py = 0;
    world_to_pixel(d, 100.0, 200.0, px, py);
    EXPECT_EQ(pixels_of(d, 11), (Pixels{{px, py - 13}, {px + 9, py - 13}}));

    // Same class again: the file is not read a second time.
    std::filesystem::remove(dir.path / "13x8.fon");
    rec.height = 12.5f;
    rec.y = 100.0f;
    EXPECT_NO_THROW(draw_text_entity(d, st, rec, 12, false, area, fitted));
    world_to_pixel(d, 100.0, 100.0, px, py);
    EXPECT_EQ(pixels_of(d, 12), (Pixels{{px, py - 13}, {px + 12, py - 13}}));

    rec.height = 3.5f;  // another class: 5x3.fon is loaded
    draw_text_entity(d, st, rec, 13, false, area, fitted);
    EXPECT_EQ(st.loaded_text_font, 5);
    EXPECT_EQ(st.font.rows, 5);
}

TEST_F(TextEntityFixture, SlantedTextIsShownAtTheNearestRightAngle) {
    rec.height = 9.5f;
    rec.rotation = 80.0f;
    std::snprintf(rec.text, sizeof rec.text, "A");
    draw_text_entity(d, st, rec, 11, false, area, fitted);
    int px = 0, py = 0;
    world_to_pixel(d, 100.0, 200.0, px, py);
    // At 90 the top-left pixel of the cell lands rows columns left of the anchor.
    EXPECT_EQ(pixels_of(d, 11), (Pixels{{px - 13, py}}));
}

TEST_F(TextEntityFixture, MissingFontEndsWithCode7) {
    std::filesystem::remove(dir.path / "20x12.fon");
    rec.height = 40.5f;
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        draw_text_entity(d, st, rec, 11, false, area, fitted);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File: 20x12.fon   NOT FOUND!");
    EXPECT_EQ(code, 7);
}


// Texts of several heights take turns within a pass: each font file is read once for the run
// and kept by its name, so a removed file is not missed once read. A font never read still
// ends the run as before, and a font someone else loaded between passes is not kept under
// the TEXT drawer's name.
TEST_F(TextEntityFixture, FontsTakingTurnsAreReadOncePerRun) {
    auto glyph_at = [&](float height, float y, int colour) {
        rec.height = height;
        rec.y = y;
        draw_text_entity(d, st, rec, colour, false, area, fitted);
        int px = 0, py = 0;
        world_to_pixel(d, 100.0, y, px, py);
        const Pixels got = pixels_of(d, colour);
        return got.empty() ? -1 : py - got.begin()->second;  // rows above the anchor: the font's
    };
    EXPECT_EQ(glyph_at(9.5f, 200, 1), 13);
    EXPECT_EQ(glyph_at(3.5f, 150, 2), 5);
    std::filesystem::remove(dir.path / "13x8.fon");
    std::filesystem::remove(dir.path / "5x3.fon");
    EXPECT_EQ(glyph_at(9.5f, 100, 3), 13) << "kept from its first reading";
    EXPECT_EQ(glyph_at(3.5f, 50, 4), 5);
    EXPECT_EQ(st.loaded_text_font, 5);

    // Between passes a window loads a font of its own into the current one, 5x3.fon, which
    // is then read again when next needed.
    dir.write("5x3.fon", "5 3 A 4");
    dir.write("pop.fon", "8 5 B 10");
    load_font(st.font, (dir.path / "pop.fon").string());
    st.loaded_text_font = 0;  // as every pass starts
    EXPECT_EQ(glyph_at(7.5f, 250, 5), 8) << "8x5.fon read, the window's font not taken for it";
    EXPECT_EQ(glyph_at(3.5f, 300, 6), 5);
    std::filesystem::remove(dir.path / "8x5.fon");
    EXPECT_EQ(glyph_at(7.5f, 350, 7), 8);

    release_text_fonts(st);
    EXPECT_TRUE(st.font.glyphs.empty());
    EXPECT_TRUE(st.text_fonts.empty());
    testing::internal::CaptureStdout();
    int code = -1;
    try {
        glyph_at(9.5f, 400, 8);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File: 13x8.fon   NOT FOUND!");
    EXPECT_EQ(code, 7) << "released fonts are read again, and missed";
}

}  // namespace
}  // namespace zelk
