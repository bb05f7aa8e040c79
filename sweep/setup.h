// What a sweep and a validation share before and around their runs: the
// checked benchmark, image, runtimes, drivers and probe; the request for one
// run of a cell; interrupts; Xvfb; the output directory's default name.
#ifndef SPRITEBENCH_SWEEP_SETUP_H
#define SPRITEBENCH_SWEEP_SETUP_H

#include <functional>
#include <string>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/runner.h"
#include "sweep/run/runtimes.h"
#include "sweep/run/xvfb.h"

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

// What the frame probe is to do in one run.
struct ProbeRequest {
    std::string frame_log;      // "" for no frame times
    std::string capture_frames; // "1,2,100", or "" for no captures
    std::string capture_dir;
};

RunRequest request_for(const SweepOptions &options, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &probe);

// SIGINT, SIGTERM and SIGHUP end the current run and then the sweep.
void catch_interrupts();
bool interrupt_requested();

// Xvfb, when a driver needs it, on a screen that holds the largest size;
// the drivers get its display.
XvfbServer start_xvfb_for(const SweepOptions &options, std::vector<DriverSetting> *drivers);

// "sweep-DATE-TIME" for kind "sweep", in local time.
std::string default_output_dir(const char *kind);

/*
 * Creates the output directory, or takes an existing empty one. One that
 * holds anything is refused unless forced, and then only the entries is_own
 * names are removed from it: old results must not sit beside new ones, and
 * nothing else is ours to delete. kind ("sweep", "validation") names the
 * earlier run in the refusal.
 */
void prepare_output_dir(const std::string &dir, bool force, const char *kind,
                        const std::function<bool(const std::string &)> &is_own);

} // namespace sweep

#endif
