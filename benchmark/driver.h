// The benchmark's whole run: video mode, sprite field, frame loop, reports.
#ifndef SPRITEBENCH_DRIVER_H
#define SPRITEBENCH_DRIVER_H

#include <SDL.h>

// Returns 0 after a complete run; every failure ends the process with exit.
int benchmark_main(int argc, char **argv);

// Why the running SDL cannot be trusted with a mode of this size and depth,
// or NULL when the mode may be handed to SDL_SetVideoMode.
const char *unsafe_video_mode(int width, int height, Uint8 bits_per_pixel);

// The same decision for a given runtime version and video driver name.
const char *unsafe_video_mode_for(const SDL_version *version, const char *driver, int width, int height,
                                  Uint8 bits_per_pixel);

#endif
