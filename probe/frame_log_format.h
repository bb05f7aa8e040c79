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

#endif
