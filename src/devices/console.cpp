// The text console: printing, and reading one key without echo.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "devices/devices.h"

namespace zelk {

void console_print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool escape_sequence_complete(std::string_view bytes) {
    if (bytes.empty()) return false;
    if (bytes[0] != 27) return true;
    if (bytes.size() < 2) return false;
    const char kind = bytes[1];
    if (kind == 'O') return bytes.size() >= 3;  // SS3: one more byte (F1 to F4, keypad)
    if (kind != '[') return true;               // Alt and a key: two bytes
    // CSI: parameter and intermediate bytes, then one final byte from '@' to '~'. The Linux
    // console's F1 to F5 are "ESC [ [ A" to "ESC [ [ E": a second '[' takes one more byte.
    if (bytes.size() >= 3 && bytes[2] == '[') return bytes.size() >= 4;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) return true;
        if (c < 0x20 || c > 0x3F) return true;  // no sequence goes on past a byte like this
    }
    return false;
}

namespace {

// The rest of an escape sequence comes straight after its first byte; a lone Esc key sends
// nothing more, so the wait for more is short.
constexpr int kSequenceGapMs = 50;
constexpr std::size_t kLongestSequence = 16;

bool byte_within(int ms, unsigned char& c) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, ms) != 1 || !(p.revents & POLLIN)) return false;
    return read(STDIN_FILENO, &c, 1) == 1;
}

}  // namespace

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
    int key = read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
    if (key == 27) {
        // A function or cursor key: read its whole sequence, so none of it is left for the
        // shell once the program ends.
        std::string sequence(1, static_cast<char>(c));
        while (!escape_sequence_complete(sequence) && sequence.size() < kLongestSequence && byte_within(kSequenceGapMs, c))
            sequence.push_back(static_cast<char>(c));
        if (sequence.size() > 1) key = 0;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return key;
}

}  // namespace zelk
