// Job slots as locked files in a directory shared by the sweeps on a set of cores.
#include "sweep/run/job_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sweep/error.h"
#include "sweep/run/cpus.h"

namespace sweep {

JobSlot &JobSlot::operator=(JobSlot &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

JobSlot::~JobSlot()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string job_pool_for(const std::vector<int> &cpus)
{
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        temporary = "/tmp";
    std::string name = "spritebench-sweep-jobs-" + std::to_string(getuid()) + "-cpus-" + cpu_list_text(cpus);
    return (temporary / name).string();
}

JobSlot take_job_slot(const std::string &pool, int slots, const std::function<bool()> &stop)
{
    if (mkdir(pool.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot make the job pool " + pool + ": " + std::strerror(errno));
    for (;;) {
        for (int slot = 0; slot < slots; ++slot) {
            std::string path = pool + "/slot-" + std::to_string(slot);
            int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                throw Error("cannot open the job slot " + path + ": " + std::strerror(errno));
            if (flock(fd, LOCK_EX | LOCK_NB) == 0)
                return JobSlot(fd);
            close(fd);
        }
        if (stop())
            return JobSlot();
        usleep(20000);
    }
}

} // namespace sweep
