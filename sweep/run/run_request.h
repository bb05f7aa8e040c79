// The request for one run of a cell: which benchmark and image, its
// arguments, and its environment (video driver, runtime, frame probe).
#ifndef SPRITEBENCH_SWEEP_RUN_REQUEST_H
#define SPRITEBENCH_SWEEP_RUN_REQUEST_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/cli/options.h"
#include "sweep/plan/matrix.h"
#include "sweep/run/runner.h"
#include "sweep/run/setup.h"

namespace sweep {

// What the frame probe is to do in one run.
struct ProbeRequest {
    std::string frame_log;      // "" for no frame times
    std::string capture_frames; // "1,2,100", or "" for no captures
    std::string capture_dir;
    // The quit after the last frame, not the last but one (a program).
    bool quit_late = false;
};

// What of the sweep's options every run takes (SweepOptions documents each).
struct RunSettings {
    double run_seconds = 0.0;
    double timeout_seconds = 0.0;
    double startup_seconds = 0.0;
    std::uint64_t frames = 0;
    std::optional<std::uint32_t> placement_seed;
    std::string probe_input;
    std::vector<std::pair<std::string, std::string>> environment;
    CountedOptions counted;
    // The probe's virtual clock (counted's fps and start) without counting:
    // a program's frame N is then the same moment in every run.
    bool virtual_clock = false;
};

RunSettings run_settings(const SweepOptions &options);

RunRequest request_for(const RunSettings &settings, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &probe);

} // namespace sweep

#endif
