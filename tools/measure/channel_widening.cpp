// Prints how the SDL 1.2 runtime it runs on widens the 5- and 6-bit
// channels of a 16-bit (5-6-5) screen to 8 bits through SDL_GetRGB, against
// repeating the high bits and against rounding: the reason the frame probe
// converts captures itself. Run it once per runtime, for instance with
// LD_LIBRARY_PATH=/usr/lib/x86_64-linux-gnu/sdl12-compat.
#include <cstdio>

#include <SDL.h>

int main()
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = SDL_SetVideoMode(16, 16, 16, SDL_SWSURFACE);
    if (!screen) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_version *version = SDL_Linked_Version();
    std::printf("SDL %d.%d.%d, 16-bit green channel (6 bits):\n", version->major, version->minor, version->patch);
    int repeated = 0;
    int rounded = 0;
    for (Uint32 green = 0; green < 64; ++green) {
        Uint8 r, g, b;
        SDL_GetRGB(green << 5, screen->format, &r, &g, &b);
        int by_repeating = static_cast<int>(green << 2 | green >> 4);
        int by_rounding = static_cast<int>((green * 255 + 31) / 63);
        repeated += g == by_repeating;
        rounded += g == by_rounding;
        if (green == 51)
            std::printf("  value 51: SDL_GetRGB %d, repeating the high bits %d, rounding %d\n", g, by_repeating,
                        by_rounding);
    }
    std::printf("  of 64 values, SDL_GetRGB equals repeating the high bits for %d and rounding for %d\n", repeated,
                rounded);
    SDL_Quit();
    return 0;
}
