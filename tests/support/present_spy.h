// Records how frames are handed to the display, in place of SDL's own calls.
#ifndef SPRITEBENCH_TEST_PRESENT_SPY_H
#define SPRITEBENCH_TEST_PRESENT_SPY_H

#include <vector>

#include <SDL.h>

// Linked into a test program, these definitions take the place of SDL_Flip
// and SDL_UpdateRects for the code under test. SDL_Flip is only recorded (the
// dummy driver has no page flipping to do it with); SDL_UpdateRects is
// recorded and then passed on to SDL.
struct PresentCalls {
    int flips = 0;
    int updates = 0;
    std::vector<int> rectangle_counts;     // per SDL_UpdateRects call
    std::vector<SDL_Rect> last_rectangles; // of the last SDL_UpdateRects call
};

extern PresentCalls present_calls;

#endif
