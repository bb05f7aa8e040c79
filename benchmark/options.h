// Benchmark settings and the reading of the command-line options into them.
#ifndef SPRITEBENCH_OPTIONS_H
#define SPRITEBENCH_OPTIONS_H

#include <SDL.h>

struct BenchmarkSettings {
    int width;
    int height;
    Uint8 bits_per_pixel;
    Uint32 video_flags;
    int sprite_count;
};

// 640x480, depth 8, a software surface in any format, 1000 sprites.
void default_benchmark_settings(BenchmarkSettings *settings);

// Applies argv[1..argc-1] to settings, last argument first. Returns 0 when
// every argument was taken, -1 at the first one that matches no option (the
// caller reports usage). "-fast" asks SDL for the video capabilities, so the
// video subsystem should be up when it is given.
int read_options(BenchmarkSettings *settings, int argc, char **argv);

// What "-fast" makes of the flags for a mode of the given size and depth,
// from the capabilities SDL reports now.
Uint32 choose_fast_video_flags(Uint32 flags, int width, int height, Uint8 bits_per_pixel);

// The same decision from given capabilities (none when info is null).
Uint32 fast_video_flags_for(const SDL_VideoInfo *info, Uint32 flags, int width, int height, Uint8 bits_per_pixel);

// atoi that saturates at INT_MAX and INT_MIN instead of wrapping.
int saturating_atoi(const char *text);

#endif
