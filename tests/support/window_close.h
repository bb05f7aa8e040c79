// Asks the windows on an X display to close, as a window manager does when
// the user closes one.
#ifndef SPRITEBENCH_TEST_WINDOW_CLOSE_H
#define SPRITEBENCH_TEST_WINDOW_CLOSE_H

#include <string>

// Sends WM_DELETE_WINDOW to each top-level window on the display that takes
// part in that protocol; gives how many windows it was sent to.
int ask_windows_to_close(const std::string &display);

#endif
