// The web host: the only file that talks to the browser, through Emscripten's HTML5 and
// canvas interfaces. Shows the planes through the palette on the page's canvas "screen",
// scaled by whole device pixels, with the mouse driver's pointer composed on top, and turns
// the page's key, mouse and wheel events into keyboard codes and driver counts. The events
// arrive while the program has handed the browser its turn: in its waits, and every few
// milliseconds of a long drawing pass (the stack is put aside and taken up again by Asyncify),
// so the page stays responsive on its one thread.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "devices/devices.h"
#include "devices/web_input.h"
#include "devices/window_host.h"

namespace zelk {

namespace {

constexpr const char* kCanvas = "#screen";
constexpr double kBusySliceMs = 30;   // a drawing pass hands the browser its turn this often
constexpr int kQuietWaitMs = 250;     // an idle program looks again this often without an event

// The page's side. Each hook is optional, so the host also runs under a page that has none.
EM_JS(void, web_put_picture, (const std::uint8_t* rgba, int width, int height), {
    var canvas = document.getElementById('screen');
    if (!canvas) return;
    if (!Module.zelkContext || Module.zelkContext.canvas !== canvas) Module.zelkContext = canvas.getContext('2d');
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.zelkContext.putImageData(new ImageData(pixels, width, height), 0, 0);
});

EM_JS(void, web_room, (double* width, double* height, double* ratio), {
    var canvas = document.getElementById('screen');
    var room = canvas && canvas.parentElement;
    HEAPF64[width >> 3] = room ? room.clientWidth : 640;
    HEAPF64[height >> 3] = room ? room.clientHeight : 480;
    HEAPF64[ratio >> 3] = window.devicePixelRatio || 1;
});

// Where the canvas lies in the window's client area, and its size there, in CSS pixels.
EM_JS(void, web_canvas_box, (double* left, double* top, double* width, double* height), {
    var canvas = document.getElementById('screen');
    var r = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    HEAPF64[left >> 3] = r.left;
    HEAPF64[top >> 3] = r.top;
    HEAPF64[width >> 3] = r.width;
    HEAPF64[height >> 3] = r.height;
});

EM_JS(void, web_page_screen, (int shown), {
    if (Module.zelkPage && Module.zelkPage.screen) Module.zelkPage.screen(!!shown);
});

EM_JS(void, web_page_title, (const char* title), {
    var text = UTF8ToString(title);
    if (Module.zelkPage && Module.zelkPage.title) Module.zelkPage.title(text);
    else document.title = text;
});

// The program waits for input with nothing left in the key queue; `delivered` counts the
// input events given to it so far, so a script can tell that its last one was taken.
EM_JS(void, web_page_settled, (double delivered, double presents), {
    if (Module.zelkPage && Module.zelkPage.settled) Module.zelkPage.settled(delivered, presents);
});

// Sleeps until the next input event of the page or `ms` milliseconds. The wake-up comes a
// task later than the event, so that the host's own handler of the same event has delivered
// it when the program looks.
EM_JS(void, web_wait, (int ms), {
    Asyncify.handleSleep(function(wakeUp) {
        var kinds = ['keydown', 'mousemove', 'mousedown', 'mouseup', 'wheel', 'resize'];
        var done = false, timer = 0;
        function wake() {
            if (done) return;
            done = true;
            clearTimeout(timer);
            kinds.forEach(function(k) { window.removeEventListener(k, soon, true); });
            wakeUp();
        }
        function soon() { setTimeout(wake, 0); }
        timer = setTimeout(wake, ms);
        kinds.forEach(function(k) { window.addEventListener(k, soon, true); });
    });
});

struct WebHost final : Host {
    Devices& dev;
    bool screen_shown = false;
    bool dirty = true;
    std::uint64_t presented_display = 0, presented_pointer = 0;
    bool presented_visible = false;
    std::uint64_t presents = 0;
    double delivered = 0;
    double last_turn = 0;  // when the browser last had its turn
    WheelTurn wheel;
    std::vector<std::uint8_t> indexes, rgba;

    explicit WebHost(Devices& d) : dev(d) {
        last_turn = emscripten_get_now();
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebHost::on_key);
        emscripten_set_mousedown_callback(kCanvas, this, true, &WebHost::on_mouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebHost::on_mouse);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebHost::on_mouse);
        emscripten_set_wheel_callback(kCanvas, this, true, &WebHost::on_wheel);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebHost::on_resize);
        fit_canvas();
    }

    ~WebHost() override {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        emscripten_set_wheel_callback(kCanvas, nullptr, true, nullptr);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
        if (screen_shown) web_page_screen(0);
    }

    bool is_window() const override { return true; }
    std::uint64_t present_count() const override { return presents; }
    void set_title(const std::string& title) override { web_page_title(title.c_str()); }

    static EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void* self) {
        auto& h = *static_cast<WebHost*>(self);
        if (!h.screen_shown) return EM_FALSE;  // the page is the user's until the screen is up
        const WebKey key{e->key, e->ctrlKey != 0, e->altKey != 0, e->metaKey != 0};
        if (!web_key_down(h.dev.keys, key)) return EM_FALSE;
        ++h.delivered;
        return EM_TRUE;
    }

    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
        auto& h = *static_cast<WebHost*>(self);
        if (!h.screen_shown) return EM_FALSE;
        h.move_pointer(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
        const int button = web_mouse_button(e->button);
        if (button < 0) return EM_FALSE;
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (h.dev.mouse.down[button] == down) return down;  // a release of a press made elsewhere
        mouse_host_button(h.dev.mouse, button, down);
        ++h.delivered;
        return down;  // a press on the canvas selects nothing on the page; a release elsewhere is the page's too
    }

    static EM_BOOL on_wheel(int, const EmscriptenWheelEvent* e, void* self) {
        auto& h = *static_cast<WebHost*>(self);
        if (!h.screen_shown) return EM_FALSE;
        const std::size_t before = h.dev.keys.codes.size();
        web_wheel(h.dev.keys, h.wheel, e->deltaY, static_cast<int>(e->deltaMode));
        if (h.dev.keys.codes.size() != before) ++h.delivered;
        return EM_TRUE;  // the page does not scroll under the picture
    }

    static EM_BOOL on_resize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<WebHost*>(self)->fit_canvas();
        return EM_FALSE;
    }

    // Positions are given in the window's client area, in CSS pixels; the pointer goes to the
    // screen pixel under them, or is held at the edge of its limits off the canvas.
    void move_pointer(double client_x, double client_y) {
        double left = 0, top = 0, w = 0, h = 0;
        web_canvas_box(&left, &top, &w, &h);
        int x = 0, y = 0;
        canvas_to_screen(client_x - left, client_y - top, w, h, x, y);
        mouse_host_move(dev.mouse, x, y);
    }

    // The canvas keeps its 640x480 pixels; its size on the page is the largest whole number of
    // device pixels per screen pixel that the room around it holds.
    void fit_canvas() {
        double room_w = 0, room_h = 0, ratio = 1;
        web_room(&room_w, &room_h, &ratio);
        const int scale = web_canvas_scale(room_w, room_h, ratio);
        emscripten_set_element_css_size(kCanvas, SCREEN_WIDTH * scale / ratio, SCREEN_HEIGHT * scale / ratio);
        dirty = true;
    }

    bool changed() const {
        return dirty || dev.display.generation != presented_display || dev.mouse.generation != presented_pointer ||
               mouse_visible(dev.mouse) != presented_visible;
    }

    void present() {
        compose_indexes(dev.display, &dev.mouse, indexes);
        std::uint8_t lut[16][4];
        for (int i = 0; i < 16; ++i) {
            const PaletteEntry& p = dev.display.palette[i];
            lut[i][0] = static_cast<std::uint8_t>((p.r << 2) | (p.r >> 4));
            lut[i][1] = static_cast<std::uint8_t>((p.g << 2) | (p.g >> 4));
            lut[i][2] = static_cast<std::uint8_t>((p.b << 2) | (p.b >> 4));
            lut[i][3] = 255;
        }
        rgba.resize(indexes.size() * 4);
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const std::uint8_t* c = lut[indexes[i] & 15];
            rgba[4 * i] = c[0];
            rgba[4 * i + 1] = c[1];
            rgba[4 * i + 2] = c[2];
            rgba[4 * i + 3] = c[3];
        }
        web_put_picture(rgba.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
        ++presents;
        dirty = false;
        presented_display = dev.display.generation;
        presented_pointer = dev.mouse.generation;
        presented_visible = mouse_visible(dev.mouse);
    }

    // The picture the browser will paint in its turn; the screen shown or taken away with
    // the graphics mode.
    void bring_up_to_date() {
        if (dev.display.graphics_mode != screen_shown) {
            screen_shown = dev.display.graphics_mode;
            web_page_screen(screen_shown ? 1 : 0);
            if (screen_shown) fit_canvas();
            dirty = true;
        }
        if (screen_shown && changed()) present();
    }

    // Hands the browser its turn: input is delivered and the canvas painted meanwhile.
    void give_turn(int wait_ms) {
        bring_up_to_date();
        if (wait_ms > 0)
            web_wait(wait_ms);
        else
            emscripten_sleep(0);
        last_turn = emscripten_get_now();
    }

    void poll(Devices&) override {
        // A loop that polls without ever waiting still lets the page live.
        if (emscripten_get_now() - last_turn >= kBusySliceMs) give_turn(0);
    }

    void busy(Devices&) override {
        if (emscripten_get_now() - last_turn >= kBusySliceMs) give_turn(0);
    }

    void idle(Devices&) override {
        bring_up_to_date();
        if (dev.keys.codes.empty()) web_page_settled(delivered, static_cast<double>(presents));
        give_turn(kQuietWaitMs);
    }
};

}  // namespace

bool window_support() { return true; }

bool window_needs_display_name() { return false; }

std::unique_ptr<Host> make_window_host(Devices& dev, int, std::string&) { return std::make_unique<WebHost>(dev); }

bool window_read_back(Host&, std::vector<std::uint8_t>&) { return false; }

}  // namespace zelk
