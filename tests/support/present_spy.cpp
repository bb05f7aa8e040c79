// Records how frames are handed to the display, in place of SDL's own calls.
#include "tests/support/present_spy.h"

#include <dlfcn.h>

PresentCalls present_calls;

extern "C" int SDL_Flip(SDL_Surface *)
{
    ++present_calls.flips;
    return 0;
}

extern "C" void SDL_UpdateRects(SDL_Surface *screen, int count, SDL_Rect *rects)
{
    using UpdateRects = void (*)(SDL_Surface *, int, SDL_Rect *);
    static UpdateRects real = reinterpret_cast<UpdateRects>(dlsym(RTLD_NEXT, "SDL_UpdateRects"));
    ++present_calls.updates;
    present_calls.rectangle_counts.push_back(count);
    present_calls.last_rectangles.assign(rects, rects + count);
    if (real)
        real(screen, count, rects);
}
