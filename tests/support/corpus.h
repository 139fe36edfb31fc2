// The pinned corpus of real drawings lies beside the source tree (../shared/corpus), not in
// it, so a clone may lack it. A test that needs it is skipped then, saying so; under CI
// (CI=true) it fails instead, so that a run which checked none of the real drawings cannot
// pass as a green one.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace zelk::test {

inline bool running_under_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace zelk::test

// At the start of a test body: leaves the test (failed under CI, else skipped) when the
// corpus folder `dir` is missing.
#define ZELK_REQUIRE_CORPUS(dir)                                                                  \
    do {                                                                                          \
        if (!std::filesystem::is_directory(dir)) {                                                \
            if (::zelk::test::running_under_ci())                                                 \
                FAIL() << "the corpus " << (dir) << " is missing, and CI=true needs it";          \
            GTEST_SKIP() << "the corpus " << (dir) << " is missing: its real drawings are not checked"; \
        }                                                                                         \
    } while (0)
