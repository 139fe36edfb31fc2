// The machine the program runs on: the software display, the mouse driver, the keyboard, the
// console, and the host that shows the picture and delivers input (an SDL2 window, or a
// headless script for tests). Owns the choice of host; calls the host only through Host.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devices/display.h"
#include "devices/mouse.h"

namespace zelk {

// Keyboard codes as a key read delivers them: an ordinary key is its character code, a
// function or cursor key a 0 followed by its scan code.
struct KeyQueue {
    std::deque<std::uint8_t> codes;
};
constexpr std::size_t KEY_QUEUE_LIMIT = 64;  // codes beyond it are dropped, as a full buffer would
void push_key(KeyQueue&, std::uint8_t character);
void push_extended_key(KeyQueue&, std::uint8_t scan_code);
constexpr std::uint8_t KEY_ESCAPE = 27;
// Takes the first Esc key out of the queue, wherever it stands (the second code of a function
// or cursor key is no Esc), and leaves the other keys as they were. False when none waits.
bool take_escape_key(KeyQueue&);

// Scan codes of the extended keys.
constexpr std::uint8_t SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D, SCAN_F4 = 0x3E, SCAN_F5 = 0x3F,
                       SCAN_F6 = 0x40, SCAN_F7 = 0x41, SCAN_F8 = 0x42, SCAN_F9 = 0x43, SCAN_F10 = 0x44,
                       SCAN_F11 = 0x85, SCAN_F12 = 0x86, SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PAGE_UP = 0x49,
                       SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50,
                       SCAN_PAGE_DOWN = 0x51, SCAN_INSERT = 0x52, SCAN_DELETE = 0x53;

// A key name as scripts write it ("q", "F5", "up", "enter", "space", ...): fills `codes` with
// the one or two codes of that key. False for a name that is no key.
bool key_codes_for_name(std::string_view name, std::vector<std::uint8_t>& codes);

// One event of a headless input script (docs/input-scripts.md gives the format).
struct ScriptEvent {
    enum class Kind { Key, Move, Press, Release, Click, Wait, Shot, Quit } kind = Kind::Wait;
    std::vector<std::uint8_t> codes;  // Key
    int button = 0;                   // Press, Release, Click: 0 left, 1 right
    bool has_position = false;        // Click with X Y
    int x = 0, y = 0;                 // Move, Click
    int count = 1;                    // Wait: polls to let pass
    std::string file;                 // Shot
    bool with_pointer = true;         // Shot
    int line = 0;                     // line number in the script, for messages
};
struct InputScript {
    std::vector<ScriptEvent> events;
    std::size_t next = 0;
    int waiting = 0;  // polls still to let pass for the current wait
    int stalled = 0;  // queries that found the last input not yet taken by the program
    int shot_held = 0;  // queries a "shot" has waited for the program to read a move
};
// A line is taken only once the program has read what the last lines gave (keys, press and
// release counts), so that a "shot" after a click shows the click's result. Input the program
// never reads (a right click where only the left button is asked about) holds the script up
// for at most this many queries.
constexpr int SCRIPT_STALL_LIMIT = 50;
// Parses a script; on the first bad line returns false with `error` naming the line.
bool parse_input_script(std::string_view text, InputScript& script, std::string& error);

struct Devices;

// The seam to the host.
struct Host {
    virtual ~Host() = default;
    // Delivers pending input and presents the picture when it changed and is due.
    virtual void poll(Devices&) = 0;
    // Called while a key is awaited and none has come: lets time pass (a window sleeps until
    // an event or the next refresh; a script host returns at once).
    virtual void idle(Devices&) = 0;
    virtual bool is_window() const = 0;
    // Called while the program is busy (between the records of a drawing pass): a window
    // keeps its picture fresh and its events counted; a script host does nothing, so that
    // scripts are consumed only by the program's own queries.
    virtual void busy(Devices&) {}
    // How many times the picture has been put on the screen; a script host shows nothing.
    virtual std::uint64_t present_count() const { return 0; }
    // The window's title; a script host has none.
    virtual void set_title(const std::string&) {}
};

struct Devices {
    Display display;
    MouseDriver mouse;
    KeyQueue keys;
    InputScript script;
    bool has_script = false;     // input comes from the script (always so in the headless host)
    bool quit = false;           // the window was closed or the script ended
    int polls_after_quit = 0;
    std::unique_ptr<Host> host;  // none until open_devices

    Devices();
    ~Devices();
    Devices(const Devices&) = delete;  // the mouse driver's poll hook points here
    Devices& operator=(const Devices&) = delete;
};

// After a quit the program is given this many polls to wind down through its own quit path;
// a loop still waiting after that is ended with ProgramExit{0}.
constexpr int QUIT_GRACE_POLLS = 2000;

// Chooses the host from the environment: ZELK_VIDEO=headless, ZELK_VIDEO=none (headless, and
// entering graphics mode fails), ZELK_VIDEO=window, or unset (a window when DISPLAY or
// WAYLAND_DISPLAY is set and SDL starts, headless otherwise). ZELK_INPUT names an input script,
// ZELK_MOUSE=none makes the mouse reset report no buttons, ZELK_SCALE the window's zoom.
// Returns false, after printing why on standard error, when the input script cannot be read
// or is not understood, or ZELK_VIDEO has another value; the caller then ends the program.
bool open_devices(Devices&);
// The same with the choices given, for tests.
struct DeviceOptions {
    std::string video;         // "", "headless", "none", "window"
    std::string script_text;   // used when has_script
    bool has_script = false;
    bool mouse = true;
    int scale = 0;             // 0: chosen from the screen size
};
bool open_devices_with(Devices&, const DeviceOptions&, std::string& error);
void close_devices(Devices&);

// The title of the window ("ZELK - plan.dxf"); nothing without one.
void set_window_title(Devices&, const std::string& title);

// One poll of the host: input delivered, picture presented when due.
void poll_host(Devices&);
// While nothing is asked of the program: a window host sleeps until its next event; a script
// host returns at once.
void idle_host(Devices&);
// While the program is busy drawing: a window host keeps the picture fresh and notes a close
// and the clicks; a script host does nothing. The mouse driver's shows and hides call it, and
// a drawing pass calls it between records.
void let_host_look(Devices&);
// The same for a caller that holds the devices as an untyped pointer (a drawing pass's hook).
void let_host_look_at(void* devices);
bool quit_requested(const Devices&);
void request_quit(Devices&);  // what closing the window does

// Keyboard. key_waiting polls the host. read_key waits for one code; once a quit is requested
// and no key is left it returns 'q', the quit key, so every key wait ends.
bool key_waiting(Devices&);
int read_key(Devices&);
// The wait of the batch view and of the exit routine: two codes from the window (graphics
// mode on), else from the terminal without echo; returns at once when there is no terminal.
void wait_for_two_keys(Devices&);

// Console.
void console_print(std::string_view text);
// One key from the terminal in raw mode, without echo: its byte, or 0 for a function or
// cursor key, whose whole escape sequence is read; -1 when standard input is no terminal.
int console_read_key();
// True when `bytes`, read from the terminal, hold a whole key: one byte, or an escape
// sequence up to its last byte. A lone escape byte is not whole yet (more may follow).
bool escape_sequence_complete(std::string_view bytes);

// The picture as the viewer sees it: 640x480 RGB bytes through the palette, with the pointer
// composed on top when `pointer` is given and visible.
void compose_frame(const Display&, const MouseDriver* pointer, std::vector<std::uint8_t>& rgb);
bool save_png(const Display&, const MouseDriver* pointer_or_null, const std::string& path);
// Any picture as a PNG: rows top first, `channels` 3 (RGB) or 4 (RGBA) bytes a pixel. Written
// under a temporary name and renamed into place (devices/placed_file.h): a link of that name
// is replaced, not followed, and a picture not written whole leaves no file; false then, with
// errno the reason.
bool write_png_file(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height,
                    int channels);
// The picture the window really shows, read back from it; false without a window.
bool save_window_png(Devices&, const std::string& path);

}  // namespace zelk
