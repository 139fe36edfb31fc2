// Pictures and captures the user asked for are written under a temporary name beside their
// final one and renamed into place when whole. A link planted under the final name is then
// replaced, never written through, and a write that fails (a full disk) leaves no file.
#pragma once
#include <cstdio>
#include <string>

namespace zelk {

struct PlacedFile {
    std::string path;       // the name the file gets when it is whole
    std::string temp_path;  // where it is written until then; empty when written in place
    std::FILE* file = nullptr;
};

// Opens `out` for writing binary data that is to become `path`. The temporary file is made
// new in the same directory (so the rename cannot cross file systems) and no link is ever
// followed. A character device or FIFO named by `path` itself (not through a link), such as
// /dev/stdout's target, is written in place. False, with errno set, when nothing can be made.
bool open_placed_file(PlacedFile& out, const std::string& path);

// Closes the file. When `whole` (every write succeeded) and the close succeeds, the file takes
// its name, replacing a file or link of that name. Otherwise the temporary file is removed
// and the result is false, with errno the reason: the caller's own for `whole` false, else
// the failing close's or rename's.
bool finish_placed_file(PlacedFile& out, bool whole);

}  // namespace zelk
