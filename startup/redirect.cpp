// Sends standard output and standard error to "stdout.txt" and "stderr.txt"
// in the working directory, deletes at exit those that stayed empty, and
// says on the original standard error when what was written to them is lost.
#include "startup/redirect.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stream_reopen.h"
#include "platform/working_directory.h"

char stdout_path[output_path_size];
char stderr_path[output_path_size];

// The file each path names as this run opened it, so that the exit handler
// deletes that file and no other that later took its name.
static struct stat stdout_file;
static struct stat stderr_file;

// A copy of standard error as the platform gave it, or -1.
static int original_stderr = -1;

static bool output_lost;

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
 * The path stays in the buffer only when the stream now writes to a regular
 * file that this run created or truncated. Anything else carrying the name,
 * such as a directory, a symbolic link (whose target must not be emptied or
 * created) or a FIFO (whose open would wait for a reader), leaves the
 * stream where it was and is never touched at exit. The reopening never
 * leaves a dead stream, so there is nothing for a second, separate open of
 * the same path to rescue.
 */
static void redirect_stream(FILE *stream, char *path, const char *suffix, struct stat *identity)
{
    if (build_output_path(path, suffix) != 0)
        return;
    if (reopen_on_regular_file(path, stream, identity) == NULL)
        memset(path, 0, output_path_size);
}

void redirect_standard_streams()
{
    original_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    redirect_stream(stdout, stdout_path, "/stdout.txt", &stdout_file);
    redirect_stream(stderr, stderr_path, "/stderr.txt", &stderr_file);
    setvbuf(stdout, NULL, _IOLBF, 512);
    setbuf(stderr, NULL);
}

/*
 * Deleted only while the path still names the very file this run opened
 * and it is empty; lstat, so a link put in its place is not followed.
 */
static void remove_if_empty(const char *path, const struct stat *opened)
{
    if (path[0] == '\0')
        return;
    struct stat now;
    if (lstat(path, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != opened->st_dev ||
        now.st_ino != opened->st_ino || now.st_size != 0)
        return;
    remove(path);
}

void report_lost_output(FILE *stream)
{
    output_lost = true;
    if (original_stderr < 0)
        return;
    bool report = stream == stdout;
    const char *path = report ? stdout_path : stderr_path;
    char text[output_path_size + 96];
    int length = snprintf(text, sizeof text, "spritebench: %s could not be written to %s\n",
                          report ? "the report" : "an error message",
                          path[0]  ? path
                          : report ? "standard output"
                                   : "standard error");
    if (length > 0) {
        ssize_t written = write(original_stderr, text, static_cast<size_t>(length));
        (void)written; // nowhere left to say that this failed too
    }
}

// Whatever stays buffered is flushed by the close; an earlier failed write
// left the error indicator set.
static bool close_stream(FILE *stream)
{
    bool failed = ferror(stream) != 0;
    return fclose(stream) == 0 && !failed;
}

void remove_empty_output_files()
{
    bool report_written = close_stream(stdout);
    bool errors_written = close_stream(stderr);
    remove_if_empty(stdout_path, &stdout_file);
    remove_if_empty(stderr_path, &stderr_file);
    if (!report_written)
        report_lost_output(stdout);
    if (!errors_written)
        report_lost_output(stderr);
}

void close_output_files(int status, void *)
{
    remove_empty_output_files();
    if (status == 0 && output_lost)
        _exit(lost_output_status);
}
