// Fuzz target: any bytes as the picture archive. Every fetch must give a whole image block
// (the entry's own or the placeholder) without reading past the file, and putting it on the
// display, inside, across the edges and far off, in both write modes, must stay in bounds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/display.h"
#include "images/resource.h"
#include "../fuzz_support.h"

namespace {

using zelk::fuzz::check;

const zelk::fuzz::ScratchDir& scratch() {
    static const zelk::fuzz::ScratchDir dir("zelk-fuzz-res");
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelk;
    const std::string path = (scratch().path() / "input.res").string();
    zelk::fuzz::write_file(path, data, size);

    ResourceArchive archive;
    check(open_resource_archive(archive, path) == 0, "resource_archive", "cannot open the archive");
    // The names the panel asks for, a one-letter one, the longest a name field holds, and
    // names that can never match (empty, too long).
    constexpr std::string_view kNames[] = {"zelk", "zoomw", "center", "A", "abcdefghijklm", "", "abcdefghijklmn"};
    Display d;
    for (std::string_view name : kNames) {
        const std::vector<std::uint8_t> block = load_resource(archive, name);
        check(is_image_block(block), "resource_archive", "a fetch gave no whole image block");
        struct Put {
            int x, y;
            WriteMode mode;
        };
        constexpr Put kPuts[] = {{0, 0, WriteMode::Replace}, {630, 470, WriteMode::Xor},
                                 {-20, -20, WriteMode::Replace}, {-70000, 5, WriteMode::Xor},
                                 {5, 70000, WriteMode::Replace}};
        for (const Put& p : kPuts) put_image(d, p.x, p.y, block.data(), block.size(), p.mode);
        // A block cut short: the size bounds what is read.
        put_image(d, 1, 1, block.data(), block.size() / 2, WriteMode::Replace);
    }
    close_resource_archive(archive);
    return 0;
}
