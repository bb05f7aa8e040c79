// What a sweep and a validation check before their first run: the
// benchmarks, images, runtimes, drivers, cores and probe they name.
#ifndef SPRITEBENCH_SWEEP_SETUP_H
#define SPRITEBENCH_SWEEP_SETUP_H

#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/files.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/runtimes.h"

namespace sweep {

struct DriverSetting {
    std::string name;
    std::string sdl_driver;
    std::string display;
};

// Everything a sweep's runs need, checked before the first one.
struct SweepSetup {
    std::vector<Benchmark> benchmarks;
    std::vector<SpriteImage> images; // at least one
    std::vector<Runtime> runtimes;
    std::vector<DriverSetting> drivers;
    std::string output_dir;
    std::string probe; // "" when no run needs it
};

// Checks the options' files, runtimes, drivers and cores before any run;
// throws Error naming what is wrong.
SweepSetup check_setup(const SweepOptions &options);

// The names of the benchmarks, images, runtimes and drivers it resolved.
ResolvedNames resolved_names(const SweepSetup &setup);

// The files the runs read: benchmarks, images, runtime libraries, the probe.
std::vector<NamedPath> files_read(const SweepSetup &setup);

} // namespace sweep

#endif
