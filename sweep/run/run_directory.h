// The directories runs happen in: one per run under the temporary
// directory, held with a lock for as long as it is in use, so that a sweep
// can tell another running sweep's directories from a killed sweep's
// leftovers and remove only those.
#ifndef SPRITEBENCH_SWEEP_RUN_DIRECTORY_H
#define SPRITEBENCH_SWEEP_RUN_DIRECTORY_H

#include <filesystem>
#include <functional>
#include <string>

namespace sweep {

extern const char *const run_directory_prefix;

/*
 * A fresh run directory in parent, held with an exclusive flock on a
 * descriptor of it until it is removed at the end. The descriptor is not
 * inherited by the benchmark. Another sweep's clean-up may remove the
 * directory before it is held; then another is made. made_hook, when set,
 * is called with each directory just made, before it is held: the moment
 * that clean-up can take it.
 */
class RunDirectory {
public:
    explicit RunDirectory(const std::filesystem::path &parent = std::filesystem::temp_directory_path(),
                          const std::function<void(const std::string &)> &made_hook = {});
    ~RunDirectory();
    RunDirectory(const RunDirectory &) = delete;
    RunDirectory &operator=(const RunDirectory &) = delete;
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes the run directories in parent that no sweep holds, with whatever
// still runs in them.
void remove_abandoned_run_directories(const std::filesystem::path &parent);

} // namespace sweep

#endif
