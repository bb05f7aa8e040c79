// Reads the benchmark's options, from the last argument to the first.
#include "benchmark/options.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

// Turns an argument vector into BenchmarkSettings. The defaults must be filled in first, because
// read_options overwrites only the fields its options name. It scans from the right, and "-fast"
// works from the size, depth and flags gathered so far, so only options to its right affect its
// choice: "-fast -width 800" decides for a width of 800, "-width 800 -fast" for the default 640.
void default_benchmark_settings(BenchmarkSettings *settings)
{
    settings->width = 640;
    settings->height = 480;
    settings->bits_per_pixel = 8;
    settings->video_flags = SDL_SWSURFACE | SDL_ANYFORMAT;
    settings->sprite_count = 1000;
}

int saturating_atoi(const char *text)
{
    // strtol stops at the first character that is not part of a number, so "12abc" gives 12 and
    // "-hw" gives 0.
    long value = strtol(text, NULL, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

/*
 * The size test runs in 32-bit arithmetic, wrapping as the original
 * platform's int did: a mode too large to describe then simply compares
 * against whatever the wrapped figure is, it never traps.
 */
Uint32 fast_video_flags_for(const SDL_VideoInfo *info, Uint32 flags, int width, int height, Uint8 bits_per_pixel)
{
    flags |= SDL_FULLSCREEN;
    if (info && info->blit_hw_CC && info->blit_fill)
        flags |= SDL_HWSURFACE;
    // The flag may also come from an earlier "-hw". 640x480 at depth 8 needs 307200 bytes, so
    // exactly 300 KiB of video memory is not enough; with null info the hardware flag is dropped.
    if (flags & SDL_HWSURFACE) {
        Uint32 product = static_cast<Uint32>(width) * static_cast<Uint32>(height) * bits_per_pixel;
        Sint32 needed = static_cast<Sint32>(product) / 8;
        Uint32 video_bytes = info ? info->video_mem * 1024u : 0;
        if (video_bytes > static_cast<Uint32>(needed))
            flags |= SDL_DOUBLEBUF;
        else
            flags &= ~static_cast<Uint32>(SDL_HWSURFACE);
    }
    return flags;
}

Uint32 choose_fast_video_flags(Uint32 flags, int width, int height, Uint8 bits_per_pixel)
{
    return fast_video_flags_for(SDL_GetVideoInfo(), flags, width, height, bits_per_pixel);
}

int read_options(BenchmarkSettings *settings, int argc, char **argv)
{
    int k = argc - 1;
    while (k >= 1) {
        // A value option claims whatever follows it, so "-width -hw" sets the width to 0.
        const char *prev = argv[k - 1];
        const char *cur = argv[k];
        if (strcmp(prev, "-width") == 0) {
            settings->width = saturating_atoi(cur);
            k -= 2;
        } else if (strcmp(prev, "-height") == 0) {
            settings->height = saturating_atoi(cur);
            k -= 2;
        } else if (strcmp(prev, "-bpp") == 0) {
            settings->bits_per_pixel = static_cast<Uint8>(saturating_atoi(cur));
            // An explicit depth must be honoured, so SDL may no longer substitute the display's
            // own.
            settings->video_flags &= ~static_cast<Uint32>(SDL_ANYFORMAT);
            k -= 2;
        } else if (strcmp(cur, "-fast") == 0) {
            settings->video_flags = choose_fast_video_flags(settings->video_flags, settings->width,
                                                            settings->height, settings->bits_per_pixel);
            k -= 1;
        } else if (strcmp(cur, "-hw") == 0) {
            // Toggling means a second "-hw" undoes the first.
            settings->video_flags ^= SDL_HWSURFACE;
            k -= 1;
        } else if (strcmp(cur, "-flip") == 0) {
            settings->video_flags ^= SDL_DOUBLEBUF;
            k -= 1;
        } else if (strcmp(cur, "-fullscreen") == 0) {
            settings->video_flags ^= SDL_FULLSCREEN;
            k -= 1;
        } else if (isdigit(static_cast<unsigned char>(cur[0]))) {
            settings->sprite_count = saturating_atoi(cur);
            k -= 1;
        } else {
            return -1;
        }
    }
    return 0;
}
