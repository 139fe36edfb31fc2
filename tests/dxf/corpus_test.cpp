// Converts every drawing of the shared corpus and compares what we read with the counts that an
// independent DXF library reads in it. Where our reading rules give other counts, the table of
// expected differences names the file and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/dxf_fixtures.h"
#include "mini_json.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using namespace zelk::test;
namespace fs = std::filesystem;

// Converts each corpus drawing and sets its counts of entities, vertices, layers, linetypes and
// blocks against the JSON reading stored beside it. differences() returns the mismatches keyed by
// a short name, and the test looks up each key, with the file name, in the table of these entries.
// The check runs both ways: a mismatch without an entry fails, and so does an entry that no
// mismatch used. Broken record files travel apart, in a failure string that no entry can excuse.
struct ExpectedDifference {
    std::string_view file, what, reason;
};

// Every entry must still occur: a difference that goes away is reported too.
const ExpectedDifference kExpected[] = {
#include "corpus_expected.inc"
};

// Indexed by record kind, so the order must follow the kind numbers; the empty name fills index 0,
// which is no entity.
const char* const kKinds[] = {"", "LINE", "POLYLINE", "TEXT", "CIRCLE", "ARC", "TRACE", "SOLID", "POINT", "INSERT"};

// End records and other kinds outside 1 to 9 are left out, and a kind that does not occur has no
// key, so callers must take a missing key as 0.
std::map<std::string, int> count_kinds(const std::vector<Record>& records) {
    std::map<std::string, int> counts;
    for (const Record& r : records)
        if (r.kind >= 1 && r.kind <= 9) ++counts[kKinds[r.kind]];
    return counts;
}

// The differences between our reading of one drawing and the library's, as "what: ours vs theirs".
std::map<std::string, std::string> differences(const fs::path& dxf, const Json& j, std::string& failure) {
    std::map<std::string, std::string> diff;
    // Stores an entry just for unequal counts, so an empty map means full agreement. The key must
    // match the table's `what` text exactly.
    auto compare = [&](const std::string& what, long ours, long theirs) {
        if (ours != theirs) diff[what] = std::to_string(ours) + " vs " + std::to_string(theirs);
    };
    TempDir dir;
    DisplayFlags quiet;
    quiet.bits = DISPLAY_QUIET;
    const std::string text = file_text(dxf);
    const Converted c = convert_text(text, dir, quiet);
    // Without a finished conversion the counts would all differ for one cause, so the exit status
    // is the sole difference given.
    if (c.exit_code != -1) {
        diff["exit"] = std::to_string(c.exit_code);
        return diff;
    }
    bool complete = false;
    const auto records = split_records(c.records, &complete);
    if (!complete) failure = "out.rdx is not a complete record file";
    if (c.result.ended_early) diff["ended early"] = "yes";

    const auto ours = count_kinds(records);
    // Goes through all nine kinds and not just those we found, so a kind that we miss altogether
    // is compared as 0 against theirs.
    for (int k = 1; k <= 9; ++k) {
        const std::string kind = kKinds[k];
        const auto it = ours.find(kind);
        compare("entities." + kind, it == ours.end() ? 0 : it->second, j["entities"]["counts"][kind].as_int());
    }
    // Vertex counts of the ENTITIES polylines, in order: ours keep at most 100, plus the closing copy.
    std::vector<long> our_vertices, their_vertices;
    for (const Record& r : records)
        if (r.kind == 2) our_vertices.push_back(static_cast<long>(r.vertices.size()));
    for (const Json& p : j["entities"]["polylines"].array) {
        // Paper space polylines are dropped from their list, so that the rest can be paired with
        // our records by position.
        if (p["space"].string == "paper") continue;
        // Brings their count to our rule: a closed polyline of 4 vertices gives 5, and a closed
        // one of 150 gives 101.
        const long n = std::min(p["vertices"].as_int(), POLYLINE_SLOTS) + (p["closed"].boolean ? 1 : 0);
        their_vertices.push_back(n);
    }
    // Pairing by position has meaning only when both lists are equally long. Lists of {5, 101} and
    // {5, 100} give "1 polylines differ".
    if (our_vertices.size() == their_vertices.size() && our_vertices != their_vertices) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < our_vertices.size(); ++i) differing += our_vertices[i] != their_vertices[i];
        diff["polyline vertices"] = std::to_string(differing) + " polylines differ";
    }

    // We stop storing at a fixed limit, so their count is cut to the same limit before the two are
    // compared.
    compare("layers", c.tables.layers.layer_count, std::min<long>(LAYER_LIMIT, j["layers"].array.size()));
    compare("linetypes", c.tables.linetypes.linetype_count, std::min<long>(LINETYPE_SLOTS, j["ltypes"].array.size()));
    const auto& their_blocks = j["blocks"].array;
    compare("blocks", static_cast<long>(c.tables.blocks.block_count), static_cast<long>(their_blocks.size()));

    // Per-block counts, for named blocks whose file name no other block shares.
    std::map<std::string, int> file_uses;
    // Different block names can map to one file name, and such a file cannot be credited to one
    // block. The count must be complete before the next loop starts to skip shared names.
    for (const BlockEntry& e : c.tables.blocks.entries) ++file_uses[block_file_name(field_string(e.name))];
    // Blocks are paired by their order in the drawing, up to the end of the shorter list; unequal
    // lengths were already noted under "blocks".
    for (std::size_t i = 0; i < c.tables.blocks.entries.size() && i < their_blocks.size(); ++i) {
        const BlockEntry& e = c.tables.blocks.entries[i];
        const std::string file = block_file_name(field_string(e.name));
        if (!e.file_written || file_uses[file] > 1) continue;
        // Once the names differ, the counts would belong to two different blocks, so the name
        // alone is reported.
        if (their_blocks[i]["name"].string != field_string(e.name)) {
            diff["block " + std::to_string(i) + " name"] = std::string(field_string(e.name)) + " vs " +
                                                             their_blocks[i]["name"].string;
            continue;
        }
        bool block_complete = false;
        const auto block_counts = count_kinds(split_records(dir.bytes(file), &block_complete));
        if (!block_complete) failure = "block file " + file + " is not complete";
        for (int k = 1; k <= 9; ++k) {
            const std::string kind = kKinds[k];
            const auto it = block_counts.find(kind);
            compare("block " + std::string(field_string(e.name)) + "." + kind, it == block_counts.end() ? 0 : it->second,
                    their_blocks[i]["counts"][kind].as_int());
        }
    }
    return diff;
}

TEST(Corpus, EveryDrawingConvertsAndCountsAgree) {
    const fs::path corpus = ZELK_CORPUS_DIR;
    ZELK_REQUIRE_CORPUS(corpus);
    // The file and difference pairs that the table has explained; entries missing from it at the
    // end are out of date.
    std::set<std::pair<std::string, std::string>> expected_seen;
    int drawings = 0;
    for (const fs::path& p : dxf_files_in(corpus)) {
        const std::string name = p.filename().string();
        SCOPED_TRACE(name);
        Json j;
        const std::string json_text = file_text(p.string() + ".json");
        ASSERT_TRUE(JsonParser(json_text).parse(j)) << "cannot read " << name << ".json";
        // A reading that carries an error has its counts under "fallback", and those are compared
        // instead.
        const Json& reading = j.has("error") ? j["fallback"] : j;
        std::string failure;
        const auto diff = differences(p, reading, failure);
        EXPECT_TRUE(failure.empty()) << failure;
        ++drawings;
        for (const auto& [what, detail] : diff) {
            bool explained = false;
            for (const ExpectedDifference& e : kExpected) {
                // An entry matches by file and key, not by the numbers, so a change from "3 vs 4"
                // to "2 vs 4" stays explained.
                if (e.file == name && e.what == what) {
                    explained = true;
                    expected_seen.insert({name, what});
                }
            }
            EXPECT_TRUE(explained) << name << ": " << what << " differs (ours vs theirs: " << detail << ")";
        }
    }
    // Without this, a corpus directory with no drawings in it would pass the loop with nothing
    // compared.
    EXPECT_GT(drawings, 0);
    for (const ExpectedDifference& e : kExpected) {
        EXPECT_TRUE(expected_seen.count({std::string(e.file), std::string(e.what)}))
            << e.file << ": " << e.what << " no longer differs; remove it from the table";
    }
}

}  // namespace
}  // namespace zelk
