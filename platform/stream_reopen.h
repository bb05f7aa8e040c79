// Stands in for the Windows runtime's freopen of a standard stream, and for
// its way of letting a standard stream take over a separately opened file.
#ifndef SPRITEBENCH_STREAM_REOPEN_H
#define SPRITEBENCH_STREAM_REOPEN_H

#include <cstdio>
#include <sys/stat.h>

// Points stream at the file path, opened as fopen's mode says ("r", "w" or
// "a", each optionally with "+"). Returns stream, or NULL when the file
// cannot be opened or the stream has no descriptor to move it onto; on NULL
// the stream still writes where it wrote before.
FILE *reopen_standard_stream(const char *path, const char *mode, FILE *stream);

// As reopen_standard_stream(path, "w", stream), but only onto a regular file
// or a new one: a symbolic link is not followed (a dangling one creates
// nothing), and a FIFO, device or socket is given up without blocking in
// the open and without a byte written to it. When identity is given, it
// receives the device and inode of the file the stream now writes to.
FILE *reopen_on_regular_file(const char *path, FILE *stream, struct stat *identity);

// Makes the standard stream write into the file that opened refers to;
// opened is closed in every case. Returns 0, or -1 when the stream keeps
// its old destination.
int take_over_stream(FILE *standard, FILE *opened);

#endif
