/* The frame log: one monotonic stamp per frame end into a buffer mapped
   once, and the frame-time file written from it when the process exits. */
#include "probe/probe.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "probe/frame_log_format.h"

/* 2^24 intervals of 4 bytes: 64 MiB of address space, touched only as far
   as frames fill it, enough for 16.7 million frames. */
enum { interval_capacity = 1 << 24 };

static char log_path[4096];
/* The file is written under this suffix and renamed when whole. */
static const char part_suffix[] = ".part";
static uint32_t *intervals;
static uint64_t frames;
static uint64_t stored;
static uint64_t first_end;
static uint64_t last_end;

int frame_log_start(const char *path)
{
    if (!path || path[0] == '\0' || strlen(path) + sizeof part_suffix >= sizeof log_path)
        return 0;
    strcpy(log_path, path);
    void *block = mmap(NULL, (size_t)interval_capacity * sizeof *intervals, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    intervals = block == MAP_FAILED ? NULL : (uint32_t *)block;
    return 1;
}

/*
 * clock_gettime on CLOCK_MONOTONIC is answered by the vDSO, without a
 * system call. An interval too long for 32 bits (over 4.29 s) is kept as
 * the largest value.
 */
void frame_log_stamp(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t stamp = (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    if (frames > 0 && intervals && stored < interval_capacity) {
        uint64_t interval = stamp - last_end;
        intervals[stored++] = interval > UINT32_MAX ? UINT32_MAX : (uint32_t)interval;
    }
    if (frames == 0)
        first_end = stamp;
    last_end = stamp;
    ++frames;
}

static void put_u32(ProbeFile *file, uint32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = (unsigned char)(value >> (8 * i));
    probe_file_put(file, bytes, sizeof bytes);
}

static void put_u64(ProbeFile *file, uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = (unsigned char)(value >> (8 * i));
    probe_file_put(file, bytes, sizeof bytes);
}

static void put_leb128(ProbeFile *file, uint32_t value)
{
    unsigned char bytes[5];
    size_t count = 0;
    do {
        unsigned char byte = value & 0x7f;
        value >>= 7;
        bytes[count++] = value ? (unsigned char)(byte | 0x80) : byte;
    } while (value);
    probe_file_put(file, bytes, count);
}

/* The file is static so that a large buffer does not sit on the stack of
   whatever exit path runs us. */
static ProbeFile output;

/* The benchmark's report and errors, in its working directory. */
static const char *const standard_stream_files[] = {"stdout.txt", "stderr.txt", NULL};

/*
 * Whether path names stdout.txt or stderr.txt in the working directory.
 * The name is checked, not only the file: at exit an empty stderr.txt has
 * already been removed, and must not be made again. Another name of either
 * file is caught when the file is opened.
 */
static int names_a_standard_stream_file(const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    int listed = 0;
    for (const char *const *file = standard_stream_files; *file; ++file)
        listed = listed || strcmp(name, *file) == 0;
    if (!listed || !slash)
        return listed;
    char dir[sizeof log_path];
    size_t length = slash == path ? 1 : (size_t)(slash - path);
    memcpy(dir, path, length);
    dir[length] = '\0';
    struct stat there, here;
    if (stat(dir, &there) != 0 || stat(".", &here) != 0)
        return 1;
    return there.st_dev == here.st_dev && there.st_ino == here.st_ino;
}

/*
 * A process that presented no frame writes nothing: the variables reach
 * every program started with them (a wrapper such as timeout, a shell), and
 * such a program ending after the benchmark must not replace its file.
 */
void frame_log_finish(void)
{
    if (log_path[0] == '\0' || frames == 0)
        return;
    if (names_a_standard_stream_file(log_path)) {
        log_path[0] = '\0';
        return;
    }
    /* Written whole under another name and renamed, so that a reader
       (the sweep waiting for it) never finds part of it; the rename
       replaces a regular file or nothing, never a link, FIFO or device. */
    struct stat there;
    if (lstat(log_path, &there) == 0 && !S_ISREG(there.st_mode)) {
        log_path[0] = '\0';
        return;
    }
    char part[sizeof log_path];
    memcpy(part, log_path, strlen(log_path));
    memcpy(part + strlen(log_path), part_suffix, sizeof part_suffix);
    probe_file_open_regular(&output, part, standard_stream_files);
    probe_file_put(&output, SBFRAMES_MAGIC, 8);
    put_u32(&output, SBFRAMES_VERSION);
    put_u32(&output, SBFRAMES_HEADER_SIZE);
    put_u64(&output, frames);
    put_u64(&output, stored);
    put_u64(&output, first_end);
    put_u64(&output, last_end);
    for (uint64_t i = 0; i < stored && !output.failed; ++i)
        put_leb128(&output, intervals[i]);
    if (probe_file_close(&output, part) == 0 && rename(part, log_path) != 0)
        unlink(part);
    log_path[0] = '\0';
}
