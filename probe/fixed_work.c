/* Fixed work: the run ends after a given number of presented frames, by a
   quit event, and under callgrind only the frames after the warm-up ones
   are counted (the counts start after frame W, dumped after frame W + N). */
#include "probe/probe.h"

#include <stdlib.h>

#include <valgrind/callgrind.h>

#include <SDL.h>

#include "probe/probe_names.h"

static uint64_t frames_wanted;
static uint64_t warmup_frames;
static int counting;
static int quit_pushed;
static int quit_late;

/* A count is a decimal number of 1 to 2^40, nothing else around it (0 too
   when zero_allowed); anything else leaves the run unbounded. */
static int parse_count(const char *text, int zero_allowed, uint64_t *count)
{
    if (!text || *text < '0' || *text > '9')
        return 0;
    char *end;
    unsigned long long value = strtoull(text, &end, 10);
    if (*end != '\0' || value > (1ull << 40) || (value == 0 && !zero_allowed))
        return 0;
    *count = (uint64_t)value;
    return 1;
}

/*
 * The count starts by a dump of what came before, which the sweep throws
 * away. Callgrind's zero request would do, by its summary line, but leaves
 * part of the warm-up in the functions' own costs (30 instructions a sprite
 * and warm-up frame, in the blitter), so that they would add up to more
 * than the frames cost; a dump zeroes those too.
 */
static void start_count(void)
{
    CALLGRIND_DUMP_STATS_AT(SPRITEBENCH_PROBE_WARMUP_DUMP_NAME);
}

int fixed_work_start(const char *frames, const char *warmups, const char *late)
{
    quit_late = late && late[0] == '1' && late[1] == '\0';
    if (!parse_count(frames, 0, &frames_wanted))
        return 0;
    if (!parse_count(warmups, 1, &warmup_frames))
        warmup_frames = 0;
    counting = RUNNING_ON_VALGRIND ? 1 : 0;
    /* No warm-up: the count starts here, start-up and all. */
    if (counting && warmup_frames == 0)
        start_count();
    return 1;
}

/*
 * A runtime may put a frame on the screen only when events are next pumped,
 * unless enough time has passed since the last one (sdl12-compat does): the
 * count would then take 9, 10 or 11 presentations of 10 frames, as the clock
 * decides at its two ends. Pumping before the count starts and before it is
 * dumped puts every frame's presentation on one side of both ends.
 */
static void settle_presentation(void)
{
    SDL_PumpEvents();
}

/*
 * The benchmark reads its events at the top of each frame and still draws
 * that frame, so the quit goes out after the last frame but one: the run
 * then presents exactly W + N frames (2 when that is 1) and writes its
 * report as after a closed window.
 */
uint64_t fixed_work_last_frame(void)
{
    uint64_t last = warmup_frames + frames_wanted;
    return last < 2 && !quit_late ? 2 : last;
}

void fixed_work_presented(uint64_t frame)
{
    uint64_t last = warmup_frames + frames_wanted;
    if (counting && (frame == warmup_frames || frame == last))
        settle_presentation();
    if (counting && frame == warmup_frames)
        start_count();
    if (counting && frame == last)
        CALLGRIND_DUMP_STATS_AT(SPRITEBENCH_PROBE_DUMP_NAME);
    if (quit_pushed || (frame + (quit_late ? 0 : 1) < last))
        return;
    SDL_Event quit;
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    quit_pushed = 1;
}
