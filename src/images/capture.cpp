#include "images/capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "devices/devices.h"
#include "images/pcx.h"

namespace zelk {

std::string capture_name(const char* stem, int count) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.pcx", stem, count);
    return name;
}

std::filesystem::path album_path(const std::filesystem::path& directory, const std::string& name, std::string* why) {
    namespace fs = std::filesystem;
    const fs::path album = directory / "album";
    std::error_code ec;
    // Written by its path, so the current directory (and every relative name the program holds)
    // never changes. Only a real directory is the album: a link is never followed, so a link
    // planted as "album" cannot send the captures elsewhere.
    const fs::file_type type = fs::symlink_status(album, ec).type();
    std::string reason;
    if (type == fs::file_type::directory) return album / name;
    if (type == fs::file_type::not_found) {
        if (fs::create_directory(album, ec)) return album / name;
        reason = "\"album\" cannot be made (" + ec.message() + ")";
    } else if (type == fs::file_type::symlink) {
        reason = "\"album\" is a link, not a directory";
    } else {
        reason = "\"album\" is not a directory";
    }
    if (why) *why = reason;
    return directory / name;
}

bool save_capture(const Display& display, int x1, int y1, int x2, int y2, const std::filesystem::path& directory,
                  const std::string& name) {
    std::string why;
    const std::filesystem::path path = album_path(directory, name, &why);
    if (!why.empty()) console_print(why + ", so the capture is written as " + path.string() + ".\n");
    int result = PCX_NO_MEMORY;
    int error = ENOMEM;
    try {
        std::vector<std::uint8_t> block(image_size(x1, y1, x2, y2));
        save_image(display, x1, y1, x2, y2, block.data());
        errno = 0;
        result = write_pcx(block.data(), block.size(), path.string());
        error = errno;
    } catch (const std::bad_alloc&) {
        // No image block: nothing was written.
    }
    if (result == PCX_WRITTEN) return true;
    console_print("Can't write the capture " + path.string() + (error != 0 ? ": " + std::string(std::strerror(error)) : "") +
                  "!\n");
    return false;
}

bool refuse_when_full(int count, const char* what, const char* stem) {
    if (count < MAX_CAPTURES_PER_RUN) return false;
    console_print(std::string("No more ") + what + " in this run: " + capture_name(stem, MAX_CAPTURES_PER_RUN - 1) +
                  " was the last.\n");
    return true;
}

}  // namespace zelk
