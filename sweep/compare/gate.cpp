// The gate's failures: broken candidates, cells wholly slower than the
// threshold, and with --fail-if-inconclusive the undecided ones.
#include "sweep/compare/gate.h"

#include <fmt/format.h>

namespace sweep {

// Turns a finished comparison into the lines that fail the gate, in the order of its cells. Each
// cell runs through one if/else chain, so it gives at most one line, worded by the first branch
// that matches. The state is settled first, because the ratio, interval and verdict are consulted
// only for compared cells. An empty result means that nothing failed.
std::vector<std::string> gate_failures(const Comparison &comparison, double percent, bool fail_if_inconclusive)
{
    std::vector<std::string> failures;
    for (const ComparedCell &cell : comparison.cells) {
        // A cell that was not compared fails only when its side is the candidate; with another
        // side it matches no later branch, as each of those asks for the compared state. Slower by
        // stalls comes before the percentage test because it looks at neither percent nor
        // reaches_confidence. Inconclusive comes last, so a cell already reported as slower is not
        // listed twice when fail_if_inconclusive is set.
        if (cell.state != CellState::compared && cell.side == "candidate")
            failures.push_back(fmt::format("{}: {} is {}: {}", cell.candidate, cell.configuration,
                                           state_name(cell.state), cell.reason));
        else if (cell.state == CellState::compared && cell.has_ratio && cell.slower_by_stalls)
            failures.push_back(fmt::format("{}: {} is slower by more than any percentage: {}", cell.candidate,
                                           cell.configuration, cell.reason));
        else if (cell.state == CellState::compared && cell.has_ratio && cell.interval.reaches_confidence &&
                 wholly_slower(cell.interval, percent))
            failures.push_back(
                comparison.counted
                    ? fmt::format("{}: {} is slower by more than {}%: ratio {:.5f}, interval of the "
                                  "runs {:.5f} to {:.5f}",
                                  cell.candidate, cell.configuration, percent, cell.ratio, cell.interval.low,
                                  cell.interval.high)
                    : fmt::format("{}: {} is slower by more than {}%: estimate {:.3f}, 95 % interval "
                                  "{:.3f} to {:.3f} (ratio of medians {:.3f})",
                                  cell.candidate, cell.configuration, percent, cell.estimate, cell.interval.low,
                                  cell.interval.high, cell.ratio));
        else if (fail_if_inconclusive && cell.state == CellState::compared &&
                 (!cell.has_ratio || cell.verdict == Verdict::inconclusive))
            failures.push_back(
                cell.has_ratio
                    ? fmt::format("{}: {} is inconclusive: estimate {:.3f}, 95 % interval {:.3f} to {:.3f}{}",
                                  cell.candidate, cell.configuration, cell.estimate, cell.interval.low,
                                  cell.interval.high,
                                  cell.interval.reaches_confidence ? "" : " (too few runs for that confidence)")
                    : fmt::format("{}: {} could not be compared: {}", cell.candidate, cell.configuration,
                                  cell.reason));
    }
    return failures;
}

} // namespace sweep
