#include "app/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/interrupt.h"

namespace zelk {

bool open_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one, since the lower ones are open.
        const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd) {
            if (got >= 0) close(got);
            return false;
        }
    }
    return true;
}

namespace {

extern "C" void note_signal(int sig) {
    // Only async-signal-safe work here. The first signal counts; the run is already leaving.
    if (pending_signal == 0) pending_signal = sig;
}

}  // namespace

void install_interrupt_handlers() {
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a read waiting for input returns and the flag is seen
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

std::FILE* open_drawing(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // A regular file never blocks; reads go back to the ordinary kind.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) close(fd);
    return f;
}

namespace {

// A scratch directory is "zelk-XXXXXX" in the temporary directory, holding this marker once
// its owner has locked it (flock on the directory itself). The lock goes with the last
// process holding it, so a directory whose lock can be taken was left by a run that was
// killed outright (SIGKILL leaves no time to clean up) and is removed by a later run.
constexpr const char* kScratchPrefix = "zelk-";
constexpr std::size_t kScratchSuffix = 6;  // mkdtemp's XXXXXX
constexpr const char* kScratchMarker = ".zelk-scratch";

struct ScratchLock {
    std::string path;
    int fd = -1;
};
// Process-wide: a scratch directory is the process's, whichever run made it.
std::vector<ScratchLock>& scratch_locks() {
    static std::vector<ScratchLock> locks;
    return locks;
}

std::filesystem::path temporary_directory() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return base;
}

}  // namespace

void remove_stale_scratch_directories(const std::string& base) {
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) return;
    const std::size_t prefix = std::strlen(kScratchPrefix);
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix + kScratchSuffix || name.compare(0, prefix, kScratchPrefix) != 0) continue;
        const std::string path = base + "/" + name;
        // Only a real directory of this user's that holds the marker: nothing else is touched.
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {}, marker {};
        const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid() &&
                          fstatat(fd, kScratchMarker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode);
        if (ours && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);  // links in it are removed, not followed
        }
        close(fd);  // the lock, if taken, goes with it
    }
    closedir(dir);
}

std::string make_scratch_directory() {
    const std::filesystem::path base = temporary_directory();
    remove_stale_scratch_directories(base.string());
    std::string templ = (base / (std::string(kScratchPrefix) + std::string(kScratchSuffix, 'X'))).string();
    if (mkdtemp(templ.data()) == nullptr) return {};
    // Locked first, marked after: a directory without its marker is never taken for stale.
    const int fd = open(templ.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0) {
        const int marker = openat(fd, kScratchMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (marker >= 0) close(marker);
        scratch_locks().push_back({templ + "/", fd});
    } else if (fd >= 0) {
        close(fd);
    }
    return templ + "/";
}

void drop_inherited_scratch_locks() {
    for (const ScratchLock& lock : scratch_locks()) close(lock.fd);
    scratch_locks().clear();
}

void remove_scratch_directory_when_free(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;  // already removed by its maker
    int locked = -1;
    do {
        locked = flock(fd, LOCK_EX);  // waits for the maker and its children to be gone
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    close(fd);
}

void remove_scratch_directory(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);  // a failure to remove is ignored, as for block files
    auto& locks = scratch_locks();
    for (auto it = locks.begin(); it != locks.end(); ++it)
        if (it->path == path) {
            close(it->fd);
            locks.erase(it);
            break;
        }
}

std::FILE* create_records_file(const std::string& directory, std::string& temp_path) {
    std::string templ = directory + ".out.rdx-XXXXXX";
    // mkostemp creates the file itself (O_EXCL): a link planted under any name is never followed.
    const int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    temp_path = templ;
    // The temporary file is private; "out.rdx" gets the permissions a new file normally has.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "w+b");
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        unlink(templ.c_str());
        temp_path.clear();
        errno = error;
    }
    return f;
}

std::function<void(std::uint64_t, std::size_t)> early_write_out(std::FILE* file) {
#ifdef __linux__
    constexpr long kExt4Magic = 0xEF53;  // shared by ext2, ext3 and ext4
    const int fd = fileno(file);
    struct statfs fs {};
    if (fd < 0 || fstatfs(fd, &fs) != 0 || static_cast<long>(fs.f_type) != kExt4Magic) return {};
    return [fd](std::uint64_t offset, std::size_t size) {
        // Only starts the writing; a failure here changes nothing the writes themselves report.
        sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(size), SYNC_FILE_RANGE_WRITE);
    };
#else
    (void)file;
    return {};
#endif
}

}  // namespace zelk
