// zelk-close-window WINDOW_ID: asks an X window to close, as a window manager's close button
// does (a WM_DELETE_WINDOW message), for the test of the viewer in a real window. Xvfb has no
// window manager, and destroying the window outright is not what a user can do.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelk-close-window WINDOW_ID\n");
        return 64;
    }
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "zelk-close-window: no X display\n");
        return 1;
    }
    const Window w = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent ? 0 : 1;
}
