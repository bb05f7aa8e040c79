// Naming, checking and hashing the benchmarks of a sweep.
#include "sweep/run/benchmarks.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/run/digest.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// Gives an empty string when the file can be used, otherwise the end of a sentence that the caller
// puts after the quoted path. Permission to execute is asked about only once file_problem has
// nothing to report.
std::string problem_with(const std::string &path)
{
    std::string problem = file_problem(path);
    if (problem.empty() && access(path.c_str(), X_OK) != 0)
        problem = "cannot be run";
    return problem;
}

Benchmark named(const std::string &text, const char *what)
{
    Benchmark benchmark;
    size_t equals = text.find('=');
    // An equals sign separates a name only when no slash comes before it: "old=build/bench" is
    // named old, while "./v=1/bench" is all path and is named bench. Later equals signs stay in
    // the path.
    if (equals != std::string::npos && text.substr(0, equals).find('/') == std::string::npos) {
        benchmark.name = text.substr(0, equals);
        benchmark.path = text.substr(equals + 1);
        if (benchmark.name.empty())
            throw Error(std::string(what) + " \"" + text + "\" has an empty name: give NAME=PATH or PATH");
    } else {
        benchmark.path = text;
        benchmark.name = fs::path(text).filename().string();
    }
    // Checked after both branches, so a file name taken as the name is held to it too; the path
    // itself may hold spaces.
    if (benchmark.name.find_first_of(" \t\n") != std::string::npos)
        throw Error(std::string(what) + " name \"" + benchmark.name +
                    "\" holds a space: give another with NAME=PATH");
    return benchmark;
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
        // Names taken from file names can clash as well: a/bench and b/bench are both bench until
        // one is given its own.
        if (!names.insert(benchmark.name).second)
            throw Error("two benchmarks are named \"" + benchmark.name + "\": give one a name with NAME=PATH");
        // Made absolute only after the checks, so messages quote the path as it was given, and a
        // later change of working directory does not affect it.
        benchmark.path = fs::absolute(benchmark.path).string();
        benchmark.sha256 = sha256_of_file(benchmark.path);
        benchmarks.push_back(benchmark);
    }
    return benchmarks;
}

std::vector<SpriteImage> resolve_images(const std::vector<std::string> &given, const std::string &default_path,
                                        const std::string &looked_for)
{
    std::vector<SpriteImage> images;
    std::set<std::string> names;
    // The default path goes through the same naming and checks as a given one.
    for (const std::string &text : given.empty() ? std::vector<std::string>{default_path} : given) {
        SpriteImage image = named(text, "sprite image");
        // An image only has to pass file_problem; unlike a benchmark it need not be executable.
        // The looked_for text is added only when the default was used, as a path the user gave was
        // not searched for.
        std::string problem = file_problem(image.path);
        if (!problem.empty())
            throw Error("sprite image \"" + image.path + "\" " + problem + (given.empty() ? looked_for : ""));
        if (!names.insert(image.name).second)
            throw Error("two sprite images are named \"" + image.name + "\": give one a name with NAME=PATH");
        image.path = fs::absolute(image.path).string();
        image.sha256 = sha256_of_file(image.path);
        images.push_back(image);
    }
    return images;
}

} // namespace sweep
