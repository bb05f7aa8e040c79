/* Layout of the probe's frame-time file, shared by the probe that writes it
   and the readers of it. All integers are little-endian. */
#ifndef SPRITEBENCH_PROBE_FRAME_LOG_FORMAT_H
#define SPRITEBENCH_PROBE_FRAME_LOG_FORMAT_H

/*
 * offset size
 *      0    8  magic "SBFRAMES"
 *      8    4  format version (1)
 *     12    4  size of this header in bytes (48); data starts there
 *     16    8  frames: frame ends seen (calls of SDL_UpdateRects or SDL_Flip)
 *     24    8  intervals stored, at most frames - 1 (fewer only when the
 *              probe's buffer filled up)
 *     32    8  first frame end, CLOCK_MONOTONIC nanoseconds
 *     40    8  last frame end, CLOCK_MONOTONIC nanoseconds
 *     48  ...  the stored intervals between consecutive frame ends, in
 *              nanoseconds, each as unsigned LEB128 (7 bits a byte, low
 *              bits first, high bit set on every byte but the last); an
 *              interval of 2^32 - 1 stands for that long or longer
 *
 * A frame of 2 ms or less takes three bytes, so ten million frames fit in
 * about 30 MB. The file ends after the last interval.
 */
#define SBFRAMES_MAGIC "SBFRAMES"
#define SBFRAMES_VERSION 1u
#define SBFRAMES_HEADER_SIZE 48u

/* Environment variables the probe reads. */
#define SPRITEBENCH_PROBE_FRAME_TIMES_VARIABLE "SPRITEBENCH_PROBE_FRAME_TIMES"
#define SPRITEBENCH_PROBE_SEED_VARIABLE "SPRITEBENCH_PROBE_SEED"
#define SPRITEBENCH_PROBE_CAPTURE_VARIABLE "SPRITEBENCH_PROBE_CAPTURE"
#define SPRITEBENCH_PROBE_CAPTURE_DIR_VARIABLE "SPRITEBENCH_PROBE_CAPTURE_DIR"
/* Fixed work: the run ends after SPRITEBENCH_PROBE_WARMUP_FRAMES (default 0)
   plus SPRITEBENCH_PROBE_FRAMES presented frames; under callgrind the counts
   are zeroed after the warm-up frames and dumped, under the name below, after
   the last one, so the dump holds exactly the frames after the warm-up. */
#define SPRITEBENCH_PROBE_FRAMES_VARIABLE "SPRITEBENCH_PROBE_FRAMES"
#define SPRITEBENCH_PROBE_WARMUP_FRAMES_VARIABLE "SPRITEBENCH_PROBE_WARMUP_FRAMES"
#define SPRITEBENCH_PROBE_DUMP_NAME "spritebench-counted-frames"

/* Captures are written to the capture directory (the working directory
   unless SPRITEBENCH_PROBE_CAPTURE_DIR names one) as "frame-N.ppm" (binary
   PPM, 24-bit RGB), N the frame number counted from 1. */
#define SPRITEBENCH_PROBE_CAPTURE_PREFIX "frame-"
#define SPRITEBENCH_PROBE_CAPTURE_SUFFIX ".ppm"

#endif
