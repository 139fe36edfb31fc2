// The text console: printing, reading a line, and reading one key without echo.
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "devices/devices.h"

namespace zelk {

namespace {
constexpr std::size_t kLongestLine = 64 * 1024;  // the rest of a longer line is read and dropped
}

void console_print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool console_read_line(std::string& line) {
    line.clear();
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (line.size() < kLongestLine) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

int console_read_key() {
    if (!isatty(STDIN_FILENO)) return -1;
    std::fflush(stdout);
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -1;
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

}  // namespace zelk
