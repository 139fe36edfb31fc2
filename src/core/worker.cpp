#include "core/worker.h"

#include <signal.h>

namespace zelk {

std::thread start_worker(std::function<void()> work) {
    // A new thread inherits the mask of the thread that makes it.
    sigset_t blocked, saved;
    sigemptyset(&blocked);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &saved);
    struct RestoreMask {
        const sigset_t& mask;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{saved};
    return std::thread(std::move(work));
}

}  // namespace zelk
