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

std::string problem_with(const std::string &path)
{
    std::string problem = file_problem(path);
    if (problem.empty() && access(path.c_str(), X_OK) != 0)
        problem = "cannot be run";
    return problem;
}

Benchmark named(const std::string &text)
{
    Benchmark benchmark;
    size_t equals = text.find('=');
    if (equals != std::string::npos && text.substr(0, equals).find('/') == std::string::npos) {
        benchmark.name = text.substr(0, equals);
        benchmark.path = text.substr(equals + 1);
        if (benchmark.name.empty())
            throw Error("benchmark \"" + text + "\" has an empty name: give NAME=PATH or PATH");
    } else {
        benchmark.path = text;
        benchmark.name = fs::path(text).filename().string();
    }
    if (benchmark.name.find_first_of(" \t\n") != std::string::npos)
        throw Error("benchmark name \"" + benchmark.name + "\" holds a space: give another with NAME=PATH");
    return benchmark;
}

} // namespace

std::vector<Benchmark> resolve_benchmarks(const std::vector<std::string> &given)
{
    std::vector<Benchmark> benchmarks;
    std::set<std::string> names;
    for (const std::string &text : given) {
        Benchmark benchmark = named(text);
        std::string problem = problem_with(benchmark.path);
        if (!problem.empty())
            throw Error("benchmark executable \"" + benchmark.path + "\" " + problem);
        if (!names.insert(benchmark.name).second)
            throw Error("two benchmarks are named \"" + benchmark.name + "\": give one a name with NAME=PATH");
        benchmark.path = fs::absolute(benchmark.path).string();
        benchmark.sha256 = sha256_of_file(benchmark.path);
        benchmarks.push_back(benchmark);
    }
    return benchmarks;
}

} // namespace sweep
