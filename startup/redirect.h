// Sends standard output and standard error to "stdout.txt" and "stderr.txt"
// in the working directory, and deletes at exit those that stayed empty.
#ifndef SPRITEBENCH_REDIRECT_H
#define SPRITEBENCH_REDIRECT_H

// The platform's MAX_PATH, terminator included.
const int output_path_size = 260;

// The file each stream was sent to; empty (all zero) when there is no file
// of ours to look after at exit.
extern char stdout_path[output_path_size];
extern char stderr_path[output_path_size];

// To be called before anything is written; never fails visibly.
void redirect_standard_streams();

// To be registered with atexit: closes both streams, deletes empty files.
void remove_empty_output_files();

#endif
