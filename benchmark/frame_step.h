// One frame of the benchmark: clear, move and blit every sprite, present.
#ifndef SPRITEBENCH_FRAME_STEP_H
#define SPRITEBENCH_FRAME_STEP_H

#include <SDL.h>

// Phase of the flip marker, raised by 2 after each double-buffered frame.
// Unsigned and 64 bits wide, so that no run is long enough for the phase or
// its double to overflow.
extern Uint64 marker_phase;

void advance_frame(SDL_Surface *screen, Uint32 background_pixel);

#endif
