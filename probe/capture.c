/* Screen captures at chosen frames: the screen's pixels, whatever their
   depth, turned into 24-bit RGB through its own format and palette and
   written as binary PPM. */
/*
 * The conversion is the probe's own rather than SDL_GetRGB: the runtimes
 * widen a channel of fewer than 8 bits differently (classic SDL repeats its
 * high bits, sdl12-compat does not; tools/measure/channel_widening shows it), so the
 * same pixel would read as two colours, and captures are compared across
 * runtimes.
 */
#include "probe/probe.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

#include <SDL.h>

#include "probe/probe_names.h"

enum { most_captures = 64 };

static uint64_t wanted[most_captures];
static int wanted_count;
static int next_wanted;
static char directory[4096];

uint64_t capture_next_frame;

static int compare_frames(const void *a, const void *b)
{
    uint64_t x = *(const uint64_t *)a;
    uint64_t y = *(const uint64_t *)b;
    return x < y ? -1 : x > y;
}

/*
 * The list is frame numbers from 1, separated by commas; anything that is
 * not one is skipped, as are repeats and numbers past the 64th.
 */
int capture_start(const char *frame_list, const char *capture_directory)
{
    if (!frame_list)
        return 0;
    const char *at = frame_list;
    while (*at && wanted_count < most_captures) {
        char *end;
        unsigned long long frame = strtoull(at, &end, 10);
        if (end != at && frame > 0 && (*end == ',' || *end == '\0'))
            wanted[wanted_count++] = frame;
        at = end;
        while (*at && *at != ',')
            ++at;
        if (*at == ',')
            ++at;
    }
    if (wanted_count == 0)
        return 0;
    qsort(wanted, (size_t)wanted_count, sizeof wanted[0], compare_frames);
    int kept = 1;
    for (int i = 1; i < wanted_count; ++i)
        if (wanted[i] != wanted[kept - 1])
            wanted[kept++] = wanted[i];
    wanted_count = kept;

    const char *dir = capture_directory && capture_directory[0] ? capture_directory : ".";
    if (strlen(dir) + 64 >= sizeof directory)
        return 0;
    strcpy(directory, dir);
    capture_next_frame = wanted[0];
    return 1;
}

static Uint32 pixel_at(const Uint8 *row, int x, int bytes_per_pixel)
{
    const Uint8 *p = row + x * bytes_per_pixel;
    switch (bytes_per_pixel) {
    case 1:
        return *p;
    case 2:
        return *(const Uint16 *)p;
    case 3:
        if (SDL_BYTEORDER == SDL_LIL_ENDIAN)
            return (Uint32)p[0] | (Uint32)p[1] << 8 | (Uint32)p[2] << 16;
        return (Uint32)p[2] | (Uint32)p[1] << 8 | (Uint32)p[0] << 16;
    default:
        return *(const Uint32 *)p;
    }
}

/* A channel of 8 - loss bits widened to 8 bits, rounded to nearest. */
static Uint8 channel(Uint32 pixel, Uint32 mask, Uint8 shift, Uint8 loss)
{
    if (mask == 0 || loss >= 8)
        return 0;
    Uint32 largest = (1u << (8 - loss)) - 1;
    Uint32 value = (pixel & mask) >> shift;
    if (value > largest)
        value = largest;
    return (Uint8)((value * 255 + largest / 2) / largest);
}

static void pixel_rgb(Uint32 pixel, const SDL_PixelFormat *format, Uint8 rgb[3])
{
    if (format->palette && format->BitsPerPixel <= 8) {
        if ((int)pixel < format->palette->ncolors) {
            SDL_Color colour = format->palette->colors[pixel];
            rgb[0] = colour.r;
            rgb[1] = colour.g;
            rgb[2] = colour.b;
        } else {
            rgb[0] = rgb[1] = rgb[2] = 0;
        }
        return;
    }
    rgb[0] = channel(pixel, format->Rmask, format->Rshift, format->Rloss);
    rgb[1] = channel(pixel, format->Gmask, format->Gshift, format->Gloss);
    rgb[2] = channel(pixel, format->Bmask, format->Bshift, format->Bloss);
}

static void put_frame_name(ProbeFile *name_buffer, uint64_t frame)
{
    probe_file_put(name_buffer, directory, strlen(directory));
    probe_file_put(name_buffer, "/" SPRITEBENCH_PROBE_CAPTURE_PREFIX,
                   1 + strlen(SPRITEBENCH_PROBE_CAPTURE_PREFIX));
    probe_file_put_decimal(name_buffer, frame);
    probe_file_put(name_buffer, SPRITEBENCH_PROBE_CAPTURE_SUFFIX, strlen(SPRITEBENCH_PROBE_CAPTURE_SUFFIX) + 1);
}

/* Static: a 64 KiB buffer does not belong on the benchmark's stack. */
static ProbeFile image;

/*
 * Creates the temporary file beside path, under a name of this process's
 * own ("frame-1.ppm.PID-N.part"), puts that name into part and opens it as
 * image. Whatever else has the name (a link, a FIFO, another file) is left
 * alone and the next name tried; 0 when none could be made.
 */
static int create_temporary(const char *path, size_t path_length, char *part)
{
    memcpy(part, path, path_length);
    for (uint64_t attempt = 0; attempt < 100; ++attempt) {
        size_t at = path_length;
        part[at++] = '.';
        at += probe_format_decimal(part + at, (uint64_t)getpid());
        part[at++] = '-';
        at += probe_format_decimal(part + at, attempt);
        memcpy(part + at, ".part", 6);
        int made = probe_file_create_new(&image, part);
        if (made != 1)
            return made == 0;
    }
    return 0;
}

void capture_frame(SDL_Surface *screen, uint64_t frame)
{
    if (next_wanted < wanted_count)
        ++next_wanted;
    capture_next_frame = next_wanted < wanted_count ? wanted[next_wanted] : 0;
    if (!screen || !screen->format)
        return;

    /* The name is assembled in the file's own buffer before it is opened.
       The image is written under a temporary name of this process's own,
       made new, and renamed when whole, so that a reader never finds part
       of one; the rename replaces whatever had the final name, never what
       a link there points to. */
    image.used = 0;
    image.failed = 0;
    put_frame_name(&image, frame);
    char path[sizeof directory + 64];
    char part[sizeof path + 48];
    size_t path_length = image.used - 1;
    memcpy(path, image.buffer, image.used);

    if (!create_temporary(path, path_length, part))
        return;
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) {
        probe_file_close(&image, part);
        unlink(part);
        return;
    }
    probe_file_put(&image, "P6\n", 3);
    probe_file_put_decimal(&image, (uint64_t)screen->w);
    probe_file_put(&image, " ", 1);
    probe_file_put_decimal(&image, (uint64_t)screen->h);
    probe_file_put(&image, "\n255\n", 5);
    int bytes_per_pixel = screen->format->BytesPerPixel;
    for (int y = 0; y < screen->h && !image.failed; ++y) {
        const Uint8 *row = (const Uint8 *)screen->pixels + (size_t)y * screen->pitch;
        for (int x = 0; x < screen->w; ++x) {
            Uint8 rgb[3];
            pixel_rgb(pixel_at(row, x, bytes_per_pixel), screen->format, rgb);
            probe_file_put(&image, rgb, 3);
        }
    }
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    if (probe_file_close(&image, part) == 0 && rename(part, path) != 0)
        unlink(part);
}
