// An X server of the test's own (Xvfb on the first free display number), for tests of the
// window host and of the viewer in a real window. Gone when the object is.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

// POSIX leaves this declaration to the program; it hands the test's own environment to the server.
extern char** environ;

namespace zelk::test {

// Gives the first executable match in PATH order, or an empty string when there is none.
inline std::string find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The end itself counts as a start, so an empty last entry is tried as well; it stands for the
    // current directory.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const std::filesystem::path candidate = std::filesystem::path(p.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// After construction either display is set and the server accepts connections, or why_not holds
// the reason, which a test can show when it skips.
struct PrivateXServer {
    pid_t pid = -1;
    std::string display;
    std::string why_not;

    PrivateXServer() {
        const std::string xvfb = find_program("Xvfb");
        if (xvfb.empty()) {
            why_not = "Xvfb is not installed";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why_not = "no pipe";
            return;
        }
        // The write end stays open across the spawn, so the server can be told its number as plain
        // text.
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
                              "tcp", "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy closed, a server that dies early ends the pipe and the read below
        // returns 0, instead of the loop waiting out its 20 seconds.
        close(fds[1]);
        if (rc != 0) {
            // A failed spawn leaves pid unspecified, and the destructor acts on it.
            pid = -1;
            close(fds[0]);
            why_not = "Xvfb could not be started";
            return;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The number may come in pieces, so only the newline marks it as complete: "9" and then
        // "9\n" give ":99".
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            // The short wait lets the deadline be checked again; an interrupted poll is simply
            // repeated.
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            why_not = "Xvfb did not come up";
            return;
        }
        display = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() {
        // The guard matters because kill with -1 would signal every process the user may reach.
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Waiting reaps the child, so the server has ended before the destructor returns.
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace zelk::test
