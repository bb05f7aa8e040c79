// Loading of the sprite image and random placement of the sprite population.
#include "benchmark/sprite_field.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SpriteField sprite_field;

static uint32_t little_endian(const unsigned char *bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

/*
 * Two checks that classic SDL 1.2's loader fails to make. It reads the
 * headers without looking whether the reads worked, and decides on the
 * uninitialised fields of a file that ends inside them (memcheck:
 * conditional jumps on uninitialised values in SDL_LoadBMP_RW); so the file
 * must hold its 14-byte file header and the whole information header it
 * declares: 12 bytes for the OS/2 form, otherwise at least the 40 bytes of
 * the Windows form. And it takes any depth the header states, building a
 * surface of, say, 544 bits per pixel that SDL_DisplayFormat then reads far
 * outside of (SIGSEGV in SDL_ConvertSurface); so the depth must be one a
 * BMP can have. And a height of -2147483648, a top-down image whose row
 * count has no positive int, gives a surface that blits read outside of
 * (memcheck: invalid reads in SDL_UpperBlit); it is refused too. A file
 * that cannot be opened or sized, or that does not
 * start with "BM", is left to SDL, which reports it in its own words.
 */
const char *sprite_image_defect(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    unsigned char header[30];
    size_t got = fread(header, 1, sizeof header, file);
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    fclose(file);
    if (size < 0 || got < 2 || header[0] != 'B' || header[1] != 'M')
        return NULL;
    if (got < 18)
        return "BMP header is truncated";
    uint32_t info_size = little_endian(header + 14, 4);
    bool os2 = info_size == 12;
    uint64_t needed = 14 + static_cast<uint64_t>(os2 ? 12 : (info_size < 40 ? 40 : info_size));
    if (static_cast<uint64_t>(size) < needed)
        return "BMP header is truncated";
    if (!os2 && little_endian(header + 22, 4) == 0x80000000u)
        return "BMP height -2147483648 has no top-down row count";
    switch (little_endian(header + (os2 ? 24 : 28), 2)) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32:
        return NULL;
    default:
        return "BMP depth is not 1, 2, 4, 8, 16, 24 or 32 bits per pixel";
    }
}

int load_sprite_image(const char *path)
{
    const char *defect = sprite_image_defect(path);
    if (defect) {
        fprintf(stderr, "Couldn't load %s: %s", path, defect);
        return -1;
    }
    SDL_Surface *loaded = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (!loaded) {
        fprintf(stderr, "Couldn't load %s: %s", path, SDL_GetError());
        return -1;
    }

    // The top-left pixel's palette index is the transparent colour.
    Uint32 key = 0;
    if (loaded->format->palette && loaded->pixels && loaded->w > 0 && loaded->h > 0)
        key = *static_cast<Uint8 *>(loaded->pixels);
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);

    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (!converted) {
        fprintf(stderr, "Couldn't convert background: %s\n", SDL_GetError());
        sprite_field.sprite = NULL;
        return -1;
    }
    sprite_field.sprite = converted;
    return 0;
}

/*
 * A remainder by zero (screen exactly as large as the sprite on an axis)
 * has no meaning; such sprites start at 0 on that axis, where the frame
 * step keeps them.
 */
static int random_offset(int span)
{
    if (span == 0)
        return 0;
    return rand() % span;
}

int create_sprite_field(SDL_Surface *screen, int count)
{
    if (count < 0 || static_cast<size_t>(count) > SIZE_MAX / (3 * sizeof(SDL_Rect)))
        return -1;
    size_t bytes = 3 * sizeof(SDL_Rect) * static_cast<size_t>(count);
    SDL_Rect *block = static_cast<SDL_Rect *>(malloc(bytes ? bytes : 1));
    if (!block)
        return -1;

    sprite_field.count = count;
    sprite_field.positions = block;
    sprite_field.velocities = block + count;
    sprite_field.update_rects = block + 2 * count;
    sprite_field.sprite_width = static_cast<Uint16>(sprite_field.sprite->w);
    sprite_field.sprite_height = static_cast<Uint16>(sprite_field.sprite->h);

    srand(static_cast<unsigned>(time(NULL)));
    int x_span = screen->w - sprite_field.sprite_width;
    int y_span = screen->h - sprite_field.sprite_height;
    for (int i = 0; i < count; ++i) {
        SDL_Rect *position = &sprite_field.positions[i];
        SDL_Rect *velocity = &sprite_field.velocities[i];
        position->x = static_cast<Sint16>(random_offset(x_span));
        position->y = static_cast<Sint16>(random_offset(y_span));
        position->w = static_cast<Uint16>(sprite_field.sprite->w);
        position->h = static_cast<Uint16>(sprite_field.sprite->h);
        velocity->x = 0;
        velocity->y = 0;
        while (velocity->x == 0 && velocity->y == 0) {
            velocity->x = static_cast<Sint16>(rand() % 3 - 1);
            velocity->y = static_cast<Sint16>(rand() % 3 - 1);
        }
    }
    return 0;
}

void free_sprite_field()
{
    SDL_FreeSurface(sprite_field.sprite);
    sprite_field.sprite = NULL;
    free(sprite_field.positions);
    sprite_field.positions = sprite_field.velocities = sprite_field.update_rects = NULL;
}
