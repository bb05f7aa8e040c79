/* A virtual clock for counted runs: the process's clocks start from a fixed
   moment and advance by a fixed interval per presented frame (and a
   microsecond per reading of a thread), so what a program or runtime decides
   by the clock, a seed taken from the time among it, it decides the same way
   in every run, however slowly the run goes under a simulator. */
#include "probe/probe.h"

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <dlfcn.h>

typedef int (*ClockGettimeFunction)(clockid_t, struct timespec *);
typedef int (*GettimeofdayFunction)(struct timeval *restrict, void *restrict);
typedef time_t (*TimeFunction)(time_t *);

static ClockGettimeFunction real_clock_gettime;
static GettimeofdayFunction real_gettimeofday;
static TimeFunction real_time;

static int virtual_time;
static uint64_t frame_interval_ns;
static uint64_t origin_monotonic_ns;
static uint64_t origin_realtime_ns;
/* The frames presented by now, and each thread's virtual time since the
   start: a thread's readings move only its own clock on, so the thread that
   presents sees the same times in every run, however often the others read
   theirs. */
static atomic_uint_least64_t frames_seen;
static _Thread_local uint64_t thread_elapsed_ns;

/* Every reading moves the clock on by this much, so that a loop that waits
   for the clock to pass a mark ends between frames too. */
#define READING_STEP_NS 1000u

static void find_real(void)
{
    void *found = dlsym(RTLD_NEXT, "clock_gettime");
    memcpy(&real_clock_gettime, &found, sizeof found);
    found = dlsym(RTLD_NEXT, "gettimeofday");
    memcpy(&real_gettimeofday, &found, sizeof found);
    found = dlsym(RTLD_NEXT, "time");
    memcpy(&real_time, &found, sizeof found);
}

static uint64_t real_ns(clockid_t clock)
{
    struct timespec now;
    if (real_clock_gettime(clock, &now) != 0)
        return 0;
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

/* A decimal number of 1 to most, nothing around it; 0 otherwise. */
static unsigned long long whole_number(const char *text, unsigned long long most)
{
    if (!text || *text < '1' || *text > '9')
        return 0;
    char *end;
    unsigned long long value = strtoull(text, &end, 10);
    return *end == '\0' && value <= most ? value : 0;
}

int virtual_clock_start(const char *frames_per_second, const char *start_seconds)
{
    find_real();
    unsigned long long fps = whole_number(frames_per_second, 1000000u);
    if (fps == 0 || !real_clock_gettime)
        return 0;
    frame_interval_ns = 1000000000u / fps;
    /* Up to the year 2500, far from overflowing the nanoseconds. */
    unsigned long long start = whole_number(start_seconds, 16725225600ull);
    if (start > 0) {
        origin_monotonic_ns = start * 1000000000u;
        origin_realtime_ns = origin_monotonic_ns;
    } else {
        origin_monotonic_ns = real_ns(CLOCK_MONOTONIC);
        origin_realtime_ns = real_ns(CLOCK_REALTIME);
    }
    virtual_time = 1;
    return 1;
}

void virtual_clock_presented(uint64_t frame)
{
    atomic_store(&frames_seen, frame);
}

/* One reading of the calling thread: a microsecond on, and at least the
   start of the current frame, so its clock never runs backwards. */
static uint64_t virtual_elapsed_ns(void)
{
    uint64_t floor = atomic_load(&frames_seen) * frame_interval_ns;
    uint64_t next = thread_elapsed_ns + READING_STEP_NS;
    if (next < floor)
        next = floor;
    thread_elapsed_ns = next;
    return next;
}

static int is_monotonic(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
           clock == CLOCK_BOOTTIME;
}

static int is_realtime(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

/* The CPU-time clocks and any other stay real. */
PROBE_EXPORT int clock_gettime(clockid_t clock, struct timespec *now)
{
    if (!real_clock_gettime)
        find_real();
    if (!virtual_time || (!is_monotonic(clock) && !is_realtime(clock)))
        return real_clock_gettime(clock, now);
    uint64_t ns = (is_monotonic(clock) ? origin_monotonic_ns : origin_realtime_ns) + virtual_elapsed_ns();
    now->tv_sec = (time_t)(ns / 1000000000u);
    now->tv_nsec = (long)(ns % 1000000000u);
    return 0;
}

PROBE_EXPORT int gettimeofday(struct timeval *restrict now, void *restrict zone)
{
    if (!real_gettimeofday)
        find_real();
    if (!virtual_time)
        return real_gettimeofday(now, zone);
    uint64_t ns = origin_realtime_ns + virtual_elapsed_ns();
    now->tv_sec = (time_t)(ns / 1000000000u);
    now->tv_usec = (suseconds_t)(ns % 1000000000u / 1000u);
    return 0;
}

PROBE_EXPORT time_t time(time_t *now)
{
    if (!real_time)
        find_real();
    if (!virtual_time)
        return real_time(now);
    time_t seconds = (time_t)((origin_realtime_ns + virtual_elapsed_ns()) / 1000000000u);
    if (now)
        *now = seconds;
    return seconds;
}
