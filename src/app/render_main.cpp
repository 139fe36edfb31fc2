// zelk-render DRAWING.dxf PICTURE.png: the batch view of a drawing written as a PNG of the
// 640x480 picture, for scripts and for people without a display. Takes the viewer's -E, -F,
// -X: and -Y: options. The record files go to a private scratch directory that is removed
// again, even after a signal, so nothing is left behind; --keep writes them to the current directory and leaves them there.
// --size N makes a thumbnail for file managers, within a bounded time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/batch_view.h"
#include "app/process.h"
#include "devices/devices.h"
#include "images/thumbnail.h"
#include "core/interrupt.h"
#include "core/program_exit.h"
#include "render/extents.h"
#include "text/text.h"

namespace {

// A thumbnail not done in this time is given up, so a file manager never waits on a hostile
// drawing (endless input, a pipe that never delivers).
constexpr int THUMBNAIL_SECONDS = 5;

const char* const USAGE =
    "Usage: zelk-render [-E] [-F] [-X:xmax] [-Y:ymax] [--extents] [--keep] [--size N] [--] DRAWING PICTURE.png\n"
    "       zelk-render --help | --version\n"
    "Draws the drawing over its limits as the batch view shows it and writes the picture as a\n"
    "640x480 PNG. Both names are used as they are given (nothing is appended). Messages go to\n"
    "standard error.\n"
    "\n"
    "Options:\n"
    "  -E          read only the ENTITIES section; everything is drawn in white\n"
    "  -F          fast display: no fills, polylines as centre lines, no texts\n"
    "  -X:xmax     right limit of the drawing (the drawing's own $LIMMAX wins)\n"
    "  -Y:ymax     top limit of the drawing\n"
    "  --extents   draw the drawing's extents (everything it draws, a few percent larger)\n"
    "              instead of its limits; a drawing that draws nothing keeps its limits\n"
    "  --keep      leave \"out.rdx\" and the block files in the current directory\n"
    "  --size N    a thumbnail: the picture scaled to fit N x N (N from 1 to 4096, 4:3 kept,\n"
    "              area-averaged), given up after 5 seconds\n"
    "  --          the end of the options: the arguments after it are the two names\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Environment:\n"
    "  TMPDIR      where the scratch directory for the record files is made (default /tmp)\n"
    "\n"
    "Exit status:\n"
    "  0   the picture was written\n"
    "  1   the drawing cannot be opened or read\n"
    "  2   a record file or the picture cannot be written\n"
    "  4   not a full DXF: no section was converted\n"
    "  6   the conversion cannot go on (a LINE holding a group 3, not enough memory)\n"
    "  7   a font file is missing or damaged\n"
    "  8   the thumbnail was not done within 5 seconds\n"
    "  64  a bad command line\n"
    "  128+N  ended by the signal N (SIGINT 130, SIGTERM 143, SIGHUP 129)\n";

// The program's messages start with a line end, as they follow the console's progress dots.
// Here each one goes on a line of its own: blank lines are dropped and the last line is
// ended, so standard error holds whole lines only.
struct MessageLines {
    bool at_line_start = true;
};

ssize_t write_message_lines(void* cookie, const char* buf, size_t size) {
    auto* lines = static_cast<MessageLines*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n' && lines->at_line_start) continue;
        std::fputc(buf[i], stderr);
        lines->at_line_start = buf[i] == '\n';
    }
    std::fflush(stderr);
    return static_cast<ssize_t>(size);
}

int close_message_lines(void* cookie) {
    auto* lines = static_cast<MessageLines*>(cookie);
    if (!lines->at_line_start) std::fputc('\n', stderr);
    lines->at_line_start = true;
    std::fflush(stderr);
    return 0;
}

// The picture, once drawn, is handed to one of these: written as a PNG, or sent to the
// parent by a thumbnail's child. False, with errno set, when it did not get where it goes.
using Deliver = std::function<bool(const zelk::Display&)>;

// The thumbnail: the screen's picture, area-averaged to fit size x size.
zelk::RgbPicture thumbnail_of(const std::vector<std::uint8_t>& frame, int size) {
    zelk::RgbPicture screen;
    screen.width = zelk::SCREEN_WIDTH;
    screen.height = zelk::SCREEN_HEIGHT;
    screen.rgb = frame;
    int w = 0, h = 0;
    zelk::thumbnail_size(size, w, h);
    return zelk::area_average(screen, w, h);
}

int render(zelk::Run& run, const std::vector<std::string>& zelk_args, const std::string& picture,
           bool keep, bool extents, const Deliver& deliver) {
    using namespace zelk;
    try {
        read_command_line(run, zelk_args);
        convert_step(run);
        Display display;
        MouseDriver mouse;
        TextState text;
        text.console = run.console;
        ViewState view;
        if (extents) {
            measure_extents(run.tables, run.info, run.flags, run.records, run.block_directory);
            draw_batch_view(run, display, mouse, text, view, extents_window(run.info));
        }
        else
            draw_batch_view(run, display, mouse, text, view);
        leave_if_interrupted();  // no picture of a pass cut short
        if (!deliver(display)) {
            std::fprintf(run.console, "\nError writing %s: %s!", picture.c_str(), std::strerror(errno));
            exit_program(run, EXIT_CANNOT_WRITE);
        }
        if (keep)
            for (BlockEntry& e : run.tables.blocks.entries) e.file_written = false;
        exit_program(run, EXIT_OK);
        return EXIT_OK;
    } catch (...) {
        return finish_after_exception(run);
    }
}

int render_with_messages(zelk::Run& run, const std::vector<std::string>& zelk_args, const std::string& picture,
                         bool keep, bool extents, const Deliver& deliver) {
    MessageLines lines;
    std::FILE* console = fopencookie(&lines, "w", {nullptr, write_message_lines, nullptr, close_message_lines});
    run.console = console ? console : stderr;  // standard output stays clean for scripts
    const int status = render(run, zelk_args, picture, keep, extents, deliver);
    if (console) std::fclose(console);
    return status;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The thumbnail is drawn by a child process, which never outlives this one: it is killed
// when this process dies (even by SIGKILL, as a file manager's own timeout may do), and it
// ends itself when its time is up, should this process be stopped. The child only sends
// the screen's pixels through a pipe; the picture is written here, so a child that is ended
// leaves no picture, and none is written after this process is gone. The scratch directory
// is main's to remove; start_scratch_remover's helper removes it when this process is
// killed outright, and a later run removes one that even the helper could not.
int render_in_time(zelk::Run& run, const std::vector<std::string>& zelk_args, const std::string& picture,
                   bool keep, bool extents, int size) {
    const std::size_t frame_size = static_cast<std::size_t>(zelk::SCREEN_WIDTH) * zelk::SCREEN_HEIGHT * 3;
    int pixels[2];
    if (pipe2(pixels, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "zelk-render: cannot start the thumbnail: %s\n", std::strerror(errno));
        return zelk::EXIT_CANNOT_WRITE;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "zelk-render: cannot start the thumbnail: %s\n", std::strerror(errno));
        close(pixels[0]);
        close(pixels[1]);
        return zelk::EXIT_CANNOT_WRITE;
    }
    if (child == 0) {
        close(pixels[0]);
        // Killed with its parent; a parent already gone before this took effect is seen here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(zelk::EXIT_TOO_SLOW);
        // Its own time limit, should the parent be stopped: the alarm's default ends it.
        signal(SIGALRM, SIG_DFL);
        alarm(THUMBNAIL_SECONDS);
        const int out = pixels[1];
        const Deliver send = [out](const zelk::Display& display) {
            std::vector<std::uint8_t> frame;
            compose_frame(display, nullptr, frame);
            return write_all(out, frame.data(), frame.size());
        };
        const int status = render_with_messages(run, zelk_args, picture, keep, extents, send);
        std::fflush(nullptr);
        _exit(status);
    }
    close(pixels[1]);
    // A little after the child's own alarm, in case that one was lost.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(THUMBNAIL_SECONDS) + std::chrono::milliseconds(250);
    auto too_slow = [] {
        std::fprintf(stderr, "The drawing took more than %d seconds: no thumbnail written.\n", THUMBNAIL_SECONDS);
        return zelk::EXIT_TOO_SLOW;
    };
    std::vector<std::uint8_t> frame;
    frame.reserve(frame_size);
    bool pipe_open = true, passed_on = false;
    int raw = 0;
    auto read_pixels = [&](int timeout_ms) {
        pollfd p{pixels[0], POLLIN, 0};
        if (!pipe_open || poll(&p, 1, timeout_ms) <= 0) return;
        std::uint8_t buf[65536];
        const ssize_t n = read(pixels[0], buf, sizeof buf);
        if (n > 0 && frame.size() + static_cast<std::size_t>(n) <= frame_size) {
            frame.insert(frame.end(), buf, buf + n);
        } else if (n > 0) {
            frame.clear();  // more than a picture: not one
            pipe_open = false;
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            pipe_open = false;
        }
    };
    for (;;) {
        read_pixels(5);
        const pid_t done = waitpid(child, &raw, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) {
            close(pixels[0]);
            return zelk::EXIT_CONVERSION;
        }
        if (zelk::pending_signal != 0 && !passed_on) {
            // The child cleans up after itself when told; it is waited for as usual.
            kill(child, zelk::pending_signal);
            passed_on = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &raw, 0);
            close(pixels[0]);
            return too_slow();
        }
    }
    while (pipe_open) read_pixels(0);  // what the child sent before it ended
    close(pixels[0]);
    if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGALRM) return too_slow();
    if (WIFSIGNALED(raw)) {
        std::fprintf(stderr, "The drawing could not be drawn (signal %d): no thumbnail written.\n", WTERMSIG(raw));
        return 128 + WTERMSIG(raw);
    }
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : zelk::EXIT_CONVERSION;
    if (status != zelk::EXIT_OK) return status;
    if (frame.size() != frame_size) {
        std::fputs("The drawing could not be drawn: no thumbnail written.\n", stderr);
        return zelk::EXIT_CONVERSION;
    }
    const zelk::RgbPicture small = thumbnail_of(frame, size);
    if (!zelk::write_png_file(picture, small.rgb, small.width, small.height, 3)) {
        std::fprintf(stderr, "Error writing %s: %s!\n", picture.c_str(), std::strerror(errno));
        return zelk::EXIT_CANNOT_WRITE;
    }
    return zelk::EXIT_OK;
}

// A thumbnail's caller may be killed outright, and its drawing child with it: neither can
// remove the scratch directory then. This helper can: it waits for the write end of `hold`
// to close (it is closed when the caller and the child are both gone, however they end),
// then for the directory's lock to be free, and removes the directory if it is still there.
// The caller removes it itself at its normal end. -1 when no helper could be started; a
// later run then removes the directory.
pid_t start_scratch_remover(const std::string& scratch, int& hold_write) {
    int hold[2];
    hold_write = -1;
    if (pipe2(hold, O_CLOEXEC) != 0) return -1;
    const pid_t helper = fork();
    if (helper < 0) {
        close(hold[0]);
        close(hold[1]);
        return -1;
    }
    if (helper == 0) {
        close(hold[1]);
        zelk::drop_inherited_scratch_locks();
        // Off the caller's streams (a file manager may wait for them to close) and deaf to the
        // signals that end the caller, which cleans up itself then.
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0)
            for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_IGN);
        char c = 0;
        while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
        }
        zelk::remove_scratch_directory_when_free(scratch);
        _exit(0);
    }
    close(hold[0]);
    hold_write = hold[1];
    return helper;
}

bool parse_size(const std::string& text, int& size) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), size);
    return err == std::errc() && end == text.data() + text.size() && size >= 1 && size <= zelk::THUMBNAIL_MAX_SIZE;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any file is opened: a closed standard stream must not become a record file.
    if (!zelk::open_missing_standard_streams()) return zelk::EXIT_CANNOT_WRITE;
    zelk::install_interrupt_handlers();
    std::vector<std::string> options, files;
    bool keep = false, extents = false;
    int size = 0;
    bool names_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (names_only) {
            files.push_back(a);
        } else if (a == "--") {
            names_only = true;  // a file manager's names may start with '-'
        } else if (a == "--keep") {
            keep = true;
        } else if (a == "--extents") {
            extents = true;
        } else if (a == "--size") {
            if (i + 1 >= argc || !parse_size(argv[i + 1], size)) {
                std::fputs("zelk-render: --size needs a whole number from 1 to 4096\n", stderr);
                std::fputs(USAGE, stderr);
                return zelk::EXIT_USAGE;
            }
            ++i;
        } else if (const auto status = zelk::answer_long_option(a, "zelk-render", USAGE, stdout, stderr)) {
            return *status;
        } else if (a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            options.push_back(a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        std::fputs(USAGE, stderr);
        return zelk::EXIT_USAGE;
    }

    zelk::Run run;
    options.push_back("-Q");
    options.push_back("--");
    options.push_back(files[0]);
    // The names are the files, as given: nothing is appended.
    run.append_dxf_extension = false;

    // One private scratch directory holds "out.rdx" and the block files. It is made here, not
    // by the run, so that it is removed even when a thumbnail's child had to be ended.
    // --keep puts both in the current directory.
    run.private_blocks = false;
    std::string scratch;
    if (!keep) {
        scratch = zelk::make_scratch_directory();
        if (scratch.empty()) {
            std::fprintf(stderr, "zelk-render: cannot make a scratch directory: %s\n", std::strerror(errno));
            return zelk::EXIT_CANNOT_WRITE;
        }
        run.records_directory = run.block_directory = scratch;
    }
    const std::string picture = files[1];
    const Deliver write_png = [&picture](const zelk::Display& display) { return save_png(display, nullptr, picture); };
    int hold = -1;
    const pid_t remover = size > 0 && !scratch.empty() ? start_scratch_remover(scratch, hold) : -1;
    int status = size > 0 ? render_in_time(run, options, picture, keep, extents, size)
                          : render_with_messages(run, options, picture, keep, extents, write_png);
    zelk::remove_scratch_directory(scratch);
    if (remover > 0) {
        close(hold);  // the helper finds the directory gone and ends
        while (waitpid(remover, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (zelk::pending_signal != 0) status = zelk::SIGNAL_STATUS_BASE + static_cast<int>(zelk::pending_signal);
    return status;
}
