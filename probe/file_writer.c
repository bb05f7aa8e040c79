/* The probe's file writer: a fixed buffer and plain system calls, so that
   writing needs no allocation and never touches the standard streams. */
#include "probe/probe.h"

#include <errno.h>
#include <string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void probe_file_open(ProbeFile *file, const char *path)
{
    file->used = 0;
    file->failed = 0;
    do
        file->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0)
        file->failed = 1;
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

void probe_file_put_decimal(ProbeFile *file, uint64_t value)
{
    char digits[20];
    size_t count = 0;
    do {
        digits[sizeof digits - 1 - count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    probe_file_put(file, digits + sizeof digits - count, count);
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
