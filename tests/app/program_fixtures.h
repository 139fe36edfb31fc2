// What the tests of the built programs share: a fresh directory to run in, drawings written
// as lines, and shell quoting.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace zelk {

namespace fs = std::filesystem;
using test::TempDir;

inline std::string lines(std::initializer_list<std::string_view> ls) {
    std::string s;
    for (std::string_view l : ls) (s += l) += '\n';
    return s;
}

using test::quoted;

}  // namespace zelk
