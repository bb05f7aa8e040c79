// The benchmark executables a sweep runs and the sprite images it gives
// them: named, checked and identified by the SHA-256 of their contents.
#ifndef SPRITEBENCH_SWEEP_BENCHMARKS_H
#define SPRITEBENCH_SWEEP_BENCHMARKS_H

#include <string>
#include <vector>

#include "sweep/model/benchmark.h"

namespace sweep {

/*
 * "NAME=PATH", or a bare PATH named after its file. Each is checked (a
 * regular file that can be run), made absolute and hashed; two of one name
 * are refused. Throws Error naming the benchmark and what is wrong.
 */
std::vector<Benchmark> resolve_benchmarks(const std::vector<std::string> &given);

/*
 * "NAME=COMMAND": the command's words split at spaces, a first "@DIR"
 * the working directory, then the executable (looked up in PATH when it
 * holds no slash) and its arguments. Checked and hashed as a benchmark;
 * a name taken by one of taken, or by another program, is refused.
 */
std::vector<Benchmark> resolve_programs(const std::vector<std::string> &given,
                                        const std::vector<Benchmark> &taken);

/*
 * The same for sprite images: regular files that can be read. default_path
 * is the image when none is given; a problem with it adds where it was
 * looked for.
 */
std::vector<SpriteImage> resolve_images(const std::vector<std::string> &given, const std::string &default_path,
                                        const std::string &looked_for);

} // namespace sweep

#endif
