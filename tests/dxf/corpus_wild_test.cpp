// Real drawings as people find them (../shared/corpus-wild: releases 2.6 to 2018, from the
// public repositories of DXF libraries and CAD programs) must all open: each converts to a
// whole "out.rdx" and whole block files, with status 0, or 4 for a file that holds no section.
// They are not pinned (their pictures change as more of what they hold is drawn); this only
// catches a drawing that stops opening or a record file left broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/dxf_fixtures.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using namespace zelk::test;
namespace fs = std::filesystem;

// A group 0 SECTION on its own line, as a file that has any section starts one.
bool holds_a_section(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "SECTION") return true;
    }
    return false;
}

TEST(WildCorpus, EveryDrawingOpens) {
    const fs::path corpus = ZELK_CORPUS_WILD_DIR;
    // Not every clone has this corpus beside it (CI may hold only the pinned one): say so.
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no drawings at " << corpus << ": the real drawings are not opened";
    int drawings = 0;
    for (const fs::path& p : dxf_files_in(corpus)) {
        const std::string name = p.filename().string();
        SCOPED_TRACE(name);
        ++drawings;
        const std::string text = file_text(p);
        TempDir dir;
        DisplayFlags quiet;
        quiet.bits = DISPLAY_QUIET;
        const Converted c = convert_text(text, dir, quiet);
        if (holds_a_section(text)) {
            EXPECT_EQ(c.exit_code, -1) << "the conversion ended with status " << c.exit_code << ": " << c.console;
        } else {
            EXPECT_EQ(c.exit_code, 4) << c.console;
            continue;
        }
        bool complete = false;
        split_records(c.records, &complete);
        EXPECT_TRUE(complete) << "out.rdx does not end with its end record";
        for (const std::string& block : dir.files()) {
            bool block_complete = false;
            split_records(dir.bytes(block), &block_complete);
            EXPECT_TRUE(block_complete) << "block file " << block << " does not end with its end record";
        }
    }
    EXPECT_GT(drawings, 100) << "the corpus at " << corpus << " holds too few drawings";
}

}  // namespace
}  // namespace zelk
