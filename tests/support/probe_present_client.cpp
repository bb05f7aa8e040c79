// A small SDL program for the frame probe's tests: on the dummy driver it
// presents a given number of frames through SDL_Flip and then through
// SDL_UpdateRects, painting frame i in grey level i, and exits.
#include <cstdlib>

#include <SDL.h>

int main(int argc, char **argv)
{
    if (argc != 3 || SDL_Init(SDL_INIT_VIDEO) < 0)
        return 1;
    int flips = std::atoi(argv[1]);
    int updates = std::atoi(argv[2]);
    SDL_Surface *screen = SDL_SetVideoMode(16, 8, 32, SDL_SWSURFACE);
    if (!screen)
        return 2;
    SDL_Rect whole = {0, 0, 16, 8};
    for (int i = 1; i <= flips + updates; ++i) {
        SDL_FillRect(screen, nullptr,
                     SDL_MapRGB(screen->format, static_cast<Uint8>(i), static_cast<Uint8>(i),
                                static_cast<Uint8>(i)));
        if (i <= flips)
            SDL_Flip(screen);
        else
            SDL_UpdateRects(screen, 1, &whole);
    }
    SDL_Quit();
    return 0;
}
