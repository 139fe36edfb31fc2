// Where the program finds the files it is shipped with ("zelk.res", the font files).
#pragma once
#include <string>
#include <string_view>

namespace zelk {

// The path to open for one of the program's data files: the name itself when the file is in
// the current directory, else the file of that name beside the running executable, else the
// one in the installed data directory. When none exists the name is returned unchanged, so
// the caller's "not found" message names what it looked for.
std::string find_data_file(std::string_view name);

// The same search with the places given, for tests: `exe_dir` and `data_dir` may be empty.
std::string find_data_file_in(std::string_view name, std::string_view exe_dir,
                              std::string_view data_dir);

}  // namespace zelk
