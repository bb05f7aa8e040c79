// The history as one self-contained page: the change points newest first,
// then a trend plot per cell and measure.
#ifndef SPRITEBENCH_SWEEP_HISTORY_PAGE_H
#define SPRITEBENCH_SWEEP_HISTORY_PAGE_H

#include <string>

#include "sweep/history/history_output.h"

namespace sweep {

// A series' values over the entries: each point with its interval, the
// segments' levels, and each change point marked with its step and commit.
std::string trend_svg(const HistoryView &view, const AnalysedSeries &series, const std::string &title);

std::string history_page(const HistoryView &view);

} // namespace sweep

#endif
