// Preloaded into a program, ends it with SIGKILL right after its N-th write
// to one file: KILL_AT_WRITE_PATH names the file, KILL_AT_WRITE_COUNT the
// write (default 1). With KILL_AT_WRITE_TALLY set it kills nothing and
// writes the number of writes there at exit instead, then the bytes
// written to every file in that file's directory (temporary files
// renamed over it included). For tests of what a killed writer leaves
// behind, and of how much it writes.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int writes = 0;
long long bytes_in_directory = 0;

void after_write(int fd, ssize_t written)
{
    const char *path = std::getenv("KILL_AT_WRITE_PATH");
    if (!path)
        return;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return;
    target[length] = '\0';
    const char *slash = std::strrchr(path, '/');
    size_t directory = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (written > 0 && std::strncmp(target, path, directory) == 0 && !std::strchr(target + directory, '/'))
        bytes_in_directory += written;
    if (std::strcmp(target, path) != 0)
        return;
    const char *count = std::getenv("KILL_AT_WRITE_COUNT");
    if (++writes == (count ? std::atoi(count) : 1) && !std::getenv("KILL_AT_WRITE_TALLY"))
        raise(SIGKILL);
}

__attribute__((destructor)) void write_tally()
{
    const char *tally = std::getenv("KILL_AT_WRITE_TALLY");
    if (FILE *file = tally ? std::fopen(tally, "w") : nullptr) {
        std::fprintf(file, "%d %lld\n", writes, bytes_in_directory);
        std::fclose(file);
    }
}

} // namespace

extern "C" ssize_t pwrite64(int fd, const void *buffer, size_t size, off_t offset)
{
    using Real = ssize_t (*)(int, const void *, size_t, off_t);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pwrite64"));
    ssize_t written = real(fd, buffer, size, offset);
    after_write(fd, written);
    return written;
}

extern "C" ssize_t write(int fd, const void *buffer, size_t size)
{
    using Real = ssize_t (*)(int, const void *, size_t);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "write"));
    ssize_t written = real(fd, buffer, size);
    after_write(fd, written);
    return written;
}
