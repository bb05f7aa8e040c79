// Runs the benchmark: sets the mode, reports the surfaces, times the frames.
#include "benchmark/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "benchmark/frame_step.h"
#include "benchmark/options.h"
#include "benchmark/sprite_field.h"

static void report_surfaces(SDL_Surface *screen)
{
    printf("Screen is at %d bits per pixel\n", screen->format->BitsPerPixel);
    if (screen->flags & SDL_HWSURFACE)
        printf("Screen is in video memory\n");
    else
        printf("Screen is in system memory\n");
    if (screen->flags & SDL_DOUBLEBUF)
        printf("Screen has double-buffering enabled\n");
    if (sprite_field.sprite->flags & SDL_HWSURFACE)
        printf("Sprite is in video memory\n");
    else
        printf("Sprite is in system memory\n");
}

/*
 * One blit before the loop lets SDL settle on its blitter (classic SDL
 * encodes the RLE form here), so the flags read afterwards say what the
 * frames will get. The sample is erased again at once.
 */
static void sample_blit(SDL_Surface *screen, Uint32 background_pixel)
{
    SDL_Rect rect;
    rect.x = 0;
    rect.y = 0;
    rect.w = static_cast<Uint16>(sprite_field.sprite->w);
    rect.h = static_cast<Uint16>(sprite_field.sprite->h);
    SDL_UpperBlit(sprite_field.sprite, NULL, screen, &rect);
    SDL_FillRect(screen, &rect, background_pixel);

    if (sprite_field.sprite->flags & SDL_HWACCEL)
        printf("Sprite blit uses hardware acceleration\n");
    if (sprite_field.sprite->flags & SDL_RLEACCEL)
        printf("Sprite blit uses RLE acceleration\n");
}

/*
 * Two modes that SDL accepts and then writes past. Classic SDL 1.2's dummy
 * driver sizes the screen for a depth that is not a multiple of 8 (9 to 31)
 * with too few bytes per pixel, and SDL_SetVideoMode clears it past its end;
 * depths below 8 and above 32 it refuses itself, and sdl12-compat (1.2.50
 * and later) and classic SDL's other drivers handle or refuse every depth.
 * And a scanline of 65536 bytes or more wraps the screen's 16-bit pitch on
 * every runtime (classic X11 refuses it itself), so the blits then write
 * past a screen allocated for the wrapped pitch. Depth 0 asks for the
 * current one, at most 32 bits.
 *
 * And a mode that SDL sets but the sprites cannot use: positions are
 * SDL_Rect's signed 16-bit coordinates, so on a screen wider or taller than
 * 32767 pixels a sprite placed further out wraps to a negative coordinate,
 * off screen, and is never drawn; the frame rate would then be that of
 * fewer sprites than asked for.
 */
const char *unsafe_video_mode_for(const SDL_version *version, const char *driver, int width, int height,
                                  Uint8 bits_per_pixel)
{
    bool classic = version &&
                   SDL_VERSIONNUM(version->major, version->minor, version->patch) < SDL_VERSIONNUM(1, 2, 50);
    bool dummy = driver && strcmp(driver, "dummy") == 0;
    bool partial_bytes = bits_per_pixel > 8 && bits_per_pixel < 32 && bits_per_pixel % 8 != 0;
    if (classic && dummy && partial_bytes)
        return "the dummy video driver of this SDL cannot draw at a depth that is not a multiple of 8";

    long long bits = bits_per_pixel == 0 ? 32 : bits_per_pixel;
    long long scanline = (static_cast<long long>(width) * bits + 31) / 32 * 4;
    if (scanline > 0xffff)
        return "a scanline of more than 65535 bytes does not fit SDL 1.2's screen pitch";
    if (width > 32767 || height > 32767)
        return "SDL 1.2's 16-bit coordinates cannot place a sprite more than 32767 pixels from the edge";
    return NULL;
}

const char *unsafe_video_mode(int width, int height, Uint8 bits_per_pixel)
{
    char driver[32] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver))
        driver[0] = '\0';
    return unsafe_video_mode_for(SDL_Linked_Version(), driver, width, height, bits_per_pixel);
}

int benchmark_main(int argc, char **argv)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    atexit(SDL_Quit);

    BenchmarkSettings settings;
    default_benchmark_settings(&settings);
    if (argc >= 2 && read_options(&settings, argc, argv) < 0) {
        fprintf(stderr, "Usage: %s [-bpp N] [-hw] [-flip] [-fast] [-fullscreen] [numsprites]\n", argv[0]);
        exit(1);
    }

    const char *unsafe = unsafe_video_mode(settings.width, settings.height, settings.bits_per_pixel);
    if (unsafe) {
        fprintf(stderr, "Couldn't set %dx%d video mode: %s\n", settings.width, settings.height, unsafe);
        exit(2);
    }
    SDL_Surface *screen = SDL_SetVideoMode(settings.width, settings.height, settings.bits_per_pixel,
                                           settings.video_flags);
    if (!screen) {
        fprintf(stderr, "Couldn't set %dx%d video mode: %s\n", settings.width, settings.height, SDL_GetError());
        exit(2);
    }

    if (load_sprite_image("icon.bmp") < 0)
        exit(1);
    if (create_sprite_field(screen, settings.sprite_count) < 0) {
        SDL_FreeSurface(sprite_field.sprite);
        sprite_field.sprite = NULL;
        fprintf(stderr, "Out of memory!\n");
        exit(2);
    }

    Uint32 background_pixel = SDL_MapRGB(screen->format, 0, 0, 0);
    report_surfaces(screen);
    sample_blit(screen, background_pixel);

    Uint32 frame_count = 0;
    Uint32 start_ticks = SDL_GetTicks();
    bool done = false;
    sprite_field.sprites_visible = false;
    while (!done) {
        ++frame_count;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT)
                done = true;
        }
        advance_frame(screen, background_pixel);
    }

    free_sprite_field();

    Uint32 end_ticks = SDL_GetTicks();
    if (end_ticks > start_ticks) {
        printf("%2.2f frames per second\n",
               static_cast<double>(frame_count) * 1000.0 / static_cast<double>(end_ticks - start_ticks));
    }
    SDL_Quit();
    return 0;
}
