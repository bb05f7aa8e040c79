// Fuzz target for the sprite image path: any bytes as "icon.bmp" are loaded,
// keyed and converted on dummy-driver screens of 8, 16, 24 and 32 bits, then
// populated and drawn for a few frames on screens smaller than, as large as
// and larger than the sprite, and freed again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "benchmark/frame_step.h"
#include "benchmark/sprite_field.h"

static std::string image_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        abort();
    char pattern[] = "/tmp/spritebench-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        abort();
    image_path = std::string(pattern) + "/icon.bmp";
    return 0;
}

// Screens far larger than any sprite we draw on would only slow the run.
static int screen_side(long long side)
{
    if (side < 1)
        return 1;
    return side > 1024 ? 1024 : static_cast<int>(side);
}

static void draw_on(long long width, long long height, int bits_per_pixel)
{
    SDL_Surface *screen = SDL_SetVideoMode(screen_side(width), screen_side(height), bits_per_pixel, SDL_SWSURFACE);
    if (!screen)
        abort();
    if (create_sprite_field(screen, 5) < 0)
        abort();
    Uint32 background = SDL_MapRGB(screen->format, 0, 0, 0);
    sprite_field.sprites_visible = false;
    for (int frame = 0; frame < 3; ++frame)
        advance_frame(screen, background);
    free(sprite_field.positions);
    sprite_field.positions = sprite_field.velocities = sprite_field.update_rects = nullptr;
}

/*
 * SDL is not instrumented, so its paths through the loader give libFuzzer no
 * coverage. Branching here on what the loader made of the input (depth,
 * palette size, shape, SDL's reason for a refusal) turns its outcomes into
 * coverage of our own that the fuzzer can steer by.
 */
static int bucket(long value)
{
    int b = 0;
    for (long v = value < 0 ? -value : value; v > 0 && b < 15; v >>= 2)
        ++b;
    return value < 0 ? 16 + b : b;
}

static volatile int outcome_sink;

static void note(int kind, int value)
{
    switch (kind * 32 + value) {
        // A table of cases, kept a row of the macro to a line.
        // clang-format off
#define CASES(k) \
    case k * 32 + 0: case k * 32 + 1: case k * 32 + 2: case k * 32 + 3: case k * 32 + 4: \
    case k * 32 + 5: case k * 32 + 6: case k * 32 + 7: case k * 32 + 8: case k * 32 + 9: \
    case k * 32 + 10: case k * 32 + 11: case k * 32 + 12: case k * 32 + 13: case k * 32 + 14: \
    case k * 32 + 15: case k * 32 + 16: case k * 32 + 17: case k * 32 + 18: case k * 32 + 19: \
    case k * 32 + 20: case k * 32 + 21: case k * 32 + 22: case k * 32 + 23: case k * 32 + 24: \
    case k * 32 + 25: case k * 32 + 26: case k * 32 + 27: case k * 32 + 28: case k * 32 + 29: \
    case k * 32 + 30: case k * 32 + 31: \
        outcome_sink = outcome_sink + kind * 32 + value; \
        break;
    CASES(0) CASES(1) CASES(2) CASES(3) CASES(4)
#undef CASES
    default:
        break;
    }
    // clang-format on
}

static void note_refusal(const char *reason)
{
    unsigned hash = 0;
    for (const char *c = reason; *c; ++c)
        hash = hash * 31 + static_cast<unsigned char>(*c);
    note(0, static_cast<int>(hash % 32));
}

static void note_sprite(const SDL_Surface *loaded)
{
    note(1, bucket(loaded->w));
    note(2, bucket(loaded->h));
    note(3, loaded->format->BitsPerPixel % 32);
    note(4, loaded->format->palette ? bucket(loaded->format->palette->ncolors) : 31);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *file = fopen(image_path.c_str(), "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0)
        abort();

    for (int bits_per_pixel : {8, 16, 24, 32}) {
        if (!SDL_SetVideoMode(16, 16, bits_per_pixel, SDL_SWSURFACE))
            abort();
        // Loading does not depend on the screen; what fails at the first
        // depth fails at all of them, so the others are not tried.
        if (load_sprite_image(image_path.c_str()) < 0) {
            note_refusal(SDL_GetError());
            break;
        }
        note_sprite(sprite_field.sprite);
        // SDL may hand back any size the header claimed, INT_MIN included.
        long long width = sprite_field.sprite->w;
        long long height = sprite_field.sprite->h;
        draw_on(width - 3, height - 2, bits_per_pixel);
        draw_on(width, height, bits_per_pixel);
        draw_on(width + 9, height + 4, bits_per_pixel);
        free_sprite_field();
    }
    return 0;
}
