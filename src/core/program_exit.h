// Leaving the program from deep inside a reader or a drawer: throw this, catch it in main,
// and let the exit routine close the streams and remove the block files in one place.
#pragma once
#include "core/exit_codes.h"

namespace zelk {

struct ProgramExit {
    int code = 0;
};

}  // namespace zelk
