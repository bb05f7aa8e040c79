// Stands in for the Windows runtime's freopen of a standard stream, and for
// its way of letting a standard stream take over a separately opened file.
#include "platform/stream_reopen.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

/*
 * glibc's freopen closes the stream before it opens the new file, so a
 * failed open leaves a dead stream. Here the new file is always opened
 * first and its descriptor then moved onto the stream's with dup2, which
 * replaces the descriptor in one step: the stream either writes into the
 * file or, when anything fails, still writes where it did. The stream
 * record itself (buffer, mode, its place as stdout or stderr) stays, so
 * whatever uses the stream or its descriptor follows it. The descriptor
 * handed in is closed unless it already is the stream's.
 */
static int hand_descriptor_to(int descriptor, FILE *stream)
{
    int target = fileno(stream);
    int result = 0;
    if (target < 0) {
        result = -1;
    } else if (descriptor != target) {
        fflush(stream);
        while (dup2(descriptor, target) < 0) {
            if (errno != EINTR && errno != EBUSY) {
                result = -1;
                break;
            }
        }
    }
    if (descriptor != target)
        close(descriptor);
    if (result == 0)
        clearerr(stream);
    return result;
}

static int open_flags_for(const char *mode)
{
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    bool update = false;
    for (const char *c = mode + 1; *c != '\0'; ++c) {
        if (*c == '+')
            update = true;
    }
    if (update)
        return flags | O_RDWR;
    return flags | (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
}

FILE *reopen_standard_stream(const char *path, const char *mode, FILE *stream)
{
    int flags = open_flags_for(mode);
    if (flags < 0) {
        errno = EINVAL;
        return NULL;
    }
    int descriptor = open(path, flags, 0666);
    if (descriptor < 0)
        return NULL;
    return hand_descriptor_to(descriptor, stream) == 0 ? stream : NULL;
}

/*
 * O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK makes the
 * open of a FIFO without a reader fail at once instead of waiting for one;
 * O_TRUNC does nothing to what is not a regular file, and anything but a
 * regular file is closed again untouched. The regular file's descriptor is
 * made blocking again before the stream gets it.
 */
FILE *reopen_on_regular_file(const char *path, FILE *stream, struct stat *identity)
{
    int descriptor = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (descriptor < 0)
        return NULL;
    struct stat status;
    int flags = fcntl(descriptor, F_GETFL);
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return NULL;
    }
    if (hand_descriptor_to(descriptor, stream) != 0)
        return NULL;
    if (identity)
        *identity = status;
    return stream;
}

/*
 * The standard stream takes over the open file behind the separate stream:
 * a copy of that stream's descriptor is moved onto the standard stream's
 * descriptor, so both now refer to the same open file (same offset, same
 * mode), and the separate record, through which nothing was written, is
 * closed. The copy is taken before the close because the separate stream
 * may hold the very descriptor number that the standard stream uses, when
 * that one was closed before the file was opened.
 */
int take_over_stream(FILE *standard, FILE *opened)
{
    int descriptor = dup(fileno(opened));
    fclose(opened);
    if (descriptor < 0)
        return -1;
    return hand_descriptor_to(descriptor, standard);
}
