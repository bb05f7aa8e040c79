// The window program's entry: prepares the process, then runs the benchmark.
#ifndef SPRITEBENCH_WINMAIN_H
#define SPRITEBENCH_WINMAIN_H

#include "platform/win32.h"

// Returns only when the start-up fails, with 0 (or lost_output_status when
// even its message was lost); otherwise the process ends inside the
// benchmark or in start_benchmark's exit(0).
int WinMain(HINSTANCE instance, HINSTANCE previous_instance, char *command_tail, int show_command);

// Sets SDL up without subsystems, registers the exit handlers and runs the
// benchmark. Returns only when SDL cannot be set up, with
// report_startup_error's status.
int start_benchmark(int argc, char **argv);

// "title: message" on standard error. Gives the status for WinMain to
// return: 0, or lost_output_status when the message could not be written.
int report_startup_error(const char *title, const char *message);

// Reports that the start-up ran out of memory; gives report_startup_error's status.
int report_out_of_memory();

#endif
