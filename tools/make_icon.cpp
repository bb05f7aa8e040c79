// Draws the benchmark's sprite: a 32x32 palettized ball on a magenta key colour.
#include <cstdio>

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
 * A ball of radius 14 centred in the square: outline ring, shaded body and a
 * small highlight. Distances are squared, so everything stays in integers.
 */
static Uint8 pixel_at(int x, int y)
{
    int dx = 2 * x + 1 - 32;
    int dy = 2 * y + 1 - 32;
    int distance = dx * dx + dy * dy;
    if (distance > 28 * 28)
        return KEY;
    if (distance > 24 * 24)
        return OUTLINE;
    int hx = dx + 10, hy = dy + 10;
    if (hx * hx + hy * hy < 7 * 7)
        return HIGHLIGHT;
    if (dx + dy > 18)
        return SHADE;
    return BODY;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
    if (!image) {
        fprintf(stderr, "make_icon: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetColors(image, const_cast<SDL_Color *>(palette), 0, COLOURS);
    for (int y = 0; y < 32; ++y) {
        Uint8 *row = static_cast<Uint8 *>(image->pixels) + y * image->pitch;
        for (int x = 0; x < 32; ++x)
            row[x] = pixel_at(x, y);
    }
    int status = SDL_SaveBMP(image, argv[1]);
    if (status < 0)
        fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[1], SDL_GetError());
    SDL_FreeSurface(image);
    return status < 0 ? 1 : 0;
}
