// advance_frame under Google Benchmark: sprites moved and blitted per second
// on dummy-driver screens of depth 8, 16 and 32, from 10 to 10000 sprites.
#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "benchmark/frame_step.h"
#include "benchmark/sprite_field.h"

namespace {

// Runs once or more for each depth and sprite count; everything before the state loop is setup and
// stays out of the timing.
void advance_frame_benchmark(benchmark::State &state)
{
    int depth = static_cast<int>(state.range(0));
    int count = static_cast<int>(state.range(1));
    SDL_Surface *screen = SDL_SetVideoMode(640, 480, depth, SDL_SWSURFACE);
    if (!screen) {
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return after it.
        state.SkipWithError(SDL_GetError());
        return;
    }
    if (load_sprite_image(SPRITE_IMAGE) < 0) {
        state.SkipWithError("the sprite image does not load");
        return;
    }
    if (create_sprite_field(screen, count) < 0) {
        free_sprite_field();
        state.SkipWithError("no memory for the sprites");
        return;
    }
    Uint32 background = SDL_MapRGB(screen->format, 0, 0, 0);
    // sprite_field outlives a single run, so the flag is reset here for the same start each time.
    sprite_field.sprites_visible = false;

    for (auto _ : state)
        advance_frame(screen, background);

    // kIsRate divides the total by the measured time: 1000 iterations of 100 sprites in 0.5 s give
    // 200000 per second.
    state.counters["sprites_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                              benchmark::Counter::kIsRate);
    state.counters["screen_bpp"] = screen->format->BitsPerPixel;
    free_sprite_field();
}

} // namespace

// Three depths times four counts make 12 combinations; the order of the lists must match range(0)
// and range(1).
BENCHMARK(advance_frame_benchmark)
    ->ArgsProduct({{8, 16, 32}, {10, 100, 1000, 10000}})
    ->ArgNames({"depth", "sprites"})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Must precede SDL_Init, which picks the video driver; the 1 overrides a value already in the
    // environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        return 1;
    }
    // Initialize takes its own flags out of argv, so anything left over is reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        SDL_Quit();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
