// A viewer over headless devices, a small hand-made "out.rdx" and the build's archive and
// fonts, plus readers of what the status lines show.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/record_files.h"
#include "devices/devices.h"
#include "support/headless_options.h"
#include "images/resource.h"
#include "text/text.h"
#include "viewer/viewer.h"

namespace zelk::test {

struct ViewerRig {
    Devices devices;
    TextState text;
    ResourceArchive archive;
    DrawingTables tables;
    DrawingInfo info;
    DisplayFlags flags;
    ViewState view;
    std::FILE* rdx = std::tmpfile();
    std::unique_ptr<Viewer> viewer;
    int passes = 0;  // drawing passes seen through the busy pointer's shape

    // `script` feeds the headless host; without one the host waits (the rig's own input is
    // given through the driver and the key queue).
    explicit ViewerRig(const RecordBytes& records, const std::string& script = "wait 1000000\n") {
        std::string error;
        EXPECT_TRUE(open_devices_with(devices, test::headless_options(script), error)) << error;
        mouse_reset(devices.mouse);
        open_resource_archive(archive, "zelk.res");
        flags.entities_only = 1;  // every entity in colour 15, no layer table needed
        std::vector<std::uint8_t> bytes = records.bytes;
        bytes.push_back(std::uint8_t(RecordKind::EndOfFile));
        std::fwrite(bytes.data(), 1, bytes.size(), rdx);
        viewer = std::make_unique<Viewer>(devices, text, archive, tables, info, flags, view, rdx);
    }
    ~ViewerRig() {
        viewer.reset();
        close_resource_archive(archive);
        release_font(text.font);
        std::fclose(rdx);
        close_devices(devices);
    }
    Viewer& v() { return *viewer; }
    Display& display() { return devices.display; }
    MouseDriver& mouse() { return devices.mouse; }

    // A left click at an absolute screen position, as the driver counts it.
    void click(int x, int y) {
        mouse_host_move(mouse(), x, y);
        mouse_host_button(mouse(), 0, true);
        mouse_host_button(mouse(), 0, false);
    }
    // Replaces what the headless host has still to play.
    void play(const std::string& script) {
        InputScript fresh;
        std::string error;
        EXPECT_TRUE(parse_input_script(script, fresh, error)) << error;
        devices.script = fresh;
        devices.quit = false;
    }
    void key(int code) {
        if (code >= 256)
            push_extended_key(devices.keys, std::uint8_t(code >> 8));
        else
            push_key(devices.keys, std::uint8_t(code));
    }
};

// The pixels of a screen rectangle, to compare before and after.
inline std::vector<int> pixels(const Display& d, int x1, int y1, int x2, int y2) {
    std::vector<int> p;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) p.push_back(screen_pixel(d, x, y));
    return p;
}

// What a status line cell shows: the character whose glyph has the cell's ink, and the ink's
// colour (-1 for an empty cell).
struct Cell {
    char character;
    int colour;
};

inline std::array<std::uint8_t, 128> cell_pattern(const Display& d, int screen_col, int screen_row, int* colour) {
    std::array<std::uint8_t, 128> p{};
    if (colour) *colour = -1;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const int c = screen_pixel(d, screen_col * 8 + x, screen_row * 16 + y);
            p[std::size_t(y * 8 + x)] = c != 0;
            if (c != 0 && colour) *colour = c;
        }
    return p;
}

// The characters of the display's text font, by their ink.
inline const std::map<std::array<std::uint8_t, 128>, char>& glyph_patterns() {
    static const auto patterns = [] {
        std::map<std::array<std::uint8_t, 128>, char> m;
        Display d;
        for (int c = 255; c >= 1; --c) {
            set_text_window(d, 1, 1, 30, 80);
            set_text_position(d, 1, 1);
            set_text_colour(d, 15);
            output_text(d, std::string(1, char(c)));
            m[cell_pattern(d, 0, 0, nullptr)] = char(c);  // the lowest code wins a shared look
        }
        m[std::array<std::uint8_t, 128>{}] = ' ';
        return m;
    }();
    return patterns;
}

// `length` characters from (row, column) of the status lines (rows 28-30 of the screen).
inline std::string status_line(const Display& d, int row, int column, int length, int* colour = nullptr) {
    std::string s;
    for (int i = 0; i < length; ++i) {
        int c = -1;
        const auto p = cell_pattern(d, column - 1 + i, 27 + row - 1, &c);
        const auto it = glyph_patterns().find(p);
        s += it == glyph_patterns().end() ? '?' : it->second;
        if (colour && c != -1) *colour = c;
    }
    return s;
}

}  // namespace zelk::test
