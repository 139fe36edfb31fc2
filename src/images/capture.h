// Capture files: a rectangle of the drawing area saved as a 16-colour PCX file in the
// directory "album", named after the command and its count in the run. The commands that
// pick the rectangle are the viewer's (viewer/capture_tools.h).
#pragma once
#include <filesystem>
#include <string>

namespace zelk {

struct Display;

// The names have room for three digits: sshot000 to sshot999, photo000 to photo999.
constexpr int MAX_CAPTURES_PER_RUN = 1000;

// "sshot007.pcx" for stem "sshot" and count 7.
std::string capture_name(const char* stem, int count);

// Where a capture named `name` goes: "album/NAME" below `directory` when "album" is a real
// directory there (created when missing); NAME itself in `directory` when "album" is a link,
// anything else but a directory, or cannot be made, and then `why` (when given) says which.
std::filesystem::path album_path(const std::filesystem::path& directory, const std::string& name,
                                 std::string* why = nullptr);

// Saves the rectangle (x1, y1)-(x2, y2) of the viewport as `name` in the album below
// `directory`. True when the file was written; otherwise one console line names the file
// (and another says why the album could not be used, when it could not).
bool save_capture(const Display&, int x1, int y1, int x2, int y2, const std::filesystem::path& directory,
                  const std::string& name);

// When `count` captures of a kind were written in this run, the next is refused with one
// console line naming the last one ("No more snapshots in this run: sshot999.pcx was the last.").
bool refuse_when_full(int count, const char* what, const char* stem);

}  // namespace zelk
