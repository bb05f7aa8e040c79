// The window program's entry: prepares the process, then runs the benchmark.
#ifndef SPRITEBENCH_WINMAIN_H
#define SPRITEBENCH_WINMAIN_H

#include "platform/win32.h"

// Returns, with 0, only when the start-up fails; otherwise the process ends
// inside the benchmark or in start_benchmark's exit(0).
int WinMain(HINSTANCE instance, HINSTANCE previous_instance, char *command_tail, int show_command);

// Sets SDL up without subsystems, registers the exit handlers and runs the
// benchmark. Returns 0 only when SDL cannot be set up.
int start_benchmark(int argc, char **argv);

// "title: message" on standard error.
void report_startup_error(const char *title, const char *message);

// Reports that the start-up ran out of memory; returns 0 for WinMain to return.
int report_out_of_memory();

#endif
