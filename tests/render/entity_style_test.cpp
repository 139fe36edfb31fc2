// An entity's own colour and line type (BYLAYER, BYBLOCK, its own), paper space, frozen layers
// and every block drawn by its whole name: small drawings through the converter and the pass,
// each line checked in the pen it is drawn with, and the style records that carry it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_helper.h"
#include "render/layers.h"
#include "render/pass.h"
#include "support/dxf_fixtures.h"
#include "support/record_files.h"

namespace zelk::test {
namespace {

struct Pen {
    int colour, mask;
    bool operator==(const Pen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pen& p) {
    return os << "{colour " << p.colour << ", mask 0x" << std::hex << p.mask << std::dec << "}";
}

// The colour and line-style mask in force at every line the pass drew.
std::vector<Pen> pens(const RecordingCanvas& canvas) {
    std::vector<Pen> out;
    int colour = -1, mask = -1;
    for (const Step& s : canvas.steps) {
        if (s.op == Op::Colour) colour = s.value;
        if (s.op == Op::Style) mask = s.value;
        if (s.op == Op::Line) out.push_back({colour, mask});
    }
    return out;
}

// The layers of every case: "0" white, RED, DASH green and dashed, ICE blue and frozen, OFF
// yellow and off.
const std::string kTables =
    dxf_lines({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "5",
               "0", "LAYER", "2", "0", "70", "0", "62", "7", "6", "CONTINUOUS",
               "0", "LAYER", "2", "RED", "70", "0", "62", "1", "6", "CONTINUOUS",
               "0", "LAYER", "2", "DASH", "70", "0", "62", "3", "6", "DASHED",
               "0", "LAYER", "2", "ICE", "70", "1", "62", "5", "6", "CONTINUOUS",
               "0", "LAYER", "2", "OFF", "70", "0", "62", "-2", "6", "CONTINUOUS",
               "0", "ENDTAB", "0", "ENDSEC"});

std::string line(std::initializer_list<std::string_view> groups) {
    return dxf_lines({"0", "LINE"}) + dxf_lines(groups) + dxf_lines({"10", "0", "20", "0", "11", "10", "21", "10"});
}

std::string block(const std::string& name, const std::string& entities) {
    return dxf_lines({"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", "0", "20", "0"}) + entities +
           dxf_lines({"0", "ENDBLK"});
}

std::string insert(const std::string& name, std::initializer_list<std::string_view> groups) {
    return dxf_lines({"0", "INSERT", "2", name}) + dxf_lines(groups) + dxf_lines({"10", "0", "20", "0"});
}

struct Drawing {
    RenderFixture f;
    std::FILE* rdx = nullptr;
    Bytes records;
    Drawing(const std::string& blocks, const std::string& entities) {
        std::string text = kTables;
        if (!blocks.empty()) text += dxf_lines({"0", "SECTION", "2", "BLOCKS"}) + blocks + dxf_lines({"0", "ENDSEC"});
        text += entities_section(entities);
        std::FILE* f_dxf = std::fopen("drawing.dxf", "wb");
        std::fwrite(text.data(), 1, text.size(), f_dxf);
        std::fclose(f_dxf);
        int code = 0;
        rdx = convert_file("drawing.dxf", "", f, code);
        EXPECT_NE(rdx, nullptr) << "converter exit " << code;
        if (rdx) records = read_all(rdx);
    }
    ~Drawing() {
        if (rdx) std::fclose(rdx);
    }
    std::vector<Pen> draw() {
        f.recorder.steps.clear();
        std::rewind(rdx);
        draw_record_file(f.ctx, rdx, {-20, -20, 20, 20}, BATCH_VIEW);
        return pens(f.recorder);
    }
    int style_records() const {
        int n = 0;
        for (const Record& r : split_records(records)) n += r.kind == int(RecordKind::Style);
        return n;
    }
};

TEST(EntityStyle, OwnByLayerAndByBlock) {
    const Pen red{12, MASK_SOLID}, blue{9, MASK_SOLID}, green{10, MASK_SOLID}, white{15, MASK_SOLID};
    struct Case {
        const char* what;
        std::string blocks, entities;
        std::vector<Pen> drawn;
        int style_records;
    };
    const std::string byblock_line = line({"8", "0", "62", "0", "6", "BYBLOCK"});
    const Case cases[] = {
        {"no colour of its own: the layer's", "", line({"8", "RED"}), {red}, 0},
        {"BYLAYER written out: the layer's, and no style record", "",
         line({"8", "RED", "62", "256", "6", "BYLAYER"}), {red}, 0},
        {"a colour of its own", "", line({"8", "RED", "62", "5"}), {blue}, 1},
        {"a colour outside the seven: grey", "", line({"8", "RED", "62", "130"}), {{7, MASK_SOLID}}, 1},
        {"a line type of its own", "", line({"8", "RED", "6", "DASHED"}), {{12, MASK_DASHED}}, 1},
        {"CONTINUOUS on a dashed layer: solid", "", line({"8", "DASH", "6", "CONTINUOUS"}), {green}, 1},
        {"the next entity without its own goes back to the layer's", "",
         line({"8", "RED", "62", "3"}) + line({"8", "RED"}) + line({"8", "RED"}), {green, red, red}, 2},
        {"two entities of the same colour share one style record", "",
         line({"8", "0", "62", "1"}) + line({"8", "DASH", "62", "1"}), {red, {12, MASK_DASHED}}, 1},
        {"BYBLOCK outside any block: white and solid", "", line({"8", "RED", "62", "0", "6", "BYBLOCK"}), {white},
         1},
        {"BYBLOCK takes the insert's colour and line type", block("B", byblock_line),
         insert("B", {"8", "RED", "62", "5", "6", "DOT"}), {{9, MASK_DOT}}, 1},
        {"BYBLOCK in an insert that is BYLAYER takes the insert's layer", block("B", byblock_line),
         insert("B", {"8", "DASH"}), {{10, MASK_DASHED}}, 1},
        // The line lies on layer "0", so it takes the insert's layer DASH's dashes.
        {"a colour of its own inside a block wins over the insert's", block("B", line({"8", "0", "62", "1"})),
         insert("B", {"8", "DASH", "62", "5"}), {{12, MASK_DASHED}}, 1},
        {"BYBLOCK through a BYBLOCK insert takes the outer insert's",
         block("INNER", byblock_line) + block("OUTER", insert("INNER", {"8", "0", "62", "0", "6", "BYBLOCK"})),
         insert("OUTER", {"8", "0", "62", "3"}), {green}, 1},
        {"a block's file starts BYLAYER whatever the insert's style",
         block("B", line({"8", "RED"})), insert("B", {"8", "0", "62", "5"}) + insert("B", {"8", "0"}), {red, red},
         2},
        {"the insert's style is put back after its block", block("B", line({"8", "0", "62", "1"})),
         line({"8", "DASH", "62", "5"}) + insert("B", {"8", "DASH", "62", "5"}) + line({"8", "RED", "62", "5"}),
         // The block's line on "0" is on the insert's layer DASH; the insert's style names that
         // layer, so the line after it needs a style record of its own again.
         {{9, MASK_DASHED}, {12, MASK_DASHED}, blue}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        Drawing d(c.blocks, c.entities);
        if (!d.rdx) continue;
        EXPECT_EQ(d.draw(), c.drawn);
        EXPECT_EQ(d.style_records(), c.style_records);
    }
}

// A block's entities on layer "0" lie on the layer of the insert placing them: its colour,
// line type and visibility; an insert on "0" passes its enclosing insert's layer on.
TEST(EntityStyle, LayerZeroInBlocksTakesTheInsertsLayer) {
    const Pen red{12, MASK_SOLID}, green_dashed{10, MASK_DASHED}, white{15, MASK_SOLID};
    struct Case {
        const char* what;
        std::string blocks, entities;
        std::vector<Pen> drawn;
    };
    const std::string zero_line = line({"8", "0"});
    const Case cases[] = {
        {"inserted on a red layer: red", block("B", zero_line), insert("B", {"8", "RED"}), {red}},
        {"inserted on a dashed layer: its colour and line type", block("B", zero_line), insert("B", {"8", "DASH"}),
         {green_dashed}},
        {"inserted on layer 0: white", block("B", zero_line), insert("B", {"8", "0"}), {white}},
        {"an entity of its own layer keeps it", block("B", line({"8", "DASH"})), insert("B", {"8", "RED"}),
         {green_dashed}},
        {"inserted on an off layer: its layer-0 entities hide, its own-layer ones show",
         block("B", zero_line + line({"8", "RED"})), insert("B", {"8", "OFF"}), {red}},
        {"nested in an insert on an off layer: hidden too",
         block("INNER", zero_line) + block("OUTER", insert("INNER", {"8", "0"})), insert("OUTER", {"8", "OFF"}),
         {}},
        {"nested: an inner insert on 0 passes the outer insert's layer on",
         block("INNER", zero_line) + block("OUTER", insert("INNER", {"8", "0"})), insert("OUTER", {"8", "RED"}),
         {red}},
        {"nested: an inner insert on its own layer gives its layer",
         block("INNER", zero_line) + block("OUTER", insert("INNER", {"8", "DASH"}) + zero_line),
         insert("OUTER", {"8", "RED"}), {green_dashed, red}},
        {"the insert's layer ends with its block", block("B", zero_line),
         insert("B", {"8", "RED"}) + line({"8", "0"}), {red, white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        Drawing d(c.blocks, c.entities);
        if (!d.rdx) continue;
        EXPECT_EQ(d.draw(), c.drawn);
    }
}

TEST(EntityStyle, EntitiesOnlyDrawsEverythingWhite) {
    ScratchDirectory dir;
    Drawing d("", line({"8", "RED", "62", "5"}));
    ASSERT_NE(d.rdx, nullptr);
    d.f.flags.entities_only = 1;
    const std::vector<Pen> drawn = d.draw();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, 15);
}

// A style record cut from its entities by the runs of a pass drawn by threads still colours
// them: each run starts with the style in force where it was cut.
TEST(EntityStyle, RunsOfAThreadedPassKeepTheStyleInForce) {
    ScratchDirectory dir;
    link_fonts(dir);  // a pass is spread over threads only once its fonts are read
    std::string entities;
    for (int i = 0; i < 7; ++i) {
        const std::string y = std::to_string(2 * i - 7);
        entities += dxf_lines({"0", "LINE", "8", "RED", "62", "5", "10", "-10", "20", y, "11", "10", "21", y});
    }
    Drawing one("", entities), spread("", entities);
    ASSERT_TRUE(one.rdx && spread.rdx);
    for (Drawing* d : {&one, &spread}) d->f.ctx.canvas = &d->f.ctx.display_canvas;
    one.f.ctx.pass_threads = 1;
    spread.f.ctx.pass_threads = 4;
    spread.f.ctx.pass_run_records = 1;
    one.draw();
    spread.draw();
    EXPECT_GT(spread.f.ctx.spread_runs, 1u);
    int blue = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            EXPECT_EQ(get_pixel(one.f.display, x, y), get_pixel(spread.f.display, x, y));
            blue += get_pixel(spread.f.display, x, y) == 9;
            if (HasFailure()) return;
        }
    EXPECT_GT(blue, 100);
}

TEST(ModelSpace, PaperSpaceAndViewportsAreNotDrawn) {
    struct Case {
        const char* what;
        std::string entities;
        int lines;
    };
    const Case cases[] = {
        {"a line in paper space", line({"8", "RED", "67", "1"}) + line({"8", "RED"}), 1},
        {"67 = 0 is model space", line({"8", "RED", "67", "0"}), 1},
        {"a paper-space insert and its attributes",
         insert("B", {"8", "0", "67", "1", "66", "1"}) +
             dxf_lines({"0", "ATTRIB", "8", "0", "67", "1", "10", "0", "20", "0", "40", "1", "1", "X", "2", "T", "0",
                        "SEQEND", "8", "0"}),
         0},
        {"a viewport", dxf_lines({"0", "VIEWPORT", "8", "0", "67", "1", "10", "5", "20", "5", "40", "10", "41", "10"}),
         0},
    };
    const std::string blocks = block("B", line({"8", "0"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        Drawing d(blocks, c.entities);
        if (!d.rdx) continue;
        EXPECT_EQ(d.draw().size(), static_cast<std::size_t>(c.lines));
    }
    // Inside a block an entity is drawn wherever the block's inserts put it.
    ScratchDirectory dir;
    Drawing in_block(block("P", line({"8", "RED", "67", "1"})), insert("P", {"8", "0"}));
    ASSERT_NE(in_block.rdx, nullptr);
    EXPECT_EQ(in_block.draw().size(), 1u);
}

// Anonymous blocks are drawn like any other, and two blocks whose names share their first
// eight characters are two blocks: each insert draws its own, in its own colour here.
TEST(Blocks, EveryBlockIsDrawnByItsWholeName) {
    ScratchDirectory dir;
    const std::string blocks = dxf_lines({"0", "BLOCK", "8", "0", "2", "*U1", "70", "1", "10", "0", "20", "0"}) +
                               line({"8", "0", "62", "1"}) + dxf_lines({"0", "ENDBLK"}) +
                               block("PARTNUMBER1", line({"8", "0", "62", "3"})) +
                               block("PARTNUMBER2", line({"8", "0", "62", "5"}));
    Drawing d(blocks, insert("*U1", {"8", "0"}) + insert("PARTNUMBER1", {"8", "0"}) + insert("PARTNUMBER2", {"8", "0"}));
    ASSERT_NE(d.rdx, nullptr);
    EXPECT_EQ(d.draw(), (std::vector<Pen>{{12, MASK_SOLID}, {10, MASK_SOLID}, {9, MASK_SOLID}}));
}

TEST(FrozenLayers, AreHiddenUntilSwitchedOn) {
    ScratchDirectory dir;
    Drawing d("", line({"8", "ICE"}) + line({"8", "RED"}));
    ASSERT_NE(d.rdx, nullptr);
    const std::vector<LayerEntry>& rows = d.f.tables.layers.entries;
    ASSERT_EQ(field_string(rows[3].name), "ICE");
    EXPECT_EQ(rows[3].visible, 0) << "shown off in the layer control";
    EXPECT_EQ(d.draw(), (std::vector<Pen>{{12, MASK_SOLID}}));
    d.f.tables.layers.entries[3].visible = 1;  // what the layer control does
    EXPECT_EQ(d.draw(), (std::vector<Pen>{{9, MASK_SOLID}, {12, MASK_SOLID}}));
}

// An insert on a frozen layer is left out whole, its block's lines on other layers too, until
// the layer is switched on; one on a layer that is only off still draws those lines.
TEST(FrozenLayers, InsertOnOneIsNotDrawnAtAll) {
    ScratchDirectory dir;
    // C holds its own RED line and an insert of B on the frozen layer.
    const std::string blocks = block("B", line({"8", "RED"}) + line({"8", "0"})) +
                               block("C", line({"8", "RED"}) + insert("B", {"8", "ICE"}));
    struct Case {
        const char* what;
        std::string entities;
        std::vector<Pen> drawn;
    };
    const Pen red{12, MASK_SOLID}, white{15, MASK_SOLID};
    const Case cases[] = {
        {"on a frozen layer: nothing", insert("B", {"8", "ICE"}), {}},
        {"nested on a frozen layer: only the enclosing block's line", insert("C", {"8", "0"}), {red}},
        {"on a layer that is off: the block's RED line", insert("B", {"8", "OFF"}), {red}},
        {"on a shown layer: both lines", insert("B", {"8", "0"}), {red, white}},
    };
    for (const Case& c : cases) {
        Drawing d(blocks, c.entities);
        ASSERT_NE(d.rdx, nullptr) << c.what;
        EXPECT_EQ(d.draw(), c.drawn) << c.what;
    }
    Drawing d(blocks, insert("B", {"8", "ICE"}) + insert("B", {"8", "RED"}));
    ASSERT_NE(d.rdx, nullptr);
    EXPECT_EQ(d.draw(), (std::vector<Pen>{red, red})) << "the insert after the frozen one is drawn";
    LayerEntry& ice = d.f.tables.layers.entries[3];
    ice.visible = 1;  // what the layer control does when ICE is switched on
    ice.frozen = 0;
    EXPECT_EQ(d.draw(), (std::vector<Pen>{red, {9, MASK_SOLID}, red, red})) << "switched on";
}

}  // namespace
}  // namespace zelk::test
