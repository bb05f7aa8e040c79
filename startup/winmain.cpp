// The window program's entry: library preload, redirected streams, the split
// command line, early SDL set-up and the exit handlers, then the benchmark.
#include "startup/winmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

#include "startup/command_line.h"
#include "benchmark/driver.h"
#include "startup/redirect.h"

/*
 * The start-up's failures come before the exit handler that would notice a
 * lost message, so the message is checked here.
 */
int report_startup_error(const char *title, const char *message)
{
    if (fprintf(stderr, "%s: %s\n", title, message) >= 0 && fflush(stderr) == 0 && !ferror(stderr))
        return 0;
    report_lost_output(stderr);
    return lost_output_status;
}

int report_out_of_memory()
{
    return report_startup_error("Fatal Error", "Out of memory - aborting");
}

/*
 * The streams' handler is registered with on_exit rather than atexit, in the
 * same place in the order, because it needs the exit status: a run whose
 * output was lost must not end with 0.
 */
int start_benchmark(int argc, char **argv)
{
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0)
        return report_startup_error("WinMain() error", SDL_GetError());
    on_exit(close_output_files, NULL);
    atexit(SDL_Quit);
    SDL_SetModuleHandle(GetModuleHandleA(NULL));
    benchmark_main(argc, argv);
    exit(0);
}

/*
 * The DirectDraw preload happens before any file is opened; only whether the
 * library could be had matters, and a failure is ignored. The command line's
 * copy and its vector live until the process ends.
 */
int WinMain(HINSTANCE, HINSTANCE, char *, int)
{
    HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
    if (ddraw)
        FreeLibrary(ddraw);

    redirect_standard_streams();

    // Our GetCommandLineA builds the line and can run out of memory.
    const char *raw = GetCommandLineA();
    if (!raw)
        return report_out_of_memory();
    size_t length = strlen(raw);
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy)
        return report_out_of_memory();
    memcpy(copy, raw, length + 1);

    int argc = split_command_line(copy, NULL);
    char **argv = static_cast<char **>(malloc((static_cast<size_t>(argc) + 1) * sizeof(char *)));
    if (!argv)
        return report_out_of_memory();
    split_command_line(copy, argv);

    return start_benchmark(argc, argv);
}
