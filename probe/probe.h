/* Internal interface between the parts of the frame probe: the frame log,
   the screen capture and the small file writer they share. */
#ifndef SPRITEBENCH_PROBE_PROBE_H
#define SPRITEBENCH_PROBE_PROBE_H

#include <stddef.h>
#include <stdint.h>

#include <SDL.h>

/* The library's only exported symbols: the calls it stands in for. */
#define PROBE_EXPORT __attribute__((visibility("default")))

/* ---- frame log (frame_log.c) ---- */

/* Takes the file path from the environment and maps the interval buffer;
   0 when frame times are not wanted or the buffer cannot be had. */
int frame_log_start(const char *path);

/* Stamps the end of a frame; called once per frame, after the real call. */
void frame_log_stamp(void);

/* Writes the file: after the last frame of fixed work, or when the
   process exits; only the first call writes. */
void frame_log_finish(void);

/* ---- screen capture (capture.c) ---- */

/* Reads the frame numbers to capture ("1,2,100") and the directory the
   images go to (the working directory when null or empty); 0 when there
   is nothing to capture. */
int capture_start(const char *frame_list, const char *capture_directory);

/* The frame number to capture next, or 0 when none is left. */
extern uint64_t capture_next_frame;

/* Saves the screen as frame-N.ppm in the capture directory and moves on to
   the next frame of the list. */
void capture_frame(SDL_Surface *screen, uint64_t frame);

/* ---- fixed work (fixed_work.c) ---- */

/* Reads the frame count, warm-up frames and whether the quit goes out late
   ("1"); 0 when the run is not bounded. */
int fixed_work_start(const char *frames, const char *warmups, const char *late);

/* Called after every presented frame, counted from 1: zeroes the counts
   after the warm-up, dumps them and pushes a quit after the last frame. */
void fixed_work_presented(uint64_t frame);

/* The last frame a bounded run presents when its program heeds the quit:
   the frame log is written after it, so that a program that goes on
   drawing still leaves its figures whole. */
uint64_t fixed_work_last_frame(void);

/* ---- scripted input (input.c) ---- */

/* Reads the script ("60:k13,120:c320x240"); 0 when there is none or it is
   not in that form. */
int input_start(const char *script);

/* Called after every presented frame, counted from 1: pushes the presses
   of that frame and lets go of those of the frame before. */
void input_presented(uint64_t frame);

/* ---- virtual clock (virtual_clock.c) ---- */

/* Reads the frames per virtual second and the moment the clocks start from,
   in seconds since 1970 (the real time when it is not a number); 0, and the
   clocks stay real, when the rate is not a number of 1 to 1000000. */
int virtual_clock_start(const char *frames_per_second, const char *start_seconds);

/* Called after every presented frame, counted from 1: the clock is then at
   least that many frame intervals past the start. */
void virtual_clock_presented(uint64_t frame);

/* ---- file writer (file_writer.c) ---- */

/* A file written through a fixed buffer; every failure sticks in `failed`. */
typedef struct ProbeFile {
    int fd;
    int failed;
    size_t used;
    unsigned char buffer[65536];
} ProbeFile;

/* Opens the regular file at path, made if missing, and empties it; failed
   is set when it cannot be, when path is a link, a FIFO, a device or a
   directory, or when it is the same file as one of the null-terminated
   other_than (which may be null). */
void probe_file_open_regular(ProbeFile *file, const char *path, const char *const *other_than);
/* Makes a new file at path, which must not exist; 0 when made, 1 when the
   name is taken, -1 on another failure (failed is set on both). */
int probe_file_create_new(ProbeFile *file, const char *path);
void probe_file_put(ProbeFile *file, const void *bytes, size_t count);
void probe_file_put_decimal(ProbeFile *file, uint64_t value);
/* Writes VALUE in decimal at TO, with no terminator; returns its length (at
   most 20). */
size_t probe_format_decimal(char *to, uint64_t value);
/* Flushes and closes; on any failure a regular file is removed again, so a
   reader finds no file rather than a partial one. Returns 0 on success. */
int probe_file_close(ProbeFile *file, const char *path);

#endif
