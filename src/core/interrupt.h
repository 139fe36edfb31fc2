// A signal that asks the run to end (SIGINT, SIGTERM, SIGHUP). The handler only notes it here;
// the converter's reads, the drawing passes and the devices' polls look at the note and leave
// through the exit routine, which cleans up and ends with 128 + the signal number.
#pragma once
#include <csignal>

#include "core/exit_codes.h"
#include "core/program_exit.h"

namespace zelk {

// The signal number, 0 while none came. Written by the handler only.
inline volatile std::sig_atomic_t pending_signal = 0;

inline bool is_signal_status(int code) { return code > SIGNAL_STATUS_BASE && code < SIGNAL_STATUS_BASE + 65; }

// Throws ProgramExit{128 + signal} once a signal has come; otherwise does nothing. Cheap enough
// to call once per record.
inline void leave_if_interrupted() {
    if (pending_signal != 0) throw ProgramExit{SIGNAL_STATUS_BASE + static_cast<int>(pending_signal)};
}

}  // namespace zelk
