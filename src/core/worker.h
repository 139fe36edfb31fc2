// A helper thread of the conversion (the record writer's, the drawing's read-ahead). It never
// takes the signals that ask the run to end: their handler runs on the main thread, which looks
// at the note between records and leaves through the exit routine.
#pragma once
#include <functional>
#include <thread>

namespace zelk {

// Starts `work` on a new thread with SIGINT, SIGTERM and SIGHUP blocked; the caller's own
// signal mask is left as it was. Throws std::system_error when no thread can be had.
std::thread start_worker(std::function<void()> work);

}  // namespace zelk
