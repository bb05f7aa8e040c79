/* A stand-in for a runtime that draws one pixel wrong: preloaded into the
   benchmark, it turns pixel (3, 2) white after every clear of the whole
   screen. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <string.h>

#include <dlfcn.h>

#include <SDL.h>

typedef int (*FillRectFunction)(SDL_Surface *, SDL_Rect *, Uint32);

__attribute__((visibility("default"))) int SDL_FillRect(SDL_Surface *surface, SDL_Rect *rect, Uint32 colour)
{
    static FillRectFunction real;
    if (!real) {
        void *found = dlsym(RTLD_NEXT, "SDL_FillRect");
        memcpy(&real, &found, sizeof found);
    }
    int result = real(surface, rect, colour);
    if (!rect && surface->w > 3 && surface->h > 2) {
        SDL_Rect pixel = {3, 2, 1, 1};
        real(surface, &pixel, SDL_MapRGB(surface->format, 255, 255, 255));
    }
    return result;
}
