/*
 * Fills one process-wide table of SDL function pointers through dlopen and dlsym; load_sdl
 * publishes it only when complete, and sdl() hands it out without checking.
 */
#include "devices/sdl_library.h"

#include <dlfcn.h>

namespace zelk {
namespace {

SdlLibrary library;
bool loaded = false;

}  // namespace

bool load_sdl(std::string& error) {
    if (loaded) return true;
    // Never closed: SDL and the drivers it loads keep state for the whole run.
    void* handle = nullptr;
    for (const char* name : {"libSDL2-2.0.so.0", "libSDL2.so"}) {
        // RTLD_NOW makes an unresolved symbol fail here, not at some later call.
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
    }
    if (handle == nullptr) {
        // dlerror tells of the latest failure, so the message concerns the second name tried.
        const char* why = dlerror();
        error = std::string("Can't load SDL2: ") + (why ? why : "not found");
        return false;
    }
    // Filled aside, so a failed lookup leaves `library` all null and a later call tries again.
    SdlLibrary found;
    bool complete = true;
// Testing `complete` keeps the first missing function's name in `error`.
#define ZELK_SDL_LOOKUP(name)                                                  \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name)); \
    if (found.name == nullptr && complete) {                                   \
        complete = false;                                                      \
        error = "Can't load SDL2: it has no " #name;                           \
    }
    ZELK_SDL_FUNCTIONS(ZELK_SDL_LOOKUP)
#undef ZELK_SDL_LOOKUP
    if (!complete) return false;
    library = found;
    loaded = true;
    return true;
}

const SdlLibrary& sdl() { return library; }

}  // namespace zelk
