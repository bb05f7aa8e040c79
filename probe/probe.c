/* The frame probe, preloaded into the benchmark: it stands in for SDL's two
   presentation calls and for srand, and does its work around the real ones
   (and for the clocks, in virtual_clock.c). */
#include "probe/probe.h"

#include <stdlib.h>
#include <string.h>

#include <dlfcn.h>

#include <SDL.h>

#include "probe/probe_names.h"

typedef int (*FlipFunction)(SDL_Surface *);
typedef void (*UpdateRectsFunction)(SDL_Surface *, int, SDL_Rect *);
typedef void (*SrandFunction)(unsigned int);

static FlipFunction real_flip;
static UpdateRectsFunction real_update_rects;
static SrandFunction real_srand;

static int logging;
static int capturing;
static int seeding;
static int bounded;
static int clock_virtual;
static int scripted;
static unsigned int placement_seed;
static uint64_t frames_presented;
/* Set while a real presentation call runs: a runtime whose SDL_Flip goes
   through SDL_UpdateRects (or back) must not count one frame twice. */
static int presenting;

/* POSIX guarantees that dlsym's object pointer holds a function pointer;
   copying the bytes says so without a cast ISO C forbids. */
static void find_next(const char *name, void *function_pointer)
{
    void *found = dlsym(RTLD_NEXT, name);
    memcpy(function_pointer, &found, sizeof found);
}

/*
 * A seed is a decimal number of 0 to 2^32 - 1, nothing else around it; any
 * other text leaves the benchmark's own seed in place.
 */
static int parse_seed(const char *text, unsigned int *seed)
{
    if (!text || *text < '0' || *text > '9')
        return 0;
    char *end;
    unsigned long long value = strtoull(text, &end, 10);
    if (*end != '\0' || value > 0xffffffffull)
        return 0;
    *seed = (unsigned int)value;
    return 1;
}

__attribute__((constructor)) static void probe_start(void)
{
    find_next("SDL_Flip", &real_flip);
    find_next("SDL_UpdateRects", &real_update_rects);
    find_next("srand", &real_srand);
    logging = frame_log_start(getenv(SPRITEBENCH_PROBE_FRAME_TIMES_VARIABLE));
    capturing = capture_start(getenv(SPRITEBENCH_PROBE_CAPTURE_VARIABLE),
                              getenv(SPRITEBENCH_PROBE_CAPTURE_DIR_VARIABLE));
    seeding = parse_seed(getenv(SPRITEBENCH_PROBE_SEED_VARIABLE), &placement_seed);
    bounded = fixed_work_start(getenv(SPRITEBENCH_PROBE_FRAMES_VARIABLE),
                               getenv(SPRITEBENCH_PROBE_WARMUP_FRAMES_VARIABLE),
                               getenv(SPRITEBENCH_PROBE_QUIT_LATE_VARIABLE));
    scripted = input_start(getenv(SPRITEBENCH_PROBE_INPUT_VARIABLE));
    clock_virtual = virtual_clock_start(getenv(SPRITEBENCH_PROBE_VIRTUAL_FPS_VARIABLE),
                                        getenv(SPRITEBENCH_PROBE_VIRTUAL_START_VARIABLE));
}

__attribute__((destructor)) static void probe_stop(void)
{
    if (logging)
        frame_log_finish();
}

/* The screen is captured before it is presented: after a real page flip the
   surface holds the other buffer. */
static void before_present(SDL_Surface *screen)
{
    if (capturing && frames_presented + 1 == capture_next_frame)
        capture_frame(screen, frames_presented + 1);
}

static void after_present(void)
{
    if (logging)
        frame_log_stamp();
    ++frames_presented;
    if (clock_virtual)
        virtual_clock_presented(frames_presented);
    if (scripted)
        input_presented(frames_presented);
    if (bounded)
        fixed_work_presented(frames_presented);
    if (bounded && logging && frames_presented == fixed_work_last_frame())
        frame_log_finish();
}

PROBE_EXPORT int SDL_Flip(SDL_Surface *screen)
{
    if (!real_flip)
        find_next("SDL_Flip", &real_flip);
    if (presenting)
        return real_flip(screen);
    before_present(screen);
    presenting = 1;
    int result = real_flip(screen);
    presenting = 0;
    after_present();
    return result;
}

PROBE_EXPORT void SDL_UpdateRects(SDL_Surface *screen, int count, SDL_Rect *rects)
{
    if (!real_update_rects)
        find_next("SDL_UpdateRects", &real_update_rects);
    if (presenting) {
        real_update_rects(screen, count, rects);
        return;
    }
    before_present(screen);
    presenting = 1;
    real_update_rects(screen, count, rects);
    presenting = 0;
    after_present();
}

PROBE_EXPORT void srand(unsigned int seed)
{
    if (!real_srand)
        find_next("srand", &real_srand);
    real_srand(seeding ? placement_seed : seed);
}
