// Fuzz target for read_options: any argument vector gives either settings,
// with only the benchmark's own video flags in them, or the usage outcome.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "benchmark/options.h"

// "-fast" asks the running video driver for its capabilities.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        abort();
    return 0;
}

// The input is the arguments after the program name, separated by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char *> argv;
    argv.push_back(strdup("spritebench"));
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            // Each argument in a block of its own exact size.
            char *argument = static_cast<char *>(malloc(i - start + 1));
            memcpy(argument, data + start, i - start);
            argument[i - start] = '\0';
            argv.push_back(argument);
            start = i + 1;
        }
    }
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    BenchmarkSettings settings;
    default_benchmark_settings(&settings);
    int result = read_options(&settings, argc, argv.data());
    const Uint32 known = SDL_SWSURFACE | SDL_HWSURFACE | SDL_ANYFORMAT | SDL_DOUBLEBUF | SDL_FULLSCREEN;
    if (result != 0 && result != -1)
        abort();
    if (result == 0 && (settings.video_flags & ~known) != 0)
        abort();

    for (char *argument : argv)
        free(argument);
    return 0;
}
