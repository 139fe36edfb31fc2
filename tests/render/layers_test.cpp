/*
 * Checks how a layer name becomes a colour, a line mask and a decision to draw. add_layer fills
 * the fixture's rows in order, so the first one added is row 0, the fallback for unknown names.
 * select_layer then works on the fixture's context, and its outcome is read from the returned 1 or
 * 0, from ctx.entity_colour and from the Colour and Style steps in the recorder.
 */
#include <gtest/gtest.h>

#include "render/layers.h"
#include "recording_canvas.h"

namespace zelk::test {
namespace {

// Names compare whole and with case, and unknown ones give 0xFFFF, a solid line. DASHED2 and DOTS
// would catch a prefix match, dashed a comparison that ignores case.
TEST(LinetypeMask, OnlyTheThreeNamesExactlyAsWritten) {
    struct Case {
        const char* name;
        std::uint16_t mask;
    };
    const Case cases[] = {{"DASHED", 0xF00F}, {"DASHDOT", 0xF18F}, {"DOT", 0x1111},
                          {"dashed", 0xFFFF}, {"DASHED2", 0xFFFF}, {"DOTS", 0xFFFF},
                          {"CONTINUOUS", 0xFFFF}, {"", 0xFFFF}};
    for (const Case& c : cases) EXPECT_EQ(linetype_mask(c.name), c.mask) << c.name;
}

struct SelectCase {
    const char* label;
    const char* entity_layer;
    int result;
    // The loop tests this field alone for the hidden case, so a row with -1 here needs -1 in mask
    // too.
    int colour;      // -1: no colour set
    int mask;        // -1: no mask set
};

TEST(SelectLayer, RowsFallbackAndHiddenLayers) {
    const SelectCase cases[] = {
        {"shown row", "WALLS", 1, 12, 0xF00F},
        {"second row", "DOORS", 1, 3, 0x1111},
        {"hidden row draws nothing and sets nothing", "HIDDEN", 0, -1, -1},
        {"missing layer takes row 0", "NOWHERE", 1, 12, 0xF00F},
        {"names differ in case", "walls", 1, 12, 0xF00F},
        {"empty name is missing too", "", 1, 12, 0xF00F},
    };
    for (const SelectCase& c : cases) {
        RenderFixture f;
        f.add_layer("WALLS", 12, "DASHED");
        f.add_layer("DOORS", 3, "DOT");
        f.add_layer("HIDDEN", 5, "DASHDOT", false);
        // No row uses 99, so a colour left alone can be told from one that was written.
        f.ctx.entity_colour = 99;
        EXPECT_EQ(select_layer(f.ctx, c.entity_layer), c.result) << c.label;
        const auto colours = f.recorder.only(Op::Colour);
        const auto masks = f.recorder.only(Op::Style);
        if (c.colour < 0) {
            EXPECT_TRUE(f.recorder.steps.empty()) << c.label;
            EXPECT_EQ(f.ctx.entity_colour, 99) << c.label;
            continue;
        }
        ASSERT_EQ(colours.size(), 1u) << c.label;
        EXPECT_EQ(colours[0].value, c.colour) << c.label;
        EXPECT_EQ(f.ctx.entity_colour, c.colour) << c.label;
        ASSERT_EQ(masks.size(), 1u) << c.label;
        EXPECT_EQ(masks[0].value, c.mask) << c.label;
    }
}

// The hidden flag counts when the name itself matches, not on the fallback: OFF returns 0, yet
// ELSEWHERE lands on the same row and is drawn in its colour 9.
TEST(SelectLayer, MissingLayerUsesRowZeroEvenWhenItIsHidden) {
    RenderFixture f;
    f.add_layer("OFF", 9, "DASHDOT", false);
    EXPECT_EQ(select_layer(f.ctx, "OFF"), 0);
    EXPECT_EQ(select_layer(f.ctx, "ELSEWHERE"), 1);
    EXPECT_EQ(f.ctx.entity_colour, 9);
    EXPECT_EQ(f.recorder.only(Op::Style).at(0).value, 0xF18F);
}

// Without layer rows, row 0 is all zero: its colour 0 is the background, which would hide the
// whole drawing. Such entities are drawn as the default layer "0", white and solid.
TEST(SelectLayer, NoLayersAtAllDrawsAsTheDefaultLayerWhiteAndSolid) {
    for (const char* layer : {"0", "WALLS", ""}) {
        RenderFixture f;
        // Starting from a dashed mask shows that select_layer sets the solid one itself. Clearing
        // the steps afterwards makes at(0) below its step and not this one.
        f.ctx.canvas->set_line_style(MASK_DASHED);
        f.recorder.steps.clear();
        EXPECT_EQ(select_layer(f.ctx, layer), 1) << layer;
        EXPECT_EQ(f.ctx.entity_colour, 15) << layer;
        EXPECT_EQ(f.recorder.only(Op::Colour).at(0).value, 15) << layer;
        EXPECT_EQ(f.recorder.only(Op::Style).at(0).value, 0xFFFF) << layer;
    }
}

TEST(SelectLayer, EntitiesOnlyDrawsEverythingInWhiteAndLeavesTheMask) {
    RenderFixture f;
    f.add_layer("HIDDEN", 5, "DASHED", false);
    f.flags.entities_only = 1;
    EXPECT_EQ(select_layer(f.ctx, "HIDDEN"), 1);
    EXPECT_EQ(f.ctx.entity_colour, 15);
    EXPECT_EQ(f.recorder.only(Op::Colour).at(0).value, 15);
    EXPECT_TRUE(f.recorder.only(Op::Style).empty());
}

TEST(SelectLayer, FirstMatchingRowWinsAndFullLengthNamesCompareWhole) {
    RenderFixture f;
    const std::string long_name(32, 'L');  // fills the field with no terminator
    f.add_layer("TWICE", 4, "");
    f.add_layer("TWICE", 6, "DOT");
    f.add_layer(long_name, 2, "DOT");
    EXPECT_EQ(select_layer(f.ctx, "TWICE"), 1);
    EXPECT_EQ(f.ctx.entity_colour, 4);
    EXPECT_EQ(select_layer(f.ctx, long_name), 1);
    EXPECT_EQ(f.ctx.entity_colour, 2);
    // 31 of the 32 characters: a comparison that stopped at the shorter length would pick colour
    // 2.
    EXPECT_EQ(select_layer(f.ctx, long_name.substr(0, 31)), 1);
    EXPECT_EQ(f.ctx.entity_colour, 4) << "a shorter name is another layer: row 0";
}

}  // namespace
}  // namespace zelk::test
