// The one Xvfb that a sweep's xvfb driver runs on, sized for the sweep's
// largest screen.
#ifndef SPRITEBENCH_SWEEP_XVFB_SCREEN_H
#define SPRITEBENCH_SWEEP_XVFB_SCREEN_H

#include <string>
#include <vector>

#include "sweep/process/xvfb.h"
#include "sweep/run/setup.h"

namespace sweep {

// Xvfb, when a driver needs it, on a screen that holds the largest of the
// sizes (as --sizes gives them); the drivers get its display. No server
// when none needs it.
XvfbServer start_xvfb_for(const std::vector<std::string> &sizes, std::vector<DriverSetting> *drivers);

} // namespace sweep

#endif
