// SDL2 is loaded when a window is first asked for, not with the program: mapping and binding
// it with the fifty libraries it brings cost every run about 10 ms, and most runs (zelk-render,
// the thumbnails, input scripts, a batch view without a display) never open a window. Only
// the window host uses this.
#pragma once
#include <SDL.h>

#include <string>

namespace zelk {

// Every SDL function the window host calls.
#define ZELK_SDL_FUNCTIONS(X)                                                                        \
    X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) X(SDL_DestroyRenderer) \
    X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_FlushEvent) X(SDL_GetDesktopDisplayMode)          \
    X(SDL_GetError) X(SDL_GetMouseFocus) X(SDL_GetRendererOutputSize) X(SDL_GetTicks)                  \
    X(SDL_GetWindowSize) X(SDL_HideWindow) X(SDL_InitSubSystem) X(SDL_PollEvent) X(SDL_PumpEvents)     \
    X(SDL_Quit) X(SDL_RaiseWindow) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent)           \
    X(SDL_RenderReadPixels) X(SDL_SetHint) X(SDL_SetRenderDrawColor) X(SDL_SetWindowMinimumSize)       \
    X(SDL_SetWindowTitle) X(SDL_ShowCursor) X(SDL_ShowWindow) X(SDL_StartTextInput)                     \
    X(SDL_StopTextInput) X(SDL_UpdateTexture) X(SDL_WaitEventTimeout) X(SDL_WarpMouseInWindow)

struct SdlLibrary {
#define ZELK_SDL_POINTER(name) decltype(&::name) name = nullptr;
    ZELK_SDL_FUNCTIONS(ZELK_SDL_POINTER)
#undef ZELK_SDL_POINTER
};

// Loads the library at the first call and keeps it for the run. False, with `error` set to one
// line, when it or one of its functions cannot be had.
bool load_sdl(std::string& error);
// The loaded functions: only after load_sdl said true.
const SdlLibrary& sdl();

}  // namespace zelk

// In the window host, SDL's names call through the loaded library.
#ifdef ZELK_SDL_CALLS
#define ZELK_SDL_CALL(name) ::zelk::sdl().name
#define SDL_CreateRenderer ZELK_SDL_CALL(SDL_CreateRenderer)
#define SDL_CreateTexture ZELK_SDL_CALL(SDL_CreateTexture)
#define SDL_CreateWindow ZELK_SDL_CALL(SDL_CreateWindow)
#define SDL_Delay ZELK_SDL_CALL(SDL_Delay)
#define SDL_DestroyRenderer ZELK_SDL_CALL(SDL_DestroyRenderer)
#define SDL_DestroyTexture ZELK_SDL_CALL(SDL_DestroyTexture)
#define SDL_DestroyWindow ZELK_SDL_CALL(SDL_DestroyWindow)
#define SDL_FlushEvent ZELK_SDL_CALL(SDL_FlushEvent)
#define SDL_GetDesktopDisplayMode ZELK_SDL_CALL(SDL_GetDesktopDisplayMode)
#define SDL_GetError ZELK_SDL_CALL(SDL_GetError)
#define SDL_GetMouseFocus ZELK_SDL_CALL(SDL_GetMouseFocus)
#define SDL_GetRendererOutputSize ZELK_SDL_CALL(SDL_GetRendererOutputSize)
#define SDL_GetTicks ZELK_SDL_CALL(SDL_GetTicks)
#define SDL_GetWindowSize ZELK_SDL_CALL(SDL_GetWindowSize)
#define SDL_HideWindow ZELK_SDL_CALL(SDL_HideWindow)
#define SDL_InitSubSystem ZELK_SDL_CALL(SDL_InitSubSystem)
#define SDL_PollEvent ZELK_SDL_CALL(SDL_PollEvent)
#define SDL_PumpEvents ZELK_SDL_CALL(SDL_PumpEvents)
#define SDL_Quit ZELK_SDL_CALL(SDL_Quit)
#define SDL_RaiseWindow ZELK_SDL_CALL(SDL_RaiseWindow)
#define SDL_RenderClear ZELK_SDL_CALL(SDL_RenderClear)
#define SDL_RenderCopy ZELK_SDL_CALL(SDL_RenderCopy)
#define SDL_RenderPresent ZELK_SDL_CALL(SDL_RenderPresent)
#define SDL_RenderReadPixels ZELK_SDL_CALL(SDL_RenderReadPixels)
#define SDL_SetHint ZELK_SDL_CALL(SDL_SetHint)
#define SDL_SetRenderDrawColor ZELK_SDL_CALL(SDL_SetRenderDrawColor)
#define SDL_SetWindowMinimumSize ZELK_SDL_CALL(SDL_SetWindowMinimumSize)
#define SDL_SetWindowTitle ZELK_SDL_CALL(SDL_SetWindowTitle)
#define SDL_ShowCursor ZELK_SDL_CALL(SDL_ShowCursor)
#define SDL_ShowWindow ZELK_SDL_CALL(SDL_ShowWindow)
#define SDL_StartTextInput ZELK_SDL_CALL(SDL_StartTextInput)
#define SDL_StopTextInput ZELK_SDL_CALL(SDL_StopTextInput)
#define SDL_UpdateTexture ZELK_SDL_CALL(SDL_UpdateTexture)
#define SDL_WaitEventTimeout ZELK_SDL_CALL(SDL_WaitEventTimeout)
#define SDL_WarpMouseInWindow ZELK_SDL_CALL(SDL_WarpMouseInWindow)
#endif
