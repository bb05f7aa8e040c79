// Job slots as locked files in a directory shared by the sweeps on a set of
// cores, and tickets of the runs waiting for one, the costliest served first.
#include "sweep/run/job_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/machine/cpus.h"

namespace sweep {

namespace {

/*
 * A run waiting for a slot: a file of the pool holding its cost, locked as
 * long as it waits, so that one a killed sweep left is known by its lock
 * being free. It is made under another name and renamed once locked, so
 * that no file of the waiting ones is ever seen unlocked while its run
 * waits.
 */
class Ticket {
public:
    Ticket(const std::string &pool, double cost)
    {
        static std::atomic<unsigned> made{0};
        name_ = fmt::format("wait-{}-{}", getpid(), made++);
        std::string early = pool + "/making-" + name_;
        path_ = pool + "/" + name_;
        fd_ = open(early.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            throw Error("cannot make a ticket in the job pool " + pool + ": " + std::strerror(errno));
        std::string text = fmt::format("{:.17g}\n", cost);
        bool made_whole = flock(fd_, LOCK_EX) == 0 &&
                          write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                          rename(early.c_str(), path_.c_str()) == 0;
        if (!made_whole) {
            int error = errno;
            unlink(early.c_str());
            close(fd_);
            throw Error("cannot make a ticket in the job pool " + pool + ": " + std::strerror(error));
        }
    }
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;
    ~Ticket()
    {
        unlink(path_.c_str());
        close(fd_);
    }
    const std::string &name() const { return name_; }

private:
    int fd_ = -1;
    std::string path_, name_;
};

// Whether another run waits that goes first: of a higher cost, or of the
// same and an earlier ticket. Tickets whose runs are gone are removed.
bool others_first(const std::string &pool, const std::string &own, double cost)
{
    std::error_code error;
    for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(pool, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("wait-", 0) != 0 || name == own)
            continue;
        int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            unlink(entry.path().c_str());
            close(fd);
            continue;
        }
        char text[64] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        close(fd);
        double other = got > 0 ? std::strtod(text, nullptr) : 0.0;
        if (other > cost || (other == cost && name < own))
            return true;
    }
    return false;
}

} // namespace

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

JobSlot take_job_slot(const std::string &pool, int slots, double cost, const std::function<bool()> &stop)
{
    if (mkdir(pool.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot make the job pool " + pool + ": " + std::strerror(errno));
    Ticket ticket(pool, cost);
    for (;;) {
        bool my_turn = !others_first(pool, ticket.name(), cost);
        for (int slot = 0; my_turn && slot < slots; ++slot) {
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
