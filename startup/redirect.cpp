// Sends standard output and standard error to "stdout.txt" and "stderr.txt"
// in the working directory, and deletes at exit those that stayed empty.
#include "startup/redirect.h"

#include <cstdio>
#include <cstring>

#include "platform/stream_reopen.h"
#include "platform/working_directory.h"

char stdout_path[output_path_size];
char stderr_path[output_path_size];

/*
 * A working directory that cannot be obtained, or whose path leaves no room
 * for the suffix and the terminator, gives no path at all: the buffer is
 * left all zero, and that stream is not redirected.
 */
static int build_output_path(char *path, const char *suffix)
{
    if (_getcwd(path, output_path_size) == NULL) {
        memset(path, 0, output_path_size);
        return -1;
    }
    size_t length = strlen(path);
    if (length + strlen(suffix) + 1 > static_cast<size_t>(output_path_size)) {
        memset(path, 0, output_path_size);
        return -1;
    }
    strcat(path, suffix);
    return 0;
}

/*
 * The path stays in the buffer only when the file was created by us, so
 * that the exit handler never touches what merely happens to carry the
 * name, such as a directory called "stdout.txt".
 */
static void redirect_stream(FILE *stream, char *path, const char *suffix)
{
    if (build_output_path(path, suffix) != 0)
        return;
    if (reopen_standard_stream(path, "w", stream) != NULL)
        return;
    FILE *file = fopen(path, "w");
    if (file == NULL) {
        memset(path, 0, output_path_size);
        return;
    }
    take_over_stream(stream, file);
}

void redirect_standard_streams()
{
    redirect_stream(stdout, stdout_path, "/stdout.txt");
    redirect_stream(stderr, stderr_path, "/stderr.txt");
    setvbuf(stdout, NULL, _IOLBF, 512);
    setbuf(stderr, NULL);
}

/*
 * Only a read that really reached the end of the file deletes it; a read
 * error also gives EOF but says nothing about the file being empty.
 */
static void remove_if_empty(const char *path)
{
    if (path[0] == '\0')
        return;
    FILE *file = fopen(path, "rb");
    if (file == NULL)
        return;
    bool empty = fgetc(file) == EOF && feof(file);
    fclose(file);
    if (empty)
        remove(path);
}

void remove_empty_output_files()
{
    fclose(stdout);
    fclose(stderr);
    remove_if_empty(stdout_path);
    remove_if_empty(stderr_path);
}
