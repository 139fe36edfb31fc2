// Drawings with the entities of later releases, the drawing's extents and drawings without a
// LAYER table, through the converter and the pass onto the software display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <sys/wait.h>

#include "support/png_reader.h"
#include "support/dxf_fixtures.h"
#include "support/dxf_generator.h"
#include "support/modern_fixtures.h"
#include "convert_helper.h"
#include "support/record_files.h"
#include "render/extents.h"
#include "render/pass.h"
#include "render/view_setup.h"

namespace zelk::test {
namespace {

using namespace zelk::test;
namespace fs = std::filesystem;

void save_text(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// A drawing converted in the current (scratch) directory and ready to draw.
struct Drawn {
    RenderFixture f;
    std::FILE* rdx = nullptr;
    explicit Drawn(const std::string& dxf_text, std::uint8_t flags = 0) {
        static int serial = 0;
        const std::string name = "drawing" + std::to_string(serial++) + ".dxf";
        save_text(name, dxf_text);
        f.ctx.canvas = &f.ctx.display_canvas;
        int code = 0;
        rdx = convert_file(name, "", f, code);
        EXPECT_NE(rdx, nullptr) << "converter exit " << code;
        f.flags.bits = flags;
        if (rdx) measure_extents(f.tables, f.info, f.flags, rdx, "");
    }
    ~Drawn() {
        if (rdx) std::fclose(rdx);
    }
    void draw(ViewWindow window) {
        std::rewind(rdx);
        draw_record_file(f.ctx, rdx, window, BATCH_VIEW);
    }
    std::vector<int> pixels() {
        std::vector<int> p;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) p.push_back(get_pixel(f.display, x, y));
        return p;
    }
};

int ink(const std::vector<int>& pixels) {
    int n = 0;
    for (int p : pixels) n += p != 0;
    return n;
}

std::vector<GenVertex> wave(int n, double x0, double width = -1) {
    std::vector<GenVertex> v;
    for (int i = 0; i < n; ++i) v.push_back({x0 + i * 0.5, 40 + 20 * std::sin(i * 0.2), width});
    return v;
}

// The POLYLINE side of a long polyline as a writer of releases 10 and 11 would put it down:
// pieces of at most 100 vertices, each starting at the last one's end.
std::string polyline_pieces(const std::vector<GenVertex>& all, bool closed, double width) {
    std::vector<GenVertex> points = all;
    if (closed && all.size() > 100) points.push_back(all.front());
    if (points.size() <= 100) return gen_polyline("0", points, closed, width);
    std::string s;
    for (std::size_t start = 0; start + 1 < points.size(); start += 99) {
        const std::size_t end = std::min(points.size(), start + 100);
        s += gen_polyline("0", {points.begin() + long(start), points.begin() + long(end)}, false, width);
    }
    return s;
}

TEST(LaterReleases, PolylineAndLwPolylineOfTheSameGeometryGiveTheSamePicture) {
    ScratchDirectory dir;
    struct Case {
        const char* label;
        std::vector<GenVertex> vertices;
        bool closed;
        double width;
    };
    const std::vector<GenVertex> square{{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    std::vector<GenVertex> tapered = square;
    tapered[0].width = 4;
    tapered[2].width = 1;
    const Case cases[] = {
        {"open", square, false, 0},
        {"closed", square, true, 0},
        {"wide and closed", square, true, 3},
        {"widths of their own", tapered, false, 0},
        {"250 vertices", wave(250, 2), false, 0},
        {"250 vertices, closed and wide", wave(250, 2), true, 0.8},
    };
    const std::string tables = gen_tables({{"0", 3}});
    for (const Case& c : cases) {
        Drawn old_style(gen_drawing(tables, polyline_pieces(c.vertices, c.closed, c.width)), DISPLAY_FILL);
        Drawn new_style(gen_drawing(tables, gen_lwpolyline("0", c.vertices, c.closed, c.width)), DISPLAY_FILL);
        const ViewWindow window{0, 0, 130, 100};
        old_style.draw(window);
        new_style.draw(window);
        const auto a = old_style.pixels(), b = new_style.pixels();
        EXPECT_GT(ink(a), 100) << c.label;
        EXPECT_TRUE(a == b) << c.label << ": pixels differ";
    }
}

// An ELLIPSE with equal axes along x is drawn on the chords of the CIRCLE (or ARC) of that
// radius: the same lines, the same pixels.
TEST(LaterReleases, EllipseWithEqualAxesDrawsTheCirclesChords) {
    ScratchDirectory dir;
    struct Case {
        const char* label;
        std::string ellipse, circle;
    };
    const Case cases[] = {
        {"full", dxf_lines({"0", "ELLIPSE", "8", "0", "10", "40", "20", "30", "11", "25", "21", "0", "40", "1.0",
                            "41", "0", "42", "6.283185307179586"}),
         dxf_lines({"0", "CIRCLE", "8", "0", "10", "40", "20", "30", "40", "25"})},
        {"upper half", dxf_lines({"0", "ELLIPSE", "8", "0", "10", "40", "20", "30", "11", "25", "21", "0", "40",
                                  "1.0", "41", "0", "42", "3.141592653589793"}),
         dxf_lines({"0", "ARC", "8", "0", "10", "40", "20", "30", "40", "25", "50", "0", "51", "180"})},
    };
    for (const Case& c : cases) {
        Drawn ellipse(gen_drawing("", c.ellipse)), circle(gen_drawing("", c.circle));
        RecordingCanvas a, b;
        ellipse.f.ctx.canvas = &a;
        circle.f.ctx.canvas = &b;
        ellipse.draw({0, 0, 80, 60});
        circle.draw({0, 0, 80, 60});
        const auto la = a.only(Op::Line), lb = b.only(Op::Line);
        ASSERT_EQ(la.size(), std::size_t(ARC_SEGMENTS)) << c.label;
        ASSERT_EQ(lb.size(), la.size()) << c.label;
        for (std::size_t i = 0; i < la.size(); ++i) {
            EXPECT_EQ(la[i].x, lb[i].x) << c.label << " chord " << i;
            EXPECT_EQ(la[i].y, lb[i].y) << c.label << " chord " << i;
        }
        ellipse.f.ctx.canvas = &ellipse.f.ctx.display_canvas;
        circle.f.ctx.canvas = &circle.f.ctx.display_canvas;
        ellipse.draw({0, 0, 80, 60});
        circle.draw({0, 0, 80, 60});
        EXPECT_TRUE(ellipse.pixels() == circle.pixels()) << c.label;
    }
}

// The extents hold everything drawn: inserts under their scale and rotation, texts at one
// height a character, and nothing of hidden layers.
TEST(Extents, BoundEverythingThePassDraws) {
    ScratchDirectory dir;
    const std::string blocks = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "BOX", "70",
                                          "0", "10", "0", "20", "0", "0", "LINE", "8", "0", "10", "0", "20", "0",
                                          "11", "10", "21", "0", "0", "ENDBLK", "0", "ENDSEC"});
    const std::string tables = gen_tables({{"0", 7}, {"OFF", -3}});
    struct Case {
        const char* label;
        std::string entities;
        bool found;
        ViewWindow box;
    };
    const Case cases[] = {
        {"a line", dxf_lines({"0", "LINE", "8", "0", "10", "-5", "20", "2", "11", "7", "21", "-3"}), true,
         {-5, -3, 7, 2}},
        {"an insert turned 90 and scaled 3",
         dxf_lines({"0", "INSERT", "8", "0", "2", "BOX", "10", "100", "20", "200", "41", "3", "42", "3", "50",
                    "90"}),
         true, {100, 200, 100, 230}},
        {"a text of 4 characters, height 2", dxf_lines({"0", "TEXT", "8", "0", "10", "1", "20", "1", "40", "2",
                                                        "1", "ABCD"}),
         true, {1, 1, 9, 3}},
        {"a point and a circle", dxf_lines({"0", "POINT", "8", "0", "10", "-50", "20", "0", "0", "CIRCLE", "8",
                                            "0", "10", "0", "20", "0", "40", "10"}),
         true, {-50, -10, 10, 10}},
        {"hidden layers draw nothing", dxf_lines({"0", "LINE", "8", "OFF", "10", "0", "20", "0", "11", "1000",
                                                  "21", "1000", "0", "POINT", "8", "0", "10", "3", "20", "4"}),
         true, {3, 4, 3, 4}},
        {"a wide polyline turning back counts by its centre line, not its far mitre point",
         gen_polyline("0", {{0, 0}, {10, 0}, {0, 0.5}}, false, 2), true, {0, 0, 10, 0.5}},
        {"nothing at all", "", false, {}},
    };
    for (const Case& c : cases) {
        Drawn d(gen_drawing(tables + blocks, c.entities));
        EXPECT_EQ(d.f.info.has_extents, c.found) << c.label;
        if (!c.found) {
            const ViewWindow w = extents_window(d.f.info);
            EXPECT_TRUE(w.x_min == 0 && w.y_min == 0 && w.x_max == 100 && w.y_max == 100) << c.label << ": the limits";
            continue;
        }
        EXPECT_NEAR(d.f.info.extents.x_min, c.box.x_min, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.y_min, c.box.y_min, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.x_max, c.box.x_max, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.y_max, c.box.y_max, 1e-3) << c.label;
    }
}

// The window holds the extents with 3% of their size to spare on every side, in the screen's
// 4:3 shape (so the view set-up cuts nothing off), centred on them and no larger than that.
TEST(Extents, WindowIsAFewPercentLargerInTheScreensShapeAndNeverEmpty) {
    struct Case {
        const char* label;
        ViewWindow extents;
        double width, height;  // the window's size
    };
    const Case cases[] = {
        {"wider than the screen", {0, 0, 100, 50}, 106, 79.5},
        {"a little wider than high", {0, 0, 110, 100}, 106 * 4 / 3.0, 106},
        {"higher than wide", {-5, 10, 5, 40}, 31.8 * 4 / 3, 31.8},
        {"a horizontal line: a square of its length", {10, 5, 30, 5}, 21.2 * 4 / 3, 21.2},
        {"a single point: one unit", {2, 3, 2, 3}, 1.06 * 4 / 3, 1.06},
    };
    for (const Case& c : cases) {
        DrawingInfo info;
        info.has_extents = true;
        info.extents = c.extents;
        const ViewWindow w = extents_window(info);
        EXPECT_NEAR(double(w.x_max) - w.x_min, c.width, 1e-3) << c.label;
        EXPECT_NEAR(double(w.y_max) - w.y_min, c.height, 1e-3) << c.label;
        EXPECT_NEAR((w.x_min + w.x_max) / 2, (c.extents.x_min + c.extents.x_max) / 2, 1e-4) << c.label;
        EXPECT_NEAR((w.y_min + w.y_max) / 2, (c.extents.y_min + c.extents.y_max) / 2, 1e-4) << c.label;
        const ViewWindow fitted = fitted_window(w, SCREEN_WIDTH, SCREEN_HEIGHT);
        EXPECT_NEAR(fitted.y_min, w.y_min, 1e-4) << c.label << ": the set-up keeps it";
        EXPECT_NEAR(fitted.x_min, w.x_min, 1e-4) << c.label;
    }
    // The whole float range: held where its size still fits a float.
    DrawingInfo info;
    info.has_extents = true;
    info.extents = {-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
    const ViewWindow w = extents_window(info);
    EXPECT_EQ(w.x_min, -FLT_MAX / 2);
    EXPECT_EQ(w.y_max, FLT_MAX / 2);
    EXPECT_TRUE(std::isfinite(double(w.x_max) - w.x_min));
}

// Where ink lies on the screen: the share of the drawing area's columns and rows that hold any.
struct InkSpread {
    double columns = 0, rows = 0;
};

template <class Pixel>
InkSpread ink_spread(Pixel pixel) {
    std::vector<bool> cols(SCREEN_WIDTH), rows(SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (pixel(x, y)) cols[std::size_t(x)] = rows[std::size_t(y)] = true;
    return {double(std::count(cols.begin(), cols.end(), true)) / SCREEN_WIDTH,
            double(std::count(rows.begin(), rows.end(), true)) / SCREEN_HEIGHT};
}

// A generated drawing as many are: no TABLES, limits left at their defaults, the geometry far
// away from them.
std::string far_away_drawing() {
    const std::string entities =
        gen_lwpolyline("CUT", {{5000, 3000}, {5400, 3000}, {5400, 3300}, {5000, 3300}}, true) +
        dxf_lines({"0", "LINE", "8", "CUT", "10", "5000", "20", "3000", "11", "5400", "21", "3300"});
    return gen_drawing(gen_header_limits(0, 0, 420, 297), entities);
}

TEST(Extents, DrawingOutsideItsLimitsFillsTheScreenAtItsExtents) {
    ScratchDirectory dir;
    Drawn d(far_away_drawing());
    d.draw(d.f.info.limits);
    EXPECT_EQ(ink(d.pixels()), 0) << "at the limits nothing shows";
    d.draw(extents_window(d.f.info));
    const InkSpread s = ink_spread([&](int x, int y) { return get_pixel(d.f.display, x, y) == 15; });
    EXPECT_GT(s.columns, 0.9);
    EXPECT_GT(s.rows, 0.9);
}

// Without any layer rows the entities are drawn white, not in the background colour.
TEST(LaterReleases, DrawingWithoutTablesShowsItsLines) {
    ScratchDirectory dir;
    Drawn d(gen_drawing("", dxf_lines({"0", "LINE", "8", "0", "10", "10", "20", "10", "11", "90", "21", "10", "0",
                                       "LINE", "8", "WALLS", "10", "10", "20", "20", "11", "90", "21", "20"})));
    d.draw({0, 0, 100, 100});
    int white = 0;
    for (int p : d.pixels()) white += p == 15;
    EXPECT_GT(white, 2 * 350) << "both lines, each 80 units of the window's 100 or more";
}

// The circles, arcs, solids, traces and points of a current file and of a release 11 file
// written with handles are drawn in their layer's colour; on a layer that is off, not at all.
TEST(LaterReleases, EntitiesAfterHandlesTakeTheirLayersColour) {
    struct Case {
        const char* label;
        std::string modern, r11;  // the entity as each kind of file writes it
        int colour;               // 0: nothing drawn
        int min_pixels;
    };
    const std::string circle = dxf_lines({"10", "50", "20", "50", "30", "0", "40", "30"});
    const std::string arc = circle + dxf_lines({"50", "0", "51", "180"});
    const std::string quad = dxf_lines({"10", "20", "20", "20", "11", "80", "21", "20", "12", "20", "22", "80",
                                        "13", "80", "23", "80"});
    const std::string point = dxf_lines({"10", "50", "20", "50"});
    const Case cases[] = {
        {"circle", ac1015_entity("CIRCLE", "WALLS", "AcDbCircle", circle), r11_entity("CIRCLE", "WALLS", circle), 12,
         400},
        {"arc on a dashed layer",
         ac1015_entity("ARC", "HIDDEN", "AcDbCircle", circle + dxf_lines({"100", "AcDbArc", "50", "0", "51", "180"})),
         r11_entity("ARC", "HIDDEN", arc), 9, 150},
        {"solid", ac1015_entity("SOLID", "DOORS", "AcDbTrace", quad), r11_entity("SOLID", "DOORS", quad), 10, 20000},
        {"trace", ac1015_entity("TRACE", "DOORS", "AcDbTrace", quad), r11_entity("TRACE", "DOORS", quad), 10, 20000},
        {"point", ac1015_entity("POINT", "WALLS", "AcDbPoint", point), r11_entity("POINT", "WALLS", point), 12, 1},
        {"circle on a layer that is off", ac1015_entity("CIRCLE", "OFF", "AcDbCircle", circle),
         r11_entity("CIRCLE", "OFF", circle), 0, 0},
    };
    for (const Case& c : cases) {
        for (const auto& [kind, text] :
             {std::pair{"AC1015", with_entities(ac1015_tables(), c.modern)},
              std::pair{"release 11", with_entities(r11_tables(), c.r11)}}) {
            SCOPED_TRACE(std::string(c.label) + ", " + kind);
            ScratchDirectory dir;
            Drawn d(text, DISPLAY_FILL);
            d.draw({0, 0, 100, 100});
            std::map<int, int> colours;
            for (int p : d.pixels())
                if (p != 0) ++colours[p];
            if (c.colour == 0) {
                EXPECT_TRUE(colours.empty());
                continue;
            }
            ASSERT_EQ(colours.size(), 1u) << "one colour only, got " << colours.size();
            EXPECT_EQ(colours.begin()->first, c.colour);
            EXPECT_GE(colours.begin()->second, c.min_pixels);
        }
    }
}

// The screen pixel of a world point in the view the last pass drew.
int pixel_of(const Drawn& d, double x, double y) {
    int px, py;
    world_to_pixel(d.f.display, x, y, px, py);
    return get_pixel(d.f.display, px, py);
}

const std::vector<GenBulgeVertex> kRoom{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
const std::vector<GenBulgeVertex> kIsland{{30, 30}, {70, 30}, {70, 70}, {30, 70}};

// A solid hatch with an island: with fill on the ring between the two is filled and the
// island stays background; with fill off, or fast display, both rings are outlined only.
TEST(Hatches, SolidHatchFillsTheRingAndLeavesItsIslandClear) {
    const std::string drawing =
        gen_drawing(gen_tables({{"0", 3}}), gen_hatch("0", {gen_polyline_path(kRoom), gen_polyline_path(kIsland, 16)}, {}));
    struct Case {
        const char* label;
        std::uint8_t flags;
        int ring, island, outside, on_boundary;  // palette indexes expected
    };
    const Case cases[] = {
        {"fill on", DISPLAY_FILL, 10, 0, 0, 10},
        {"fill off", 0, 0, 0, 0, 10},
        {"fill on, fast display", DISPLAY_FILL | DISPLAY_FAST, 0, 0, 0, 10},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        Drawn d(drawing, c.flags);
        d.draw({0, 0, 100, 100});
        for (const auto& [x, y] : {std::pair{20.0, 50.0}, {50.0, 20.0}, {80.0, 80.0}, {15.0, 85.0}})
            EXPECT_EQ(pixel_of(d, x, y), c.ring) << c.label << " in the ring at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{50.0, 50.0}, {35.0, 65.0}, {65.0, 35.0}})
            EXPECT_EQ(pixel_of(d, x, y), c.island) << c.label << " in the island at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{5.0, 50.0}, {95.0, 95.0}})
            EXPECT_EQ(pixel_of(d, x, y), c.outside) << c.label << " outside at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{10.0, 50.0}, {30.0, 50.0}, {50.0, 70.0}})
            EXPECT_EQ(pixel_of(d, x, y), c.on_boundary) << c.label << " on a boundary at " << x << ", " << y;
    }
}

// A wipeout hides what was drawn before it inside its frame, as CAD programs show it, when
// fill is on and fast display off; its frame and what comes after it stay drawn. With fill
// off, or fast display, or on a layer that is off, it hides nothing.
TEST(Wipeouts, HideWhatWasDrawnBeforeThemWhenFillIsOn) {
    auto line = [](double x1, double y1, double x2, double y2) {
        return dxf_lines({"0", "LINE", "8", "0", "10", std::to_string(x1), "20", std::to_string(y1), "11",
                          std::to_string(x2), "21", std::to_string(y2)});
    };
    // The whole of a one-pixel image 20 units a side at (40, 40).
    auto wipeout = [](const char* layer) {
        return dxf_lines({"0", "WIPEOUT", "8", layer, "10", "40", "20", "40", "11", "20", "21", "0", "12", "0", "22",
                          "20", "13", "1", "23", "1"});
    };
    struct Case {
        const char* label;
        const char* layer;
        std::uint8_t flags;
        int under;  // what shows of the earlier line inside the frame
    };
    const Case cases[] = {
        {"fill on", "0", DISPLAY_FILL, 0},
        {"fill off", "0", 0, 15},
        {"fill on, fast display", "0", DISPLAY_FILL | DISPLAY_FAST, 15},
        {"fill on, the wipeout's layer off", "OFF", DISPLAY_FILL, 15},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        Drawn d(gen_drawing(gen_tables({{"0", 7}, {"OFF", -7}}),
                            line(0, 50, 100, 50) + wipeout(c.layer) + line(50, 0, 50, 100)),
                c.flags);
        d.draw({0, 0, 100, 100});
        EXPECT_EQ(pixel_of(d, 45, 50), c.under) << c.label << ": the earlier line inside the frame";
        EXPECT_EQ(pixel_of(d, 55, 50), c.under) << c.label;
        EXPECT_EQ(pixel_of(d, 20, 50), 15) << c.label << ": the earlier line outside the frame";
        EXPECT_EQ(pixel_of(d, 50, 45), 15) << c.label << ": the later line";
        if (std::string_view(c.layer) == "0") {
            EXPECT_EQ(pixel_of(d, 40, 45), 15) << c.label << ": the frame";
        }
    }
}

// ANSI31 lines run across the hatch up to its boundary and not a pixel beyond, and its
// boundary itself is not drawn: the rows inside all hold ink, none outside does.
TEST(Hatches, PatternLinesStopAtTheBoundary) {
    ScratchDirectory dir;
    Drawn d(gen_drawing("", gen_hatch("0", {gen_polyline_path({{20, 20}, {80, 20}, {80, 80}, {20, 80}})}, gen_ansi31(2))),
            DISPLAY_FILL);
    d.draw({0, 0, 100, 100});
    int x1, y1, x2, y2;
    world_to_pixel(d.f.display, 20, 80, x1, y1);
    world_to_pixel(d.f.display, 80, 20, x2, y2);
    int inside = 0, outside = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (get_pixel(d.f.display, x, y) == 0) continue;
            const bool in = x >= x1 - 1 && x <= x2 + 1 && y >= y1 - 1 && y <= y2 + 1;
            (in ? inside : outside) += 1;
        }
    EXPECT_EQ(outside, 0);
    // Lines 6.35 units apart over 60 x 60 units, at 45 degrees: a pixel per step along x.
    const double pixels_per_unit = (x2 - x1) / 60.0;
    const double expected = 60.0 * 60.0 / 6.35 * pixels_per_unit / std::sqrt(2.0);
    EXPECT_NEAR(inside, expected, expected * 0.1);
    for (int y = y1 + 2; y <= y2 - 2; y += 7) {
        int ink = 0;
        for (int x = x1; x <= x2; ++x) ink += get_pixel(d.f.display, x, y) != 0;
        EXPECT_GT(ink, 3) << "row " << y;
    }
    // The middle of the left side lies between two lines: no boundary is drawn there.
    int run = 0, longest = 0;
    for (int y = y1 + 2; y <= y2 - 2; ++y) {
        run = get_pixel(d.f.display, x1, y) != 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 4) << "a boundary line down the left side";
}

// A boundary of a line and a half circle: the fill follows the arc.
TEST(Hatches, ArcEdgeBoundsTheFill) {
    ScratchDirectory dir;
    Drawn d(gen_drawing("", gen_hatch("0", {gen_edge_path({gen_line_edge(20, 30, 80, 30), gen_arc_edge(50, 30, 30, 0, 180)})},
                                      {})),
            DISPLAY_FILL);
    d.draw({0, 0, 100, 100});
    struct Probe {
        double x, y;
        bool filled;
    };
    const Probe probes[] = {{50, 55, true},  {50, 35, true},  {25, 35, true},  {75, 40, true},
                            {50, 65, false}, {50, 25, false}, {22, 55, false}, {78, 55, false}};
    for (const Probe& p : probes) EXPECT_EQ(pixel_of(d, p.x, p.y) != 0, p.filled) << p.x << ", " << p.y;
}

// A hatch keeps its own colour over its layer's, draws nothing on a layer that is off, and
// counts in the extents as drawn: a pattern by its pieces, a solid by its rings, through the
// inserts that place it.
TEST(Hatches, KeepTheirColourAndLayerAndCountInTheExtents) {
    const std::string tables = gen_tables({{"0", 3}, {"OFF", -5}});
    const std::string room = gen_polyline_path({{0, 0}, {10, 0}, {10, 5}, {0, 5}});
    const std::string block = dxf_lines({"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "HATCHED", "70",
                                         "0", "10", "0", "20", "0"}) +
                              gen_hatch("0", {room}, {}) + dxf_lines({"0", "ENDBLK", "0", "ENDSEC"});
    struct Case {
        const char* label;
        std::string entities;
        int colour;  // the one colour drawn, 0 for none
        ViewWindow extents;
    };
    const Case cases[] = {
        {"solid, red of its own", gen_hatch("0", {room}, {}, gen_group(62, "1")), 12, {0, 0, 10, 5}},
        {"solid, the layer's green", gen_hatch("0", {room}, {}), 10, {0, 0, 10, 5}},
        {"on a layer that is off", gen_hatch("OFF", {room}, {}), 0, {}},
        // Horizontal lines one unit apart from y = 0.5: the pieces span 0.5 to 4.5.
        {"a pattern, by its pieces", gen_hatch("0", {room}, {{0, 0, 0.5, 0, 1, {}}}), 10, {0, 0.5, 10, 4.5}},
        {"inserted, turned a quarter and scaled 2",
         dxf_lines({"0", "INSERT", "8", "0", "2", "HATCHED", "10", "100", "20", "200", "41", "2", "42", "2", "50", "90"}),
         10, {90, 200, 100, 220}},
    };
    for (const Case& c : cases) {
        ScratchDirectory dir;
        Drawn d(gen_drawing(tables + block, c.entities), DISPLAY_FILL);
        EXPECT_EQ(d.f.info.has_extents, c.colour != 0) << c.label;
        if (c.colour == 12) {
            // Under -E everything is white, whatever colour the hatch has.
            d.f.flags.entities_only = 1;
            d.draw({-5, -5, 15, 10});
            std::map<int, int> e;
            for (int p : d.pixels())
                if (p != 0) ++e[p];
            EXPECT_EQ(e.size(), 1u) << c.label;
            EXPECT_EQ(e.begin()->first, 15) << c.label;
            d.f.flags.entities_only = 0;
        }
        if (c.colour == 0) continue;
        EXPECT_NEAR(d.f.info.extents.x_min, c.extents.x_min, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.y_min, c.extents.y_min, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.x_max, c.extents.x_max, 1e-3) << c.label;
        EXPECT_NEAR(d.f.info.extents.y_max, c.extents.y_max, 1e-3) << c.label;
        d.draw(extents_window(d.f.info));
        std::map<int, int> colours;
        for (int p : d.pixels())
            if (p != 0) ++colours[p];
        ASSERT_EQ(colours.size(), 1u) << c.label;
        EXPECT_EQ(colours.begin()->first, c.colour) << c.label;
        EXPECT_GT(colours.begin()->second, 1000) << c.label;
    }
}

int run(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZelkRender, ExtentsOptionDrawsTheWholeDrawing) {
    ScratchDirectory dir;
    link_fonts(dir);
    save_text("far.dxf", far_away_drawing());
    const std::string exe = ZELK_RENDER_EXE;
    ASSERT_EQ(run(exe + " far.dxf limits.png"), 0);
    ASSERT_EQ(run(exe + " --extents far.dxf extents.png"), 0);
    RgbImage limits, extents;
    ASSERT_TRUE(read_png("limits.png", limits));
    ASSERT_TRUE(read_png("extents.png", extents));
    auto lit = [](const RgbImage& img) {
        return [&img](int x, int y) {
            const int i = img.index_of(x, y);
            return img.rgb[std::size_t(i)] + img.rgb[std::size_t(i) + 1] + img.rgb[std::size_t(i) + 2] > 0;
        };
    };
    const InkSpread at_limits = ink_spread(lit(limits)), at_extents = ink_spread(lit(extents));
    EXPECT_EQ(at_limits.columns, 0);
    EXPECT_GT(at_extents.columns, 0.9);
    EXPECT_GT(at_extents.rows, 0.9);
    // A drawing that draws nothing keeps its limits: the two pictures are the same.
    save_text("empty.dxf", gen_drawing("", ""));
    ASSERT_EQ(run(exe + " empty.dxf a.png"), 0);
    ASSERT_EQ(run(exe + " --extents empty.dxf b.png"), 0);
    RgbImage a, b;
    ASSERT_TRUE(read_png("a.png", a));
    ASSERT_TRUE(read_png("b.png", b));
    EXPECT_TRUE(a.rgb == b.rgb);
}

}  // namespace
}  // namespace zelk::test
