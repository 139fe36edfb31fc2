// A word for a shell command line: single-quoted, each quote inside written as '\''.
#pragma once
#include <string>

namespace zelk::test {

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace zelk::test
