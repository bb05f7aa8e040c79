// Child processes of the sweep: started in a process group of their own,
// tied to the sweep's life, timed, ended with SIGTERM then SIGKILL, reaped.
// Everything the sweep runs (the benchmark, Xvfb, gnuplot, the runtime
// probe) and the tests' own children go through here.
#ifndef SPRITEBENCH_SWEEP_PROCESS_H
#define SPRITEBENCH_SWEEP_PROCESS_H

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "sweep/model/resource_usage.h"

namespace sweep {

// Where a child's standard output or error goes.
enum class Output {
    discard, // /dev/null
    inherit, // the sweep's own stream
    capture, // a pipe, read into Process::out() or err()
    file,    // a file, created or truncated (path relative to the directory)
};

struct Launch {
    // Run through PATH when it holds no slash.
    std::string program;
    // argv from element 1 on.
    std::vector<std::string> arguments;
    std::string argv0;     // empty: the program as given
    std::string directory; // empty: the sweep's own
    std::vector<std::pair<std::string, std::string>> set_environment;
    std::vector<std::string> unset_environment;
    // When set, the child starts from an empty environment: it takes
    // set_environment, then those of the sweep's variables keep_environment
    // names (see kept_environment) that it does not set or unset.
    bool clear_environment = false;
    std::vector<std::string> keep_environment;
    // Set after all the others when its name is not empty: it comes last.
    std::pair<std::string, std::string> last_variable;
    Output out = Output::discard;
    Output err = Output::discard;
    std::string out_file, err_file; // for Output::file
    // Sent to the child when the sweep dies, however it dies.
    int parent_death_signal = SIGKILL;
    // Runs in the child just before exec, e.g. to set a resource limit.
    std::function<void()> in_child;
    // When set, the child runs this instead of exec'ing the program and
    // exits with what it returns: for work that may crash, such as loading
    // a library, which then takes only the child with it.
    std::function<int()> instead_of_exec;
};

// How a child ended. A child that could not be started (no such program,
// no such directory) exits with 127 or 126, as under a shell.
struct ProcessEnd {
    bool exited = false; // by exit, with exit_status
    int exit_status = -1;
    int signal = 0;      // the signal that ended it, when it did not exit
    bool killed = false; // it outlived its grace after SIGTERM and got SIGKILL
    ResourceUsage usage;
};

/*
 * The sweep's variables that `keep` names, in a fixed order: the names in
 * the order given, a name ending in '*' standing for all that start with
 * what is before it, in the order of their names.
 */
std::vector<std::pair<std::string, std::string>> kept_environment(const std::vector<std::string> &keep);

/*
 * One child. It starts in the constructor and is always reaped: at the
 * latest the destructor kills its process group and waits for it. Until it
 * is reaped, its id cannot be reused, so signalling it and its group is safe.
 * The parent-death signal follows the thread that started the child, so a
 * child must not outlive that thread: the counted runs' threads each live
 * as long as their run (sweep/run/parallel.h).
 */
class Process {
public:
    Process() = default; // no child
    // Throws Error when no child can be made (no pipe, no fork).
    explicit Process(const Launch &launch);
    Process(Process &&other) noexcept;
    Process &operator=(Process &&other) noexcept;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process();

    pid_t pid() const { return pid_; }
    // Started and not yet reaped; it may have ended already.
    bool started() const { return pid_ > 0; }
    // Ended by itself or by a signal (looked at without reaping).
    bool ended() const;

    /*
     * Waits until the child ends, seconds pass, or *interrupted becomes
     * non-zero, reading captured output meanwhile; true when it ended.
     */
    bool wait_for(double seconds, const volatile std::sig_atomic_t *interrupted = nullptr);
    // Waits until the captured standard output holds text; false when the
    // child ended or time ran out first.
    bool wait_for_output(const std::string &text, double seconds);

    // Sends a signal to the child alone.
    void signal(int number) const;

    /*
     * Ends the child: SIGTERM, up to grace_seconds for it to end, then
     * SIGKILL to its whole process group, and reaps it. On a child that has
     * ended already only the group is killed and the child reaped.
     */
    ProcessEnd stop(double grace_seconds);
    // Waits until the child ends by itself, then the same.
    ProcessEnd wait();

    const std::string &out() const { return out_; }
    const std::string &err() const { return err_; }

private:
    void read_captured();
    ProcessEnd reap(bool killed);
    void release();

    pid_t pid_ = -1;
    int pid_fd_ = -1; // readable when the child ends, where the kernel has pidfds
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_, err_;
};

/*
 * Makes this process the reaper of orphans among its descendants: a child's
 * children, setsid or not, come to it when the child ends, where
 * end_orphans finds them. Without it they would go to init and live on.
 */
void become_child_subreaper();

/*
 * Kills and reaps every child of this process that no Process owns: what
 * the children that ended left behind, reparented here. Returns how many.
 */
int end_orphans();

} // namespace sweep

#endif
