// The pictures themselves, pinned: the sample, every corpus drawing and a small generated
// drawing, each drawn in several views, and the hash of every picture compared with the one
// in picture_hashes.inc. Speed work on the renderer must leave every picture as it was; a
// change that alters pictures on purpose updates the lines it changes there and says why.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert_helper.h"
#include "support/record_files.h"
#include "test_drawings.h"
#include "render/extents.h"
#include "render/pass.h"
#include "support/corpus.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

struct PinnedHash {
    const char* drawing;
    const char* view;
    std::uint64_t hash;
};

constexpr PinnedHash kPinned[] = {
#include "picture_hashes.inc"
};

// The drawing's own extents from its header, when it gives them: the limits of many drawings
// hold nothing, so the extents view is the one that shows what they draw.
bool header_extents(const fs::path& dxf, ViewWindow& out) {
    std::ifstream in(dxf, std::ios::binary);
    std::string line, previous;
    double v[4] = {};
    int found = 0;
    int want = -1;  // 0 and 1: EXTMIN x, y; 2 and 3: EXTMAX x, y
    while (std::getline(in, line) && found < 4) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::size_t start = line.find_first_not_of(' ');
        const std::string token = start == std::string::npos ? "" : line.substr(start);
        if (token == "$EXTMIN") want = 0;
        else if (token == "$EXTMAX") want = 2;
        else if (want >= 0 && (previous == "10" || previous == "20")) {
            const int index = want + (previous == "20");
            v[index] = std::atof(token.c_str());
            ++found;
            if (previous == "20") want = -1;
        }
        if (token == "ENDSEC" && found > 0) break;
        previous = token;
    }
    if (found < 4 || !(v[2] > v[0]) || !(v[3] > v[1])) return false;
    out = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
    return true;
}

struct Computed {
    std::string drawing, view;
    std::uint64_t hash;
};

// True when every pixel of the screen is colour 0.
bool all_black(const Display& d) {
    for (const auto& plane : d.planes)
        for (std::uint8_t b : plane)
            if (b != 0) return false;
    return true;
}

// Converts one drawing and draws each view of it, fresh each time as the viewer does it.
void draw_views(const fs::path& dxf, const std::string& name, std::vector<Computed>& out) {
    ScratchDirectory dir;
    link_fonts(dir);
    RenderFixture f;
    f.ctx.canvas = &f.ctx.display_canvas;
    int code;
    std::FILE* rdx = convert_file(dxf.string(), dir.path.string() + "/", f, code);
    if (!rdx) {
        out.push_back({name, "refused", std::uint64_t(code)});
        return;
    }
    ViewWindow extents;
    const bool has_extents = header_extents(dxf, extents);
    struct View {
        const char* name;
        ViewWindow window;
        std::uint8_t bits;
        bool needs_extents;
    };
    const ViewWindow limits = f.info.limits;
    const View views[] = {
        {"limits", limits, 0, false},
        {"limits fill", limits, DISPLAY_FILL, false},
        {"limits fast", limits, DISPLAY_FAST | DISPLAY_FILL, false},
        {"limits zoom 10x fill", zoomed_tenfold(limits), DISPLAY_FILL, false},
        {"extents fill", extents, DISPLAY_FILL, true},
        {"extents zoom 10x fill", zoomed_tenfold(extents), DISPLAY_FILL, true},
    };
    bool any_black = false;
    for (const View& v : views) {
        if (v.needs_extents && !has_extents) continue;
        f.flags.bits = v.bits;
        std::rewind(rdx);
        draw_record_file(f.ctx, rdx, v.window, BATCH_VIEW);
        out.push_back({name, v.name, picture_hash(f.display)});
        any_black = any_black || all_black(f.display);
    }
    // A view that shows nothing can only catch something appearing: such a drawing is also
    // pinned at the extents it draws, measured as the E command measures them (a drawing
    // that draws nothing has none, and its black views say all there is).
    if (any_black) {
        f.flags.bits = 0;
        measure_extents(f.tables, f.info, f.flags, rdx, dir.dir());
    }
    if (any_black && f.info.has_extents) {
        const ViewWindow drawn = extents_window(f.info);
        for (const View& v : {View{"drawn extents", drawn, 0, false}, View{"drawn extents fill", drawn, DISPLAY_FILL, false}}) {
            f.flags.bits = v.bits;
            std::rewind(rdx);
            draw_record_file(f.ctx, rdx, v.window, BATCH_VIEW);
            out.push_back({name, v.name, picture_hash(f.display)});
        }
    }
    std::fclose(rdx);
}

void compare(const std::vector<Computed>& computed) {
    std::map<std::pair<std::string, std::string>, std::uint64_t> pinned;
    for (const PinnedHash& p : kPinned) pinned[{p.drawing, p.view}] = p.hash;
    // A pin of a drawing drawn here whose view was not drawn checks nothing any more.
    std::set<std::pair<std::string, std::string>> drawn_views;
    std::set<std::string> drawn_drawings;
    for (const Computed& c : computed) drawn_views.insert({c.drawing, c.view}), drawn_drawings.insert(c.drawing);
    for (const auto& [key, hash] : pinned)
        if (drawn_drawings.count(key.first) && !drawn_views.count(key))
            ADD_FAILURE() << key.first << ", " << key.second << ": pinned, but that view is no longer drawn";
    const bool print = std::getenv("ZELK_PRINT_PICTURE_HASHES") != nullptr;
    for (const Computed& c : computed) {
        char line[200];
        std::snprintf(line, sizeof line, "{\"%s\", \"%s\", 0x%016llxULL},", c.drawing.c_str(), c.view.c_str(),
                      static_cast<unsigned long long>(c.hash));
        if (print) std::printf("%s\n", line);
        const auto it = pinned.find({c.drawing, c.view});
        if (it == pinned.end()) {
            ADD_FAILURE() << "no pinned hash; add to picture_hashes.inc:\n" << line;
            continue;
        }
        EXPECT_EQ(it->second, c.hash) << c.drawing << ", " << c.view
                                      << ": the picture changed; if on purpose, pin it with the reason:\n"
                                      << line;
    }
}

TEST(PictureHashes, SampleDrawing) {
    std::vector<Computed> computed;
    draw_views(ZELK_SAMPLE_DXF, "house.dxf", computed);
    ASSERT_EQ(computed.size(), 4u) << "the sample gives no extents: its limits show it whole";
    // The hashes only mean something when the pictures show the drawing.
    EXPECT_NE(computed[0].hash, computed[1].hash) << "fill on changes the sample's picture";
    compare(computed);
}

TEST(PictureHashes, GeneratedDrawing) {
    ScratchDirectory dir;
    const std::string path = write_generated_drawing(dir.path, 0.25);
    ASSERT_FALSE(path.empty());
    std::vector<Computed> computed;
    draw_views(path, "generated 0.25 MB", computed);
    compare(computed);
}

TEST(PictureHashes, CorpusDrawings) {
    ZELK_REQUIRE_CORPUS(ZELK_CORPUS_DIR);
    const std::vector<fs::path> files = dxf_files_in(ZELK_CORPUS_DIR);
    std::vector<Computed> computed;
    for (const fs::path& p : files) draw_views(p, p.filename().string(), computed);
    EXPECT_GT(files.size(), 20u);
    compare(computed);
}

}  // namespace
}  // namespace zelk::test
