// A stand-in game for sweeps of programs: it prints no report, reads a data
// file from its working directory, opens audio, and draws a moving bar at
// one frame every 10 ms until a quit comes. "ignores" leaves quit events
// unanswered and lets SIGTERM end it, as some games do. Each key and button
// event it reads is added to events.log in its working directory, with the
// number of frames presented before it. As games do, it takes a seed from
// the time and writes what its clocks read at the start to clocks.log; the
// seed and the clock decide how much it works a frame, and its audio thread
// works and reads the clock as often as the CPU time it has had says (a
// clock that no virtual clock stands in for). "differ-on=PART:FRAME" stands
// in for a runtime that draws wrong: on a runtime whose directory (the
// first of LD_LIBRARY_PATH) contains PART it draws a red 4x4 square at
// 10,20 from frame FRAME on, counted from 1. "fades" draws its background
// in a colour the clock decides at each frame, as a game fading in by the
// clock does.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/time.h>

#include <SDL.h>

namespace {

void silence(void *, Uint8 *stream, int length)
{
    std::memset(stream, 0, static_cast<size_t>(length));
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    for (long i = 0; i < cpu.tv_nsec / 1000 % 64; ++i) {
        timeval now{};
        gettimeofday(&now, nullptr);
        stream[0] = static_cast<Uint8>(stream[0] ^ static_cast<Uint8>(now.tv_usec));
    }
    stream[0] = 0;
}

// Work that the seed and the clock's microseconds decide the length of.
unsigned churn(unsigned seed)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    volatile unsigned sum = seed;
    for (unsigned i = 0; i < (seed + static_cast<unsigned>(now.tv_usec)) % 97u; ++i)
        sum = sum * 1103515245u + 12345u;
    return sum;
}

// A colour for this moment, to the microsecond.
Uint32 colour_of_the_clock(const SDL_PixelFormat *format)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    Uint32 mixed = static_cast<Uint32>(now.tv_sec) * 2654435761u ^ static_cast<Uint32>(now.tv_usec) * 40503u;
    return SDL_MapRGB(format, static_cast<Uint8>(mixed), static_cast<Uint8>(mixed >> 8),
                      static_cast<Uint8>(mixed >> 16));
}

// The seed, and what time(), gettimeofday() and clock_gettime() read.
unsigned seed_from_the_clocks()
{
    std::time_t seconds = std::time(nullptr);
    timeval day{};
    gettimeofday(&day, nullptr);
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    if (std::FILE *log = std::fopen("clocks.log", "w")) {
        std::fprintf(log, "time %lld\ngettimeofday %lld\nclock_gettime %lld\n", static_cast<long long>(seconds),
                     static_cast<long long>(day.tv_sec), static_cast<long long>(real.tv_sec));
        std::fclose(log);
    }
    return static_cast<unsigned>(seconds) ^ static_cast<unsigned>(day.tv_usec) ^
           static_cast<unsigned>(real.tv_nsec);
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc != 3 && argc != 4) || (std::strcmp(argv[1], "heeds") != 0 && std::strcmp(argv[1], "ignores") != 0))
        return 1;
    bool heeds = std::strcmp(argv[1], "heeds") == 0;
    long differs_from = 0; // 0: draws as on every runtime
    bool fades = argc == 4 && std::strcmp(argv[3], "fades") == 0;
    if (argc == 4 && !fades) {
        std::string option = argv[3];
        size_t colon = option.rfind(':');
        if (option.rfind("differ-on=", 0) != 0 || colon == std::string::npos || colon <= 10)
            return 1;
        const char *path = std::getenv("LD_LIBRARY_PATH");
        std::string runtime = path ? std::string(path).substr(0, std::string(path).find(':')) : "";
        if (runtime.find(option.substr(10, colon - 10)) != std::string::npos)
            differs_from = std::strtol(option.c_str() + colon + 1, nullptr, 10);
    }
    std::FILE *data = std::fopen(argv[2], "r");
    if (!data)
        return 3;
    std::fclose(data);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0)
        return 4;
    char driver[32] = "";
    SDL_AudioSpec wanted = {};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = silence;
    // Audio that would reach a real device is a fault of the sweep's.
    if (SDL_OpenAudio(&wanted, nullptr) < 0 || !SDL_AudioDriverName(driver, sizeof driver) ||
        std::strcmp(driver, "dummy") != 0)
        return 5;
    SDL_PauseAudio(0);
    if (!heeds)
        std::signal(SIGTERM, SIG_DFL);
    SDL_Surface *screen = SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE);
    if (!screen)
        return 6;
    std::printf("level 1\n");
    std::fflush(stdout);
    unsigned seed = seed_from_the_clocks();
    Uint32 next = SDL_GetTicks();
    for (int frame = 0;; ++frame) {
        SDL_Event event;
        bool quit = false;
        while (SDL_PollEvent(&event)) {
            quit = quit || event.type == SDL_QUIT;
            bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
            bool button = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
            if (!key && !button)
                continue;
            std::FILE *log = std::fopen("events.log", "a");
            if (!log)
                return 7;
            if (key)
                std::fprintf(log, "after frame %d: key %d %s\n", frame, static_cast<int>(event.key.keysym.sym),
                             event.type == SDL_KEYDOWN ? "down" : "up");
            else
                std::fprintf(log, "after frame %d: button %d at %dx%d %s\n", frame, event.button.button,
                             event.button.x, event.button.y, event.type == SDL_MOUSEBUTTONDOWN ? "down" : "up");
            std::fclose(log);
        }
        if (quit && heeds)
            break;
        seed = churn(seed);
        SDL_FillRect(screen, nullptr,
                     fades ? colour_of_the_clock(screen->format) : SDL_MapRGB(screen->format, 0, 0, 0));
        SDL_Rect bar = {static_cast<Sint16>(frame % 64), 0, 4, 48};
        SDL_FillRect(screen, &bar, SDL_MapRGB(screen->format, 255, 255, 255));
        if (differs_from > 0 && frame + 1 >= differs_from) {
            SDL_Rect square = {10, 20, 4, 4};
            SDL_FillRect(screen, &square, SDL_MapRGB(screen->format, 255, 0, 0));
        }
        SDL_Flip(screen);
        next += 10;
        // At least 2 ms a frame, even when late, as the other threads' time.
        Sint32 left = static_cast<Sint32>(next - SDL_GetTicks());
        SDL_Delay(static_cast<Uint32>(left > 2 ? left : 2));
    }
    SDL_CloseAudio();
    SDL_Quit();
    return 0;
}
