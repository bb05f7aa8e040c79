// Test fixtures: SDL's dummy video driver, BMP files made on the spot, scratch
// directories, argument vectors and sprite loading with its message captured.
#include "tests/support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "benchmark/sprite_field.h"
#include "sweep/files.h"

// Lets tests run SDL without a display and gives them scratch directories, argument vectors,
// generated BMP files and captured sprite loads. The driver is chosen before SDL_Init, because SDL
// reads the variable while starting video; DummyScreen builds on this and then sets its mode.
// Failed set-up is thrown as std::runtime_error, so a test does not go on with a half-made
// fixture.
void start_dummy_video()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
}

DummyScreen::DummyScreen(int width, int height, int bits_per_pixel, Uint32 flags)
{
    start_dummy_video();
    screen = SDL_SetVideoMode(width, height, bits_per_pixel, flags);
    if (!screen)
        throw std::runtime_error(std::string("SDL_SetVideoMode: ") + SDL_GetError());
}

DummyScreen::~DummyScreen()
{
    // This also frees the screen surface, so screen must not be used or freed afterwards.
    SDL_Quit();
}

TempDir::TempDir()
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/spritebench-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real directory name only after this
    // call.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    // With an error code, remove_all reports a failed removal instead of throwing out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        fprintf(stderr, "could not remove %s: %s\n", path.c_str(), error.message().c_str());
}

// The pointers refer into strings, so strings must be complete before they are taken and must not
// grow afterwards. An empty argument still gets a valid pointer, to its terminator.
ArgumentVector::ArgumentVector(std::vector<std::string> arguments) : strings(std::move(arguments))
{
    for (std::string &argument : strings)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
}

void write_palettized_bmp(const std::string &path, int width, int height, Uint8 corner_index, Uint8 fill_index)
{
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
    if (!image)
        throw std::runtime_error("SDL_CreateRGBSurface failed");
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].r = static_cast<Uint8>(i);
        colours[i].g = static_cast<Uint8>(255 - i);
        colours[i].b = static_cast<Uint8>(3 * i);
        colours[i].unused = 0;
    }
    SDL_SetColors(image, colours, 0, 256);
    // Rows are pitch bytes apart, not width: SDL pads them, so a width of 5 takes 8 bytes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            static_cast<Uint8 *>(image->pixels)[y * image->pitch + x] = fill_index;
    // Comes after the fill, which would overwrite it; the image needs at least one pixel.
    static_cast<Uint8 *>(image->pixels)[0] = corner_index;
    int status = SDL_SaveBMP(image, path.c_str());
    SDL_FreeSurface(image);
    if (status < 0)
        throw std::runtime_error("SDL_SaveBMP failed");
}

void write_true_colour_bmp(const std::string &path, int width, int height, Uint8 r, Uint8 g, Uint8 b)
{
    SDL_Surface *image = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0x0000ff, 0x00ff00, 0xff0000, 0);
    if (!image)
        throw std::runtime_error("SDL_CreateRGBSurface failed");
    SDL_FillRect(image, NULL, SDL_MapRGB(image->format, r, g, b));
    int status = SDL_SaveBMP(image, path.c_str());
    // Freed before the status is checked, so the throw does not leak the surface.
    SDL_FreeSurface(image);
    if (status < 0)
        throw std::runtime_error("SDL_SaveBMP failed");
}

LoadOutcome load_capturing(const std::string &path)
{
    testing::internal::CaptureStderr();
    int result = load_sprite_image(path.c_str());
    std::string message = testing::internal::GetCapturedStderr();
    // SDL's error text is not cleared before the load, so after a success it may stem from an
    // earlier call.
    return LoadOutcome{result, message, SDL_GetError()};
}

void write_file(const std::string &path, const std::string &contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
    // Also catches a file that could not be opened, since writing to such a stream fails.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string &path)
{
    return sweep::read_file_or_empty(path);
}

bool file_exists(const std::string &path)
{
    struct stat status;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}
