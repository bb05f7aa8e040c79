// The benchmark executables a sweep runs: named, checked and identified by
// the SHA-256 of their contents.
#ifndef SPRITEBENCH_SWEEP_BENCHMARKS_H
#define SPRITEBENCH_SWEEP_BENCHMARKS_H

#include <string>
#include <vector>

namespace sweep {

struct Benchmark {
    std::string name;
    std::string path; // absolute
    std::string sha256;
};

/*
 * "NAME=PATH", or a bare PATH named after its file. Each is checked (a
 * regular file that can be run), made absolute and hashed; two of one name
 * are refused. Throws Error naming the benchmark and what is wrong.
 */
std::vector<Benchmark> resolve_benchmarks(const std::vector<std::string> &given);

} // namespace sweep

#endif
