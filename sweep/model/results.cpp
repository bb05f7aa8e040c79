// The names of a cell's status and of the trace a cell shows, and whether
// every cell is ok.
#include "sweep/model/results.h"

#include <string>

namespace sweep {

std::string trace_choice_text(const TraceChoice &choice)
{
    switch (choice.kind) {
    case TraceKind::slowest:
        return "slowest";
    case TraceKind::median:
        return "median";
    case TraceKind::run:
        break;
    }
    return "run " + std::to_string(choice.run);
}

const char *status_name(CellStatus status)
{
    switch (status) {
    case CellStatus::ok:
        return "ok";
    case CellStatus::failed:
        return "failed";
    case CellStatus::incomplete:
        return "incomplete";
    }
    return "failed";
}

bool every_cell_ok(const SweepSummary &summary)
{
    for (const CellOutcome &cell : summary.cells)
        if (cell.status != CellStatus::ok)
            return false;
    return true;
}

} // namespace sweep
