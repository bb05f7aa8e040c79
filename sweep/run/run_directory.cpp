// Making, holding and cleaning up run directories.
#include "sweep/run/run_directory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sweep/error.h"

namespace sweep {

namespace fs = std::filesystem;

const char *const run_directory_prefix = "spritebench-sweep-run-";

RunDirectory::RunDirectory(const fs::path &parent, const std::function<void(const std::string &)> &made_hook)
{
    for (int attempt = 0; attempt < 10 && path_.empty(); ++attempt) {
        std::string pattern = (parent / run_directory_prefix).string() + "XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw Error(std::string("cannot make a run directory: ") + std::strerror(errno));
        if (made_hook)
            made_hook(pattern);
        fd_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            int reason = errno;
            if (reason == ENOENT)
                continue; // taken by a clean-up already
            rmdir(pattern.c_str());
            throw Error(std::string("cannot open the run directory: ") + std::strerror(reason));
        }
        // Once locked, it is ours if it is still the directory made.
        struct stat held, there;
        if (flock(fd_, LOCK_EX) == 0 && fstat(fd_, &held) == 0 && stat(pattern.c_str(), &there) == 0 &&
            held.st_ino == there.st_ino && held.st_dev == there.st_dev)
            path_ = pattern;
        else
            close(fd_);
    }
    if (path_.empty())
        throw Error("cannot make a run directory that stays");
}

RunDirectory::~RunDirectory()
{
    std::error_code error;
    fs::remove_all(path_, error);
    close(fd_);
}

namespace {

/*
 * Kills the processes working in dir. When a sweep is killed, its benchmark
 * dies with it, but what the benchmark started lives on, reparented to
 * init; started in the run directory, it is still found there.
 */
void end_processes_in(const fs::path &given)
{
    std::error_code error;
    // The kernel gives working directories with every link resolved.
    fs::path dir = fs::weakly_canonical(given, error);
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (!error && (cwd == dir || cwd.string().rfind(dir.string() + "/", 0) == 0))
            kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
    }
}

// Removes a run directory of this user's that no sweep holds, and ends
// what still runs in it.
void remove_if_abandoned(const fs::path &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        end_processes_in(dir);
        std::error_code error;
        fs::remove_all(dir, error);
    }
    close(fd);
}

} // namespace

void remove_abandoned_run_directories(const fs::path &parent)
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(parent, error))
        if (entry.path().filename().string().rfind(run_directory_prefix, 0) == 0)
            remove_if_abandoned(entry.path());
}

} // namespace sweep
