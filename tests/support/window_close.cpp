// Asks the windows on an X display to close, as a window manager does when
// the user closes one.
#include "tests/support/window_close.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Opens the named display, walks the direct children of its root window and sends a close request
// to those that list WM_DELETE_WINDOW among their protocols. Windows nested deeper are not
// visited. A display that cannot be opened gives 0, the same as one with no willing window. The
// count says what was sent, not what has closed.
int ask_windows_to_close(const std::string &name)
{
    Display *display = XOpenDisplay(name.c_str());
    if (!display)
        return 0;
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    int sent = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        Atom *offered = nullptr;
        int offered_count = 0;
        // A zero status means there is no protocol list to search or free.
        if (!XGetWMProtocols(display, children[i], &offered, &offered_count))
            continue;
        for (int k = 0; k < offered_count; ++k) {
            if (offered[k] != delete_window)
                continue;
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(delete_window);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++sent;
        }
        XFree(offered);
    }
    if (children)
        XFree(children);
    // XSendEvent only queues requests; closing the display also flushes them to the server.
    XCloseDisplay(display);
    return sent;
}
