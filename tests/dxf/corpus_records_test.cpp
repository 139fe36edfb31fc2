// Every drawing of the shared corpus (all of releases 10 and 11 or older) must keep giving the
// same record files, byte for byte, as the converter wrote before it learnt the entities of
// later releases. The table holds a hash of "out.rdx" and of every block file of each drawing,
// taken with that earlier converter; a drawing whose records change fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/dxf_fixtures.h"
#include "support/corpus.h"
#include "support/temp_dir.h"

namespace zelk {
namespace {

using namespace zelk::test;
namespace fs = std::filesystem;

struct RecordsHash {
    std::string_view file;
    std::uint64_t hash;
};

const RecordsHash kRecordHashes[] = {
#include "corpus_records.inc"
};

// FNV-1a, 64 bits: enough to tell two record files apart, and written out here so the table
// cannot depend on a library's choice.
void hash_bytes(std::uint64_t& h, const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
}

void hash_string(std::uint64_t& h, std::string_view s) {
    hash_bytes(h, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::uint64_t records_hash(const fs::path& dxf) {
    const std::string text = file_text(dxf);
    TempDir dir;
    DisplayFlags quiet;
    quiet.bits = DISPLAY_QUIET;
    const Converted c = convert_text(text, dir, quiet);
    std::uint64_t h = 0xcbf29ce484222325ull;
    hash_string(h, "exit " + std::to_string(c.exit_code) + "\n");
    hash_bytes(h, c.records.data(), c.records.size());
    // The block files in name order, each with its name and length so files cannot run together.
    for (const std::string& name : dir.files()) {
        const Bytes b = dir.bytes(name);
        hash_string(h, "\n" + name + " " + std::to_string(b.size()) + "\n");
        hash_bytes(h, b.data(), b.size());
    }
    return h;
}

TEST(CorpusRecords, EveryDrawingGivesTheSameRecordsAsBefore) {
    const fs::path corpus = ZELK_CORPUS_DIR;
    ZELK_REQUIRE_CORPUS(corpus);
    std::map<std::string, std::uint64_t> expected;
    for (const RecordsHash& r : kRecordHashes) expected[std::string(r.file)] = r.hash;
    int drawings = 0;
    for (const fs::path& p : dxf_files_in(corpus)) {
        const std::string name = p.filename().string();
        ++drawings;
        const std::uint64_t h = records_hash(p);
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "no record hash for " << name << ": {\"" << name << "\", 0x" << std::hex << h << "ull},";
            continue;
        }
        EXPECT_EQ(it->second, h) << name << " converts to other records than before: now 0x" << std::hex << h;
        expected.erase(it);
    }
    EXPECT_GT(drawings, 0);
    for (const auto& [name, h] : expected) ADD_FAILURE() << name << " is in the table but not in the corpus";
}

}  // namespace
}  // namespace zelk
