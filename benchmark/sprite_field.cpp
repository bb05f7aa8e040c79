// Loading of the sprite image and random placement of the sprite population.
#include "sprite_field.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SpriteField sprite_field;

int load_sprite_image(const char *path)
{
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
