// Sends standard output and standard error to "stdout.txt" and "stderr.txt"
// in the working directory, deletes at exit those that stayed empty, and
// says on the original standard error when what was written to them is lost.
#ifndef SPRITEBENCH_REDIRECT_H
#define SPRITEBENCH_REDIRECT_H

#include <cstdio>

// The platform's MAX_PATH, terminator included.
const int output_path_size = 260;

// The file each stream was sent to; empty (all zero) when there is no file
// of ours to look after at exit.
extern char stdout_path[output_path_size];
extern char stderr_path[output_path_size];

// To be called before anything is written; never fails visibly.
void redirect_standard_streams();

// Closes both streams and deletes each file of ours that stayed empty; when
// what was written to a stream could not all be written, says so on the
// original standard error (see report_lost_output).
void remove_empty_output_files();

// The exit status of a run that would have ended with 0 but whose report or
// error message could not be written (1 and 2 keep their meaning).
const int lost_output_status = 3;

// To be registered with on_exit: remove_empty_output_files, then, when
// output was lost from a run ending with status 0, ends the process at once
// with lost_output_status instead.
void close_output_files(int status, void *unused);

// Notes that what was written to stream (stdout or stderr) is lost and says
// so on standard error as the platform gave it, where there is one.
void report_lost_output(FILE *stream);

#endif
