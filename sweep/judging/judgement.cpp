// The names of the cells' states, and whether a comparison compared anything.
#include "sweep/judging/judgement.h"

namespace sweep {

// Answers questions about a finished comparison without changing it. A measure name that the table
// lacks falls back to the frame rate's row, so compared_row has a row to return for whatever name
// it is given.
const Measure &compared_row(const Comparison &comparison)
{
    const Measure *row = find_measure(comparison.measure);
    return row ? *row : frame_rate_measure();
}

const char *state_name(CellState state)
{
    switch (state) {
    case CellState::compared:
        return "compared";
    case CellState::failed:
        return "failed";
    case CellState::incomplete:
        return "incomplete";
    case CellState::missing:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        break;
    }
    return "missing";
}

bool anything_compared(const Comparison &comparison)
{
    for (const ComparedCell &cell : comparison.cells) {
        // An incomplete cell with a ratio still counts; a failed one does not.
        if (cell.has_ratio && cell.state != CellState::failed)
            return true;
    }
    return false;
}

} // namespace sweep
