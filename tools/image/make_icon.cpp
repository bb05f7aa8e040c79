// Draws the benchmark's sprite: a palettized ball on a magenta key colour,
// 32x32 by default, or at another size so that sweeps can see what the
// sprite's size costs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

enum { KEY, OUTLINE, BODY, SHADE, HIGHLIGHT, COLOURS };

static const SDL_Color palette[COLOURS] = {
    {255, 0, 255, 0},   // key: the transparent background, top-left pixel
    {24, 40, 150, 0},   // outline
    {255, 204, 0, 0},   // body
    {230, 110, 0, 0},   // shade at the lower right
    {255, 255, 255, 0}, // highlight at the upper left
};

/*
 * A ball of radius 14 of 32 centred in the square: outline ring, shaded body
 * and a small highlight. Offsets are in 1/(2 * size) of the square, times 32,
 * and the 32-pixel measures times size: at 32 pixels this is the original
 * drawing exactly, and everything stays in integers.
 */
static Uint8 pixel_at(int x, int y, int size)
{
    int dx = (2 * x + 1 - size) * 32;
    int dy = (2 * y + 1 - size) * 32;
    int distance = dx * dx + dy * dy;
    if (distance > 28 * size * 28 * size)
        return KEY;
    if (distance > 24 * size * 24 * size)
        return OUTLINE;
    int hx = dx + 10 * size, hy = dy + 10 * size;
    if (hx * hx + hy * hy < 7 * size * 7 * size)
        return HIGHLIGHT;
    if (dx + dy > 18 * size)
        return SHADE;
    return BODY;
}

int main(int argc, char **argv)
{
    int size = argc == 3 ? atoi(argv[2]) : 32;
    if (argc < 2 || argc > 3 || size < 8 || size > 256 ||
        (argc == 3 && strspn(argv[2], "0123456789") != strlen(argv[2]))) {
        fprintf(stderr, "usage: %s OUTPUT.bmp [SIZE], SIZE from 8 to 256 pixels (default 32)\n", argv[0]);
        return 2;
    }
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, size, size, 8, 0, 0, 0, 0);
    if (!image) {
        fprintf(stderr, "make_icon: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetColors(image, const_cast<SDL_Color *>(palette), 0, COLOURS);
    for (int y = 0; y < size; ++y) {
        Uint8 *row = static_cast<Uint8 *>(image->pixels) + y * image->pitch;
        for (int x = 0; x < size; ++x)
            row[x] = pixel_at(x, y, size);
    }
    int status = SDL_SaveBMP(image, argv[1]);
    if (status < 0)
        fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[1], SDL_GetError());
    SDL_FreeSurface(image);
    return status < 0 ? 1 : 0;
}
