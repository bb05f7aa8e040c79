// Test fixtures: SDL's dummy video driver, BMP files made on the spot, scratch
// directories, argument vectors and sprite loading with its message captured.
#ifndef SPRITEBENCH_TEST_FIXTURES_H
#define SPRITEBENCH_TEST_FIXTURES_H

#include <string>
#include <vector>

#include <SDL.h>

// Starts SDL's video on the dummy driver and sets a mode; SDL_Quit on scope exit.
struct DummyScreen {
    SDL_Surface *screen;
    DummyScreen(int width, int height, int bits_per_pixel, Uint32 flags = SDL_SWSURFACE);
    ~DummyScreen();
};

// Starts SDL's video on the dummy driver without setting a mode.
void start_dummy_video();

// A directory under the system's temporary area, removed with its contents.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Writes an 8-bit palettized BMP of the given size whose pixels are all
// fill_index except the top-left one, which is corner_index; palette entry i
// is (i, 255 - i, 3 * i mod 256) unless overridden by the caller afterwards.
void write_palettized_bmp(const std::string &path, int width, int height, Uint8 corner_index, Uint8 fill_index);

// Writes a 24-bit BMP filled with one colour.
void write_true_colour_bmp(const std::string &path, int width, int height, Uint8 r, Uint8 g, Uint8 b);

// An argument vector over strings of its own: argv[argc] is null, and the
// arguments may be written to, as a program's may.
struct ArgumentVector {
    std::vector<std::string> strings;
    std::vector<char *> pointers;
    explicit ArgumentVector(std::vector<std::string> arguments);
    int argc() const { return static_cast<int>(strings.size()); }
    char **argv() { return pointers.data(); }
};

// load_sprite_image(path), with what it wrote on standard error and SDL's
// error text afterwards.
struct LoadOutcome {
    int result;
    std::string message;
    std::string sdl_error;
};
LoadOutcome load_capturing(const std::string &path);

void write_file(const std::string &path, const std::string &contents);
// The whole file, or "" when there is none (or it cannot be read).
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// Whether this build runs under the address and undefined-behaviour
// sanitizers, which valgrind cannot run beneath.
#if SPRITEBENCH_SANITIZED
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

#endif
