// A stand-in game for sweeps of programs: it prints no report, reads a data
// file from its working directory, opens audio, and draws a moving bar at
// one frame every 10 ms until a quit comes. "ignores" leaves quit events
// unanswered and lets SIGTERM end it, as some games do. Each key and button
// event it reads is added to events.log in its working directory, with the
// number of frames presented before it. "differ-on=PART:FRAME" stands in
// for a runtime that draws wrong: on a runtime whose directory (the first
// of LD_LIBRARY_PATH) contains PART it draws a red 4x4 square at 10,20
// from frame FRAME on, counted from 1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

namespace {

void silence(void *, Uint8 *stream, int length)
{
    std::memset(stream, 0, static_cast<size_t>(length));
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc != 3 && argc != 4) || (std::strcmp(argv[1], "heeds") != 0 && std::strcmp(argv[1], "ignores") != 0))
        return 1;
    bool heeds = std::strcmp(argv[1], "heeds") == 0;
    long differs_from = 0; // 0: draws as on every runtime
    if (argc == 4) {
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
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        SDL_Rect bar = {static_cast<Sint16>(frame % 64), 0, 4, 48};
        SDL_FillRect(screen, &bar, SDL_MapRGB(screen->format, 255, 255, 255));
        if (differs_from > 0 && frame + 1 >= differs_from) {
            SDL_Rect square = {10, 20, 4, 4};
            SDL_FillRect(screen, &square, SDL_MapRGB(screen->format, 255, 0, 0));
        }
        SDL_Flip(screen);
        next += 10;
        Uint32 now = SDL_GetTicks();
        if (static_cast<Sint32>(next - now) > 0)
            SDL_Delay(next - now);
    }
    SDL_CloseAudio();
    SDL_Quit();
    return 0;
}
