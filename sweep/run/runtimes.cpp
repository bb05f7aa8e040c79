// Naming, checking and probing the SDL runtimes of a sweep.
#include "sweep/run/runtimes.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "sweep/error.h"
#include "sweep/process/process.h"
#include "sweep/run/report.h"

namespace sweep {

// Debian puts sdl12-compat under the library directory of the build's
// architecture, which CMake knows.
const char *const sdl12_compat_dir = "/usr/lib/" SPRITEBENCH_LIBRARY_ARCHITECTURE "/sdl12-compat";

namespace {

const char *const sdl_library = "libSDL-1.2.so.0";

bool holds_sdl(const std::string &dir)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(dir) / sdl_library, error);
}

// What SDL_Linked_Version hands back.
struct LinkedVersion {
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t patch;
};

// Runs in a child of its own: a library that misbehaves on loading takes
// only the child with it. Writes the version and the library's path.
int report_version(const std::string &library)
{
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return 1;
    using VersionFunction = const LinkedVersion *(*)();
    auto linked_version = reinterpret_cast<VersionFunction>(dlsym(handle, "SDL_Linked_Version"));
    const LinkedVersion *version = linked_version ? linked_version() : nullptr;
    if (version)
        std::printf("%d.%d.%d", version->major, version->minor, version->patch);
    std::printf("\n");
    struct link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        std::printf("%s", map->l_name);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// In the child: loads the library, and writes dlerror's text when it fails.
int report_load_problem(const std::string &library)
{
    if (dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL))
        return 0;
    const char *problem = dlerror();
    std::printf("%s", problem ? problem : "it does not load");
    std::fflush(stdout);
    return 1;
}

/*
 * Runs a library's loading in a child and keeps what it printed. Loading a
 * library takes milliseconds; one that hangs for 30 s is not usable.
 */
ProcessEnd load_in_child(const char *name, std::function<int()> load, std::string *out)
{
    Launch launch;
    launch.program = name;
    launch.out = Output::capture;
    launch.instead_of_exec = std::move(load);
    Process child(launch);
    child.wait_for(30);
    ProcessEnd end = child.stop(0);
    *out = child.out();
    return end;
}

} // namespace

Runtime parse_runtime(const std::string &text)
{
    Runtime runtime;
    if (text == "system") {
        runtime.name = "system";
        return runtime;
    }
    size_t equals = text.find('=');
    std::string dir = equals == std::string::npos ? text : text.substr(equals + 1);
    std::string name;
    if (equals != std::string::npos) {
        name = text.substr(0, equals);
    } else {
        std::filesystem::path path(dir);
        name = (path.has_filename() ? path.filename() : path.parent_path().filename()).string();
    }
    if (name.empty() || name.find_first_of(" ,\t") != std::string::npos)
        throw Error("runtime \"" + text + "\" needs a name without spaces or commas (NAME=DIR)");
    if (dir.empty() || !holds_sdl(dir))
        throw Error("runtime directory \"" + dir + "\" holds no " + sdl_library);
    runtime.name = name;
    runtime.library_dir = std::filesystem::absolute(dir).lexically_normal().string();
    if (runtime.library_dir.size() > 1 && runtime.library_dir.back() == '/')
        runtime.library_dir.pop_back();
    return runtime;
}

std::vector<std::string> default_runtime_choices()
{
    std::vector<std::string> choices = {"system"};
    if (holds_sdl(sdl12_compat_dir))
        choices.push_back(std::string("sdl12-compat=") + sdl12_compat_dir);
    return choices;
}

void probe_runtime(Runtime *runtime)
{
    std::string library = runtime->library_dir.empty() ? sdl_library : runtime->library_dir + "/" + sdl_library;
    std::string answer;
    ProcessEnd end = load_in_child(
        "runtime probe", [&library] { return report_version(library); }, &answer);
    size_t newline = answer.find('\n');
    if (!end.exited || end.exit_status != 0 || newline == std::string::npos)
        return;
    runtime->version = answer.substr(0, newline);
    runtime->library_path = answer.substr(newline + 1);
}

std::string library_load_problem(const std::string &path)
{
    std::string out;
    ProcessEnd end = load_in_child(
        "library check", [&path] { return report_load_problem(path); }, &out);
    if (end.exited && end.exit_status == 0)
        return "";
    std::string problem = first_line(out);
    return problem.empty() ? "it does not load" : problem;
}

std::string library_path_for(const Runtime &runtime, const char *inherited)
{
    std::string value = runtime.library_dir;
    if (inherited && *inherited) {
        if (!value.empty())
            value += ':';
        value += inherited;
    }
    return value;
}

} // namespace sweep
