// Shell command lines for the tests that run the built programs: a word quoted for the
// shell, and what a command writes on its standard output.
#pragma once
#include <stdio.h>

#include <string>

namespace zelk::test {

// Single-quoted, each quote inside written as '\''.
inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Everything `command` writes on its standard output; empty when it cannot be run.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace zelk::test
