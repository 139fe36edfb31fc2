// The exit routine's wait for two keys on a text console: raw mode, no echo. With no
// terminal on standard input it returns at once, so scripts and CI never wait.
#include <termios.h>
#include <unistd.h>

#include "app/app.h"

namespace zelk {

void wait_for_two_terminal_keys() {
    if (!isatty(STDIN_FILENO)) return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    char keys[2];
    std::size_t got = 0;
    while (got < 2) {
        const ssize_t n = read(STDIN_FILENO, keys + got, 2 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace zelk
