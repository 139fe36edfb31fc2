// The window host: the only file that talks to SDL. Shows the planes through the palette,
// scaled by the largest whole factor the window holds and centred on black, with the mouse
// driver's pointer composed on top, and turns SDL's key, mouse and wheel events into keyboard
// codes and driver counts.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "devices/devices.h"
#include "devices/window_host.h"
#define ZELK_SDL_CALLS
#include "devices/sdl_library.h"

namespace zelk {

namespace {

constexpr Uint32 kFrameMs = 16;  // at most about 60 presents a second
constexpr Uint32 kIdleMs = 16;
constexpr Uint32 kQuietIdleMs = 250;
constexpr Uint32 kBusyMs = 10;  // how often a busy program's show and hide look at the window

struct PresentedPointer {
    bool visible = false;
    int x = -1, y = -1;
    PointerShape shape{};
    bool operator==(const PresentedPointer& o) const {
        return visible == o.visible && x == o.x && y == o.y && std::memcmp(&shape, &o.shape, sizeof shape) == 0;
    }
};

struct WindowHost final : Host {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    WindowPlacement placed;  // the picture on the window, in window pixels
    bool window_shown = false;
    bool dirty = true;  // the window lost its contents or nothing was presented yet
    std::uint64_t presented_generation = 0;
    PresentedPointer presented_pointer;
    Uint32 last_present = 0, last_poll = 0, last_busy = 0;
    int synced_x = -1, synced_y = -1;  // the driver position the system cursor was last at
    std::uint64_t presents = 0;
    std::vector<std::uint8_t> indexes;
    std::vector<Uint32> argb;

    ~WindowHost() override {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_StopTextInput();
        SDL_Quit();  // the whole library, so nothing it started (its bus connection) is left
    }

    bool is_window() const override { return true; }
    std::uint64_t present_count() const override { return presents; }

    void handle(Devices& dev, const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: request_quit(dev); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_quit(dev);
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    dirty = true;
                break;
            case SDL_MOUSEMOTION: move_pointer(dev, e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
                if (button < 0) break;
                move_pointer(dev, e.button.x, e.button.y);
                mouse_host_button(dev.mouse, button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_TEXTINPUT:
                // Printable characters come as text, so shifted keys give their own character.
                for (const char* p = e.text.text; *p; ++p) {
                    const auto c = static_cast<unsigned char>(*p);
                    if (c >= 32 && c < 127) push_key(dev.keys, c);
                }
                break;
            case SDL_KEYDOWN: key_down(dev, e.key.keysym.sym, e.key.keysym.mod); break;
            case SDL_MOUSEWHEEL: {
                // The wheel zooms as + and - do, a step a notch: turned away from the user, in.
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                for (; notches > 0; --notches) push_key(dev.keys, '+');
                for (; notches < 0; ++notches) push_key(dev.keys, '-');
                break;
            }
            default: break;
        }
    }

    // A window position to the screen pixel under it; outside the picture the driver holds
    // the pointer at the edge of its limits.
    void move_pointer(Devices& dev, int wx, int wy) {
        place();
        int x = 0, y = 0;
        window_to_screen(placed, wx, wy, x, y);
        mouse_host_move(dev.mouse, x, y);
    }

    void place() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        placed = place_picture(w, h);
    }

    static void key_down(Devices& dev, SDL_Keycode sym, Uint16 mod) {
        struct Ext {
            SDL_Keycode sym;
            std::uint8_t scan;
        };
        static constexpr Ext kExtended[] = {
            {SDLK_F1, SCAN_F1},     {SDLK_F2, SCAN_F2},       {SDLK_F3, SCAN_F3},     {SDLK_F4, SCAN_F4},
            {SDLK_F5, SCAN_F5},     {SDLK_F6, SCAN_F6},       {SDLK_F7, SCAN_F7},     {SDLK_F8, SCAN_F8},
            {SDLK_F9, SCAN_F9},     {SDLK_F10, SCAN_F10},     {SDLK_F11, SCAN_F11},   {SDLK_F12, SCAN_F12},
            {SDLK_UP, SCAN_UP},     {SDLK_DOWN, SCAN_DOWN},   {SDLK_LEFT, SCAN_LEFT}, {SDLK_RIGHT, SCAN_RIGHT},
            {SDLK_HOME, SCAN_HOME}, {SDLK_END, SCAN_END},     {SDLK_PAGEUP, SCAN_PAGE_UP},
            {SDLK_PAGEDOWN, SCAN_PAGE_DOWN}, {SDLK_INSERT, SCAN_INSERT}, {SDLK_DELETE, SCAN_DELETE},
        };
        // With Num Lock off the keypad is the cursor block, as on the PC keyboard; with it on
        // its digits arrive as text input.
        static constexpr Ext kKeypad[] = {
            {SDLK_KP_8, SCAN_UP},   {SDLK_KP_2, SCAN_DOWN}, {SDLK_KP_4, SCAN_LEFT},      {SDLK_KP_6, SCAN_RIGHT},
            {SDLK_KP_7, SCAN_HOME}, {SDLK_KP_1, SCAN_END},  {SDLK_KP_9, SCAN_PAGE_UP},   {SDLK_KP_3, SCAN_PAGE_DOWN},
            {SDLK_KP_0, SCAN_INSERT}, {SDLK_KP_PERIOD, SCAN_DELETE},
        };
        for (const Ext& x : kExtended)
            if (x.sym == sym) {
                push_extended_key(dev.keys, x.scan);
                return;
            }
        if (!(mod & KMOD_NUM))
            for (const Ext& x : kKeypad)
                if (x.sym == sym) {
                    push_extended_key(dev.keys, x.scan);
                    return;
                }
        switch (sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER: push_key(dev.keys, 13); break;
            case SDLK_ESCAPE: push_key(dev.keys, 27); break;
            case SDLK_BACKSPACE: push_key(dev.keys, 8); break;
            case SDLK_TAB: push_key(dev.keys, 9); break;
            default: break;  // printable keys arrive as text input
        }
    }

    void present(Devices& dev) {
        compose_indexes(dev.display, &dev.mouse, indexes);
        Uint32 lut[16];
        for (int i = 0; i < 16; ++i) {
            const PaletteEntry& p = dev.display.palette[i];
            const Uint32 r = (p.r << 2) | (p.r >> 4), g = (p.g << 2) | (p.g >> 4), b = (p.b << 2) | (p.b >> 4);
            lut[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        argb.resize(indexes.size());
        for (std::size_t i = 0; i < indexes.size(); ++i) argb[i] = lut[indexes[i]];
        SDL_UpdateTexture(texture, nullptr, argb.data(), SCREEN_WIDTH * 4);
        draw_picture();
        SDL_RenderPresent(renderer);
        ++presents;
        dirty = false;
        presented_generation = dev.display.generation;
        presented_pointer = current_pointer(dev);
        last_present = SDL_GetTicks();
    }

    // The picture in its place on the renderer's output, which a high-density screen makes
    // larger than the window; black around it.
    SDL_Rect draw_picture() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
        const WindowPlacement p = place_picture(w, h);
        const SDL_Rect dst{p.x, p.y, SCREEN_WIDTH * p.scale, SCREEN_HEIGHT * p.scale};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        return dst;
    }

    static PresentedPointer current_pointer(const Devices& dev) {
        PresentedPointer p;
        p.visible = mouse_visible(dev.mouse);
        if (p.visible) {
            p.x = dev.mouse.x;
            p.y = dev.mouse.y;
            p.shape = dev.mouse.shape;
        }
        return p;
    }

    void poll(Devices& dev) override {
        // A program polling in a tight loop gets a millisecond's rest now and then.
        const Uint32 now = SDL_GetTicks();
        if (now == last_poll) SDL_Delay(1);
        last_poll = SDL_GetTicks();
        update(dev, true);
    }

    void busy(Devices& dev) override {
        const Uint32 now = SDL_GetTicks();
        if (now - last_busy < kBusyMs) return;
        last_busy = now;
        update(dev, false);
    }

    void update(Devices& dev, bool take_script) {
        if (dev.display.graphics_mode != window_shown) {
            window_shown = dev.display.graphics_mode;
            if (window_shown) {
                SDL_ShowWindow(window);
                SDL_RaiseWindow(window);
            } else {
                SDL_HideWindow(window);
            }
            dirty = true;
        }
        // The program moved the pointer (arrow keys, limits): bring the system cursor along,
        // dropping motion it reported before, so the next event does not undo the move.
        if ((dev.mouse.x != synced_x || dev.mouse.y != synced_y) && SDL_GetMouseFocus() == window && synced_x >= 0) {
            SDL_PumpEvents();
            SDL_FlushEvent(SDL_MOUSEMOTION);
            place();
            SDL_WarpMouseInWindow(window, placed.x + dev.mouse.x * placed.scale + placed.scale / 2,
                                  placed.y + dev.mouse.y * placed.scale + placed.scale / 2);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(dev, e);
        if (take_script && dev.has_script) play_script_step(dev);
        synced_x = dev.mouse.x;
        synced_y = dev.mouse.y;

        if (!window_shown) return;
        const bool changed =
            dirty || dev.display.generation != presented_generation || !(current_pointer(dev) == presented_pointer);
        if (changed && SDL_GetTicks() - last_present >= kFrameMs) present(dev);
    }

    // Sleeps until the next event. While a picture waits to be presented, or a script is
    // played, no longer than a frame; otherwise nothing can change but by an event, and a
    // long wait keeps an idle program from waking sixty times a second.
    void idle(Devices& dev) override {
        const bool pending = window_shown && (dirty || dev.display.generation != presented_generation ||
                                              !(current_pointer(dev) == presented_pointer));
        SDL_WaitEventTimeout(nullptr, pending || dev.has_script ? kIdleMs : kQuietIdleMs);
    }

    bool read_back(std::vector<std::uint8_t>& rgb) {
        // What a present shows is the texture drawn to the window; draw it again and read
        // that back before showing it, since the buffer is undefined after a present.
        const SDL_Rect dst = draw_picture();
        const int scale = dst.w / SCREEN_WIDTH;
        std::vector<Uint32> pixels(static_cast<std::size_t>(dst.w) * dst.h);
        const int rc = SDL_RenderReadPixels(renderer, &dst, SDL_PIXELFORMAT_ARGB8888, pixels.data(), dst.w * 4);
        SDL_RenderPresent(renderer);
        if (rc != 0) return false;
        rgb.resize(static_cast<std::size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 3);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const Uint32 p = pixels[static_cast<std::size_t>(y * scale + scale / 2) * dst.w + x * scale + scale / 2];
                std::uint8_t* o = &rgb[(static_cast<std::size_t>(y) * SCREEN_WIDTH + x) * 3];
                o[0] = static_cast<std::uint8_t>(p >> 16);
                o[1] = static_cast<std::uint8_t>(p >> 8);
                o[2] = static_cast<std::uint8_t>(p);
            }
        return true;
    }

    void set_title(const std::string& title) override { SDL_SetWindowTitle(window, title.c_str()); }
};

// An X server that has only just started may refuse the first connections, so the start is
// tried again for a while; the video system is started once and kept when it comes up.
constexpr auto kStartPatience = std::chrono::milliseconds(1500);
constexpr Uint32 kStartRetryMs = 100;

bool start_video(std::string& error) {
    // With only an X display named, SDL is kept from trying Wayland after a failed X start,
    // which says nothing useful (it complains about XDG_RUNTIME_DIR).
    const bool x_display = named_in_environment("DISPLAY");
    if (!named_in_environment("SDL_VIDEODRIVER") && x_display && !named_in_environment("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const auto give_up = std::chrono::steady_clock::now() + kStartPatience;
    for (;;) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        error = std::string("Can't start the window system") + (x_display ? " on DISPLAY " : "") +
                (x_display ? std::getenv("DISPLAY") : "") + ": " + SDL_GetError();
        if (std::chrono::steady_clock::now() >= give_up) break;
        SDL_Delay(kStartRetryMs);
    }
    SDL_Quit();
    return false;
}

}  // namespace

bool window_support() { return true; }

bool window_needs_display_name() { return true; }

std::unique_ptr<Host> make_window_host(Devices&, int scale, std::string& error) {
    if (!load_sdl(error) || !start_video(error)) return nullptr;
    auto host = std::make_unique<WindowHost>();
    if (scale <= 0) {
        // Twice the size when the screen has room for it and some window frame.
        SDL_DisplayMode mode;
        scale = 1;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w >= 2 * SCREEN_WIDTH + 64 && mode.h >= 2 * SCREEN_HEIGHT + 96)
            scale = 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    host->window = SDL_CreateWindow("ZELK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * scale,
                                    SCREEN_HEIGHT * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (host->window) {
        SDL_SetWindowMinimumSize(host->window, SCREEN_WIDTH, SCREEN_HEIGHT);
        host->place();
    }
    if (host->window) host->renderer = SDL_CreateRenderer(host->window, -1, 0);
    if (host->window && !host->renderer) host->renderer = SDL_CreateRenderer(host->window, -1, SDL_RENDERER_SOFTWARE);
    if (host->renderer)
        host->texture = SDL_CreateTexture(host->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!host->texture) {
        error = std::string("Can't open the window: ") + SDL_GetError();
        return nullptr;  // the host's destructor frees what was made
    }
    SDL_ShowCursor(SDL_DISABLE);  // the driver's pointer is drawn in the picture instead
    SDL_StartTextInput();
    return host;
}

bool window_read_back(Host& host, std::vector<std::uint8_t>& rgb) {
    auto* w = dynamic_cast<WindowHost*>(&host);
    return w && w->read_back(rgb);
}

}  // namespace zelk
