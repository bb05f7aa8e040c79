// Stands in for the Windows runtime's _getcwd, on top of POSIX getcwd.
#include "platform/working_directory.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

char *_getcwd(char *buffer, int maxlen)
{
    if (maxlen <= 0) {
        errno = buffer == NULL ? EINVAL : ERANGE;
        return NULL;
    }
    return getcwd(buffer, static_cast<size_t>(maxlen));
}
