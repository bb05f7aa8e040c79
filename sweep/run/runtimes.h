// SDL 1.2 runtimes to run the benchmark on: the system's own library and
// others given by the directory that holds their libSDL-1.2.so.0.
#ifndef SPRITEBENCH_SWEEP_RUNTIMES_H
#define SPRITEBENCH_SWEEP_RUNTIMES_H

#include <string>
#include <vector>

namespace sweep {

struct Runtime {
    std::string name;
    std::string library_dir;  // empty for the system's library
    std::string library_path; // the file that was loaded, when known
    std::string version;      // "1.2.15", or "" when it could not be read
};

extern const char *const sdl12_compat_dir;

// Reads "system", "DIR" or "NAME=DIR". A directory's runtime is named after
// the directory's last component. Throws Error for an empty name or a
// directory without libSDL-1.2.so.0.
Runtime parse_runtime(const std::string &text);

// The system's library, then sdl12-compat where Debian installed it.
std::vector<std::string> default_runtime_choices();

// Loads the runtime's library in a child process and asks it for its
// version with SDL_Linked_Version; fills version and library_path.
void probe_runtime(Runtime *runtime);

/*
 * Why the shared object at path does not load (the dynamic loader's own
 * words), or "" when it does: tried in a child process, as probe_runtime
 * does, so that whatever its loading runs stays out of the sweep.
 */
std::string library_load_problem(const std::string &path);

// LD_LIBRARY_PATH for a benchmark run on the runtime: the runtime's
// directory in front of the inherited value; the inherited value alone for
// the system's library.
std::string library_path_for(const Runtime &runtime, const char *inherited);

} // namespace sweep

#endif
