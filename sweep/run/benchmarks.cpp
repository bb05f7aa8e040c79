// Naming, checking and hashing the benchmarks of a sweep.
#include "sweep/run/benchmarks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/run/digest.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file passes. The reason from file_problem takes precedence, and
// execute permission is tested only once the file itself has been accepted.
std::string problem_with(const std::string &path)
{
    std::string problem = file_problem(path);
    if (problem.empty() && access(path.c_str(), X_OK) != 0)
        problem = "cannot be run";
    return problem;
}

// Only an equals sign with no slash before it separates a name. "fast=build/bench" gives name
// "fast" and path "build/bench", while "out/x=1/bench" is taken whole as a path and named "bench".
Benchmark named(const std::string &text, const char *what)
{
    Benchmark benchmark;
    size_t equals = text.find('=');
    if (equals != std::string::npos && text.substr(0, equals).find('/') == std::string::npos) {
        benchmark.name = text.substr(0, equals);
        benchmark.path = text.substr(equals + 1);
        // Reached for text such as "=build/bench", where the part before the equals sign is empty
        // and so holds no slash.
        if (benchmark.name.empty())
            throw Error(std::string(what) + " \"" + text + "\" has an empty name: give NAME=PATH or PATH");
    } else {
        benchmark.path = text;
        benchmark.name = fs::path(text).filename().string();
    }
    // The test covers names taken from a bare path too, so a file called "my bench" needs an
    // explicit name. Spaces in the path itself are accepted.
    if (benchmark.name.find_first_of(" \t\n") != std::string::npos)
        throw Error(std::string(what) + " name \"" + benchmark.name +
                    "\" holds a space: give another with NAME=PATH");
    return benchmark;
}

// Adds a checked file under its name, made absolute and identified by the
// SHA-256 of its contents; a name already taken is refused with `taken`.
void add_identified(Benchmark file, const std::string &taken, std::set<std::string> *names,
                    std::vector<Benchmark> *into)
{
    // The insertion doubles as the duplicate test, and it comes before the hashing so that a
    // refused name costs no read of the file.
    if (!names->insert(file.name).second)
        throw Error(taken);
    // Made absolute before hashing, so the digest belongs to exactly the path that is stored,
    // whatever the working directory is later.
    file.path = fs::absolute(file.path).string();
    file.sha256 = sha256_of_file(file.path);
    into->push_back(file);
}

} // namespace

std::vector<Benchmark> resolve_benchmarks(const std::vector<std::string> &given)
{
    std::vector<Benchmark> benchmarks;
    std::set<std::string> names;
    for (const std::string &text : given) {
        Benchmark benchmark = named(text, "benchmark");
        std::string problem = problem_with(benchmark.path);
        if (!problem.empty())
            throw Error("benchmark executable \"" + benchmark.path + "\" " + problem);
        add_identified(benchmark,
                       "two benchmarks are named \"" + benchmark.name + "\": give one a name with NAME=PATH",
                       &names, &benchmarks);
    }
    return benchmarks;
}

namespace {

// The executable a word names: as given with a slash, else from PATH.
std::string found_executable(const std::string &word)
{
    // A word with a slash is returned unchanged and bypasses PATH, as in a shell; the caller
    // checks the file either way.
    if (word.find('/') != std::string::npos)
        return word;
    std::string found = found_on_path(word);
    if (found.empty())
        throw Error("program \"" + word + "\" is not found in PATH");
    return found;
}

} // namespace

std::vector<Benchmark> resolve_programs(const std::vector<std::string> &given, const std::vector<Benchmark> &taken)
{
    std::vector<Benchmark> programs;
    std::set<std::string> names;
    // Seeding the set with the benchmarks' names makes both kinds share one namespace, so a
    // program cannot repeat a benchmark's name.
    for (const Benchmark &benchmark : taken)
        names.insert(benchmark.name);
    for (const std::string &text : given) {
        size_t equals = text.find('=');
        // There is no bare form here, unlike for benchmarks. The split is at the first equals
        // sign, so "a=env X=1" keeps "X=1" as a word of the command.
        if (equals == std::string::npos || equals == 0)
            throw Error("program \"" + text + "\" is not NAME=COMMAND");
        Benchmark program;
        program.name = text.substr(0, equals);
        if (program.name.find_first_of(" \t\n/") != std::string::npos)
            throw Error("program name \"" + program.name + "\" holds a space or a slash: give another");
        program.program = true;
        // Words are split at whitespace with no quoting: "run=@/tmp ./b -n 5" gives "@/tmp",
        // "./b", "-n" and "5", and quote marks would stay part of their word.
        std::istringstream words(text.substr(equals + 1));
        std::vector<std::string> command;
        for (std::string word; words >> word;)
            command.push_back(word);
        // The directory word is removed from the command, so that the executable is at the front
        // for the steps below. A lone "@" leaves an empty path, which is refused as not being a
        // directory.
        if (!command.empty() && command.front().rfind('@', 0) == 0) {
            program.directory = command.front().substr(1);
            command.erase(command.begin());
            if (!fs::is_directory(program.directory))
                throw Error("program " + program.name + "'s directory \"" + program.directory +
                            "\" is not a directory");
            program.directory = fs::absolute(program.directory).string();
        }
        // Tested after the directory word is gone, so "a=@/tmp" is refused as well as "a=". The
        // uses of the first word below rely on this.
        if (command.empty())
            throw Error("program \"" + text + "\" names no command: give NAME=COMMAND");
        // A relative executable such as "./b" is checked and made absolute against the sweep's own
        // working directory, not against the directory given with "@".
        program.path = found_executable(command.front());
        program.arguments.assign(command.begin() + 1, command.end());
        std::string problem = problem_with(program.path);
        if (!problem.empty())
            throw Error("program executable \"" + program.path + "\" " + problem);
        // The loader ignores LD_PRELOAD and LD_LIBRARY_PATH in such a
        // program: neither the probe nor a runtime would reach it.
        struct stat status;
        if (stat(program.path.c_str(), &status) == 0 && (status.st_mode & (S_ISUID | S_ISGID)))
            throw Error("program executable \"" + program.path +
                        "\" is set-user-ID or set-group-ID, which keeps the frame probe and the runtimes out of "
                        "it: give a copy without the bit (cp " +
                        program.path + " DIR/)");
        add_identified(program,
                       "two benchmarks or programs are named \"" + program.name + "\": give each its own NAME",
                       &names, &programs);
    }
    return programs;
}

std::vector<SpriteImage> resolve_images(const std::vector<std::string> &given, const std::string &default_path,
                                        const std::string &looked_for)
{
    std::vector<SpriteImage> images;
    std::set<std::string> names;
    // Both arms yield a temporary vector that lives as long as the loop, so the default passes
    // through the same naming and checks as a given image.
    for (const std::string &text : given.empty() ? std::vector<std::string>{default_path} : given) {
        SpriteImage image = named(text, "sprite image");
        std::string problem = file_problem(image.path);
        if (!problem.empty())
            throw Error("sprite image \"" + image.path + "\" " + problem + (given.empty() ? looked_for : ""));
        add_identified(image, "two sprite images are named \"" + image.name + "\": give one a name with NAME=PATH",
                       &names, &images);
    }
    return images;
}

} // namespace sweep
