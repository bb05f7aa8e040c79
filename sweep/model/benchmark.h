// A benchmark executable or sprite image of a sweep: its name, where it is
// and the SHA-256 of its contents.
#ifndef SPRITEBENCH_SWEEP_BENCHMARK_H
#define SPRITEBENCH_SWEEP_BENCHMARK_H

#include <string>
#include <vector>

namespace sweep {

struct Benchmark {
    std::string name;
    std::string path; // absolute
    std::string sha256;
    // A program (--program) prints no report and takes none of the axes
    // given as arguments: its own arguments, and the directory it runs in
    // ("" for the run directory).
    bool program = false;
    std::vector<std::string> arguments = {};
    std::string directory = {};
};

// A sprite image, named and hashed the same way.
using SpriteImage = Benchmark;

} // namespace sweep

#endif
