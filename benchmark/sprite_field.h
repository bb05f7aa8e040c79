// The sprite image and the population of sprites that move over the screen.
#ifndef SPRITEBENCH_SPRITE_FIELD_H
#define SPRITEBENCH_SPRITE_FIELD_H

#include <SDL.h>

struct SpriteField {
    SDL_Surface *sprite;
    Uint16 sprite_width;
    Uint16 sprite_height;
    int count;
    SDL_Rect *positions; // start of the one block holding all three arrays
    SDL_Rect *velocities;
    SDL_Rect *update_rects;
    bool sprites_visible;
};

extern SpriteField sprite_field;

// Loads path as a BMP, keys it on its top-left palette index and converts it
// to the display format. 0 on success; -1 with the message already written.
int load_sprite_image(const char *path);

// Why the image at path must not reach SDL's loader, or NULL.
const char *sprite_image_defect(const char *path);

// Places count sprites at random on screen. -1, changing nothing, when the
// block for them cannot be had.
int create_sprite_field(SDL_Surface *screen, int count);

// Gives back the sprite, then the block.
void free_sprite_field();

#endif
