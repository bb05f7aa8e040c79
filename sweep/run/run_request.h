// The request for one run of a cell: which benchmark and image, its
// arguments, and its environment (video driver, runtime, frame probe).
#ifndef SPRITEBENCH_SWEEP_RUN_REQUEST_H
#define SPRITEBENCH_SWEEP_RUN_REQUEST_H

#include <string>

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

RunRequest request_for(const SweepOptions &options, const SweepSetup &setup, const Cell &cell,
                       const ProbeRequest &probe);

} // namespace sweep

#endif
