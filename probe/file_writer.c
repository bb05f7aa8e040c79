/* The probe's file writer: a fixed buffer and plain system calls, so that
   writing needs no allocation and never touches the standard streams. */
#include "probe/probe.h"

#include <errno.h>
#include <string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void start(ProbeFile *file, int fd)
{
    file->used = 0;
    file->fd = fd;
    file->failed = fd < 0;
}

static int open_retrying(const char *path, int flags)
{
    int fd;
    do
        fd = open(path, flags | O_WRONLY | O_NOCTTY | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

/*
 * A link at the name is not followed (its target stays untouched), and the
 * file is opened without blocking and checked before it is emptied: a FIFO
 * is never waited on, and it, a device or a directory is left alone; so is
 * a regular file that is one of other_than's (another name of it).
 */
void probe_file_open_regular(ProbeFile *file, const char *path, const char *const *other_than)
{
    int fd = open_retrying(path, O_CREAT | O_NOFOLLOW | O_NONBLOCK);
    struct stat status;
    int usable = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    for (; usable && other_than && *other_than; ++other_than) {
        struct stat other;
        if (stat(*other_than, &other) == 0 && other.st_dev == status.st_dev && other.st_ino == status.st_ino)
            usable = 0;
    }
    if (usable && ftruncate(fd, 0) != 0)
        usable = 0;
    if (fd >= 0 && !usable) {
        close(fd);
        fd = -1;
    }
    start(file, fd);
}

/*
 * O_EXCL fails on any name that exists, a link or a FIFO included, so
 * nothing planted there is followed, waited on or written into. Returns 0
 * when the file was made, 1 when the name is taken, -1 on another failure.
 */
int probe_file_create_new(ProbeFile *file, const char *path)
{
    int fd = open_retrying(path, O_CREAT | O_EXCL | O_NOFOLLOW);
    int taken = fd < 0 && errno == EEXIST;
    start(file, fd);
    return fd >= 0 ? 0 : taken ? 1 : -1;
}

static void flush(ProbeFile *file)
{
    size_t done = 0;
    while (!file->failed && done < file->used) {
        ssize_t wrote = write(file->fd, file->buffer + done, file->used - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            file->failed = 1;
        else
            done += (size_t)wrote;
    }
    file->used = 0;
}

void probe_file_put(ProbeFile *file, const void *bytes, size_t count)
{
    const unsigned char *from = (const unsigned char *)bytes;
    while (count > 0 && !file->failed) {
        size_t room = sizeof file->buffer - file->used;
        size_t part = count < room ? count : room;
        memcpy(file->buffer + file->used, from, part);
        file->used += part;
        from += part;
        count -= part;
        if (file->used == sizeof file->buffer)
            flush(file);
    }
}

size_t probe_format_decimal(char *to, uint64_t value)
{
    char digits[20];
    size_t count = 0;
    do {
        digits[sizeof digits - 1 - count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    memcpy(to, digits + sizeof digits - count, count);
    return count;
}

void probe_file_put_decimal(ProbeFile *file, uint64_t value)
{
    char digits[20];
    probe_file_put(file, digits, probe_format_decimal(digits, value));
}

/*
 * Only a regular file is removed after a failure: the path may name a
 * device such as /dev/full, which must stay where it is.
 */
int probe_file_close(ProbeFile *file, const char *path)
{
    if (file->fd < 0)
        return -1;
    flush(file);
    struct stat status;
    int regular = fstat(file->fd, &status) == 0 && S_ISREG(status.st_mode);
    if (close(file->fd) != 0 && errno != EINTR)
        file->failed = 1;
    file->fd = -1;
    if (file->failed && regular)
        unlink(path);
    return file->failed ? -1 : 0;
}
