// Loading of the sprite image and random placement of the sprite population.
#include "benchmark/sprite_field.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SpriteField sprite_field;

static uint32_t little_endian(const unsigned char *bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

/*
 * The file is opened without blocking and must be a regular file: a FIFO
 * called "icon.bmp" would otherwise hold the run in open (or in SDL's fopen)
 * until a writer came, beyond the reach of SIGTERM, and a device would be
 * read forever. A file that cannot be opened at all is left to SDL, which
 * reports it in its own words.
 */
static FILE *open_regular_file(const char *path, const char **defect)
{
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return NULL;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        *defect = "not a regular file";
        return NULL;
    }
    FILE *file = fdopen(descriptor, "rb");
    if (!file)
        close(descriptor);
    return file;
}

/*
 * Checks that SDL 1.2's loaders fail to make. Classic SDL reads the headers
 * without looking whether the reads worked, and decides on the
 * uninitialised fields of a file that ends inside them (memcheck:
 * conditional jumps on uninitialised values in SDL_LoadBMP_RW); so the file
 * must hold its 14-byte file header and the whole information header it
 * declares: 12 bytes for the OS/2 form, otherwise at least the 40 bytes of
 * the Windows form. It takes any depth the header states, building a
 * surface of, say, 544 bits per pixel that SDL_DisplayFormat then reads far
 * outside of (SIGSEGV in SDL_ConvertSurface); so the depth must be one a
 * BMP can have. A height of -2147483648, a top-down image whose row count
 * has no positive int, gives a surface that blits read outside of
 * (memcheck: invalid reads in SDL_UpperBlit). And the surface is allocated
 * at the size the header declares before a pixel is read: an uncompressed
 * image whose rows cannot fit between its data offset and the end of the
 * file sends classic SDL into a calloc of a negative size and has
 * sdl12-compat build a sprite thousands of pixels wide out of nothing, so
 * the rows must be there (the last one without its padding; with no data
 * offset given, the pixels start after the information header at the
 * earliest). Widths of 0 or below, compressed images and files that do not
 * start with "BM" are left to SDL.
 */
const char *sprite_image_defect(const char *path)
{
    const char *defect = NULL;
    FILE *file = open_regular_file(path, &defect);
    if (!file)
        return defect;
    unsigned char header[34];
    size_t got = fread(header, 1, sizeof header, file);
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    fclose(file);
    if (size < 0 || got < 2 || header[0] != 'B' || header[1] != 'M')
        return NULL;
    if (got < 18)
        return "BMP header is truncated";
    uint32_t info_size = little_endian(header + 14, 4);
    bool os2 = info_size == 12;
    uint64_t info_end = 14 + static_cast<uint64_t>(os2 ? 12 : (info_size < 40 ? 40 : info_size));
    if (static_cast<uint64_t>(size) < info_end)
        return "BMP header is truncated";
    if (!os2 && little_endian(header + 22, 4) == 0x80000000u)
        return "BMP height -2147483648 has no top-down row count";
    uint32_t depth = little_endian(header + (os2 ? 24 : 28), 2);
    switch (depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return "BMP depth is not 1, 2, 4, 8, 16, 24 or 32 bits per pixel";
    }

    // OS/2 sizes are unsigned 16-bit, Windows ones signed 32-bit.
    int64_t width = os2 ? int64_t{little_endian(header + 18, 2)}
                        : int64_t{static_cast<int32_t>(little_endian(header + 18, 4))};
    int64_t height = os2 ? int64_t{little_endian(header + 20, 2)}
                         : int64_t{static_cast<int32_t>(little_endian(header + 22, 4))};
    uint32_t compression = os2 ? 0 : little_endian(header + 30, 4);
    bool uncompressed = compression == 0 || compression == 3;
    if (!uncompressed || width <= 0 || height == 0)
        return NULL;
    uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    uint64_t row_bits = static_cast<uint64_t>(width) * depth;
    uint64_t padded_row = (row_bits + 31) / 32 * 4;
    uint64_t pixel_bytes = (rows - 1) * padded_row + (row_bits + 7) / 8;
    uint32_t data_offset = little_endian(header + 10, 4);
    uint64_t data_start = data_offset != 0 ? data_offset : info_end;
    if (data_start + pixel_bytes > static_cast<uint64_t>(size))
        return "BMP pixel data is truncated";
    return NULL;
}

int load_sprite_image(const char *path)
{
    const char *defect = sprite_image_defect(path);
    if (defect) {
        fprintf(stderr, "Couldn't load %s: %s", path, defect);
        return -1;
    }
    SDL_Surface *loaded = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (!loaded) {
        fprintf(stderr, "Couldn't load %s: %s", path, SDL_GetError());
        return -1;
    }

    // The top-left pixel's palette index is the transparent colour.
    Uint32 key = 0;
    if (loaded->format->palette && loaded->pixels && loaded->w > 0 && loaded->h > 0)
        key = *static_cast<Uint8 *>(loaded->pixels);
    SDL_SetColorKey(loaded, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);

    SDL_Surface *converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    if (!converted) {
        fprintf(stderr, "Couldn't convert background: %s\n", SDL_GetError());
        sprite_field.sprite = NULL;
        return -1;
    }
    sprite_field.sprite = converted;
    return 0;
}

/*
 * A remainder by zero (screen exactly as large as the sprite on an axis)
 * has no meaning; such sprites start at 0 on that axis, where the frame
 * step keeps them.
 */
static int random_offset(int span)
{
    if (span == 0)
        return 0;
    return rand() % span;
}

int create_sprite_field(SDL_Surface *screen, int count)
{
    if (count < 0 || static_cast<size_t>(count) > SIZE_MAX / (3 * sizeof(SDL_Rect)))
        return -1;
    size_t bytes = 3 * sizeof(SDL_Rect) * static_cast<size_t>(count);
    SDL_Rect *block = static_cast<SDL_Rect *>(malloc(bytes ? bytes : 1));
    if (!block)
        return -1;

    sprite_field.count = count;
    sprite_field.positions = block;
    sprite_field.velocities = block + count;
    sprite_field.update_rects = block + 2 * count;
    sprite_field.sprite_width = static_cast<Uint16>(sprite_field.sprite->w);
    sprite_field.sprite_height = static_cast<Uint16>(sprite_field.sprite->h);

    srand(static_cast<unsigned>(time(NULL)));
    int x_span = screen->w - sprite_field.sprite_width;
    int y_span = screen->h - sprite_field.sprite_height;
    for (int i = 0; i < count; ++i) {
        SDL_Rect *position = &sprite_field.positions[i];
        SDL_Rect *velocity = &sprite_field.velocities[i];
        position->x = static_cast<Sint16>(random_offset(x_span));
        position->y = static_cast<Sint16>(random_offset(y_span));
        position->w = static_cast<Uint16>(sprite_field.sprite->w);
        position->h = static_cast<Uint16>(sprite_field.sprite->h);
        velocity->x = 0;
        velocity->y = 0;
        while (velocity->x == 0 && velocity->y == 0) {
            velocity->x = static_cast<Sint16>(rand() % 3 - 1);
            velocity->y = static_cast<Sint16>(rand() % 3 - 1);
        }
    }
    return 0;
}

void free_sprite_field()
{
    SDL_FreeSurface(sprite_field.sprite);
    sprite_field.sprite = NULL;
    free(sprite_field.positions);
    sprite_field.positions = sprite_field.velocities = sprite_field.update_rects = NULL;
}
