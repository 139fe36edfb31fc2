#include "devices/placed_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelk {

bool open_placed_file(PlacedFile& out, const std::string& path) {
    out = PlacedFile{};
    out.path = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // Nothing the user had can be lost on a device; it cannot be replaced either.
        const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return false;
        out.file = fdopen(fd, "wb");
        if (!out.file) {
            const int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        return true;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Hidden, and named after the file it becomes, so that one left by a crash is recognised.
    std::string templ = directory + "." + base + ".part-XXXXXX";
    // mkostemp makes the file itself (O_EXCL): a name planted by anyone else is never opened.
    const int fd = mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The temporary file is private; the picture gets the permissions a new file has.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        const int error = errno;
        close(fd);
        unlink(templ.c_str());
        errno = error;
        return false;
    }
    out.temp_path = templ;
    return true;
}

bool finish_placed_file(PlacedFile& out, bool whole) {
    int error = errno;
    if (out.file && std::fclose(out.file) != 0 && whole) {
        whole = false;
        error = errno;
    }
    out.file = nullptr;
    if (out.temp_path.empty()) {
        errno = error;
        return whole;
    }
    if (whole && std::rename(out.temp_path.c_str(), out.path.c_str()) == 0) {
        out.temp_path.clear();
        return true;
    }
    if (whole) error = errno;
    unlink(out.temp_path.c_str());
    out.temp_path.clear();
    errno = error;
    return false;
}

}  // namespace zelk
