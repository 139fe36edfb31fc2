#include "app/device_view.h"

#include <cstdio>

#include "devices/data_files.h"
#include "viewer/viewer.h"

namespace zelk {

void attach_session(Run& run, Session& s) {
    run.open_resources = [&s](Run&) { open_resource_archive(s.archive, find_data_file("zelk.res")); };
    run.close_resources = [&s](Run&) {
        close_resource_archive(s.archive);
        release_text_fonts(s.text);
    };
    // In graphics mode the keys come from the window (or the script); otherwise from the
    // terminal, at once when there is none.
    run.wait_for_two_keys = [&s] { wait_for_two_keys(s.devices); };
    run.restore_video_mode = [&s] {
        if (!s.devices_open) return;
        leave_graphics_mode(s.devices.display);
        close_devices(s.devices);
        s.devices_open = false;
    };
    run.view = [&s](Run& r) { device_view_step(r, s); };
}

void device_view_step(Run& run, Session& s) {
    if (!open_devices(s.devices)) {
        // The host could not be set up (a bad input script, say): there is no display.
        std::fputs("ZELK requires a 640x480x16 color VGA display.", run.console);
        exit_program(run, EXIT_NO_DISPLAY);
    }
    s.devices_open = true;
    set_window_title(s.devices, window_title(run));

    if (!run.options.batch_view) {
        if (mouse_reset(s.devices.mouse).buttons == 0) {
            std::fputs("\nMouse not detected!", run.console);
            exit_program(run, EXIT_NO_MOUSE);
        }
    }

    if (run.options.batch_view) {
        draw_batch_view(run, s.devices.display, s.devices.mouse, s.text, s.view, {&let_host_look_at, &s.devices});
        wait_for_two_keys(s.devices);
        return;
    }
    Viewer viewer(s.devices, s.text, s.archive, run.tables, run.info, run.flags, s.view, run.records);
    viewer.pass.console = run.console;
    viewer.pass.block_directory = run.block_directory;
    run_viewer(viewer);
}

}  // namespace zelk
