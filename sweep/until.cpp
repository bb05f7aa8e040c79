// Deciding whether a sweep of --until has measured enough.
#include "sweep/until.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/judging/judging.h"
#include "sweep/model/axes.h"

namespace sweep {

// Runs rounds of a sweep until its comparisons are settled or the time is used up. measure_until
// owns the loop: at a look it has look_at write the summary at that look's confidence, hands the
// result to until_status, and stops or runs another round on the answer. until_status judges the
// cells axis by axis and filters them with settled; the cells left open supply the text of the
// closing line. The look count, the schedule and the latest summary are locals of measure_until,
// so nothing carries over between calls.
double look_confidence(int look)
{
    // Clamping to 1 keeps a look of -3 or -4 from dividing by zero.
    double j = std::max(1, look);
    // Look 1 gives 1 - 0.2 / 20 = 0.99, look 2 gives 1 - 0.2 / 30 = 0.9933. Each share equals 0.2
    // / (j + 3) - 0.2 / (j + 4), so the sum telescopes to 0.2 / 4 = 0.05.
    return 1.0 - 0.2 / ((j + 3.0) * (j + 4.0));
}

int next_look_round(int rounds)
{
    // 5 rounds lead to 8, then 12, then 18. The rounds + 1 matters at 0, where half as many again
    // is still 0.
    return std::max(rounds + 1, static_cast<int>(std::ceil(1.5 * rounds)));
}

double interval_width_percent(const ComparedCell &cell)
{
    // 1.96 to 2.04 around 2.0 is 4 %. Without a positive estimate the width is HUGE_VAL, which no
    // finite limit accepts.
    return cell.estimate > 0.0 ? 100.0 * (cell.interval.high - cell.interval.low) / cell.estimate : HUGE_VAL;
}

bool settled(const ComparedCell &cell, double percent)
{
    if (cell.state != CellState::compared || !cell.has_ratio)
        return false;
    // A verdict settles the cell however wide its interval; an inconclusive one needs a width
    // strictly below percent.
    return cell.verdict != Verdict::inconclusive ||
           (cell.interval.reaches_confidence && interval_width_percent(cell) < percent);
}

UntilStatus until_status(const LabelledSummary &file, double percent)
{
    UntilStatus status;
    for (const Axis &row : axes()) {
        if (!row.paired)
            continue;
        std::vector<std::string> values;
        for (const CellOutcome &cell : file.summary.cells)
            if (std::find(values.begin(), values.end(), row.text(cell.cell)) == values.end())
                values.push_back(row.text(cell.cell));
        if (values.size() < 2)
            continue;
        Comparison settings = judging_within(file.summary, row);
        for (const ComparedCell &cell : judge_by_axis(file.label, file.summary.cells, row, "", settings)) {
            status.compared += cell.has_ratio ? 1 : 0;
            if (settled(cell, percent))
                continue;
            // The reasons go from most to least basic: a width is given only when there is a ratio
            // and its interval reaches the confidence.
            std::string why = !cell.has_ratio ? (cell.reason.empty() ? std::string("no interval") : cell.reason)
                              : !cell.interval.reaches_confidence
                                  ? std::string("too few pairs for its interval")
                                  : fmt::format("{:.1f} % wide", interval_width_percent(cell));
            status.open.push_back(fmt::format("{} {}: {}: {}", row.name, cell.candidate, cell.configuration, why));
        }
    }
    return status;
}

UntilEnd measure_until(double percent, double max_seconds, double seconds_so_far, int rounds_so_far,
                       const std::function<LabelledSummary(const UntilFacts &)> &look_at,
                       const std::function<bool()> &run_round)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    // Until a round is timed here, the average of the planned rounds stands in for the longest.
    double longest_round = rounds_so_far > 0 ? seconds_so_far / rounds_so_far : 0.0;
    int added = 0;
    // Makes the first pass look at once, before any round is added.
    int next_look = rounds_so_far;
    UntilFacts facts{percent, 0, 0, 0.95};
    LabelledSummary latest; // the summary as the last look wrote it
    auto look = [&](int rounds) {
        // Counted before look_confidence is called, since looks are numbered from 1.
        ++facts.looks;
        facts.rounds = rounds;
        facts.confidence = look_confidence(facts.looks);
        latest = look_at(facts);
        next_look = next_look_round(rounds);
    };
    auto method = [&] {
        return fmt::format(
            "look {} at round {}, intervals at {:.2f} % (5 % of false verdicts spent over the looks)", facts.looks,
            facts.rounds, 100.0 * facts.confidence);
    };
    for (;;) {
        int rounds = rounds_so_far + added;
        double elapsed = seconds_so_far + std::chrono::duration<double>(Clock::now() - start).count();
        // With 100 s elapsed, a longest round of 20 s and a limit of 110 s, no further round
        // starts. This forces a look off the schedule, and both outcomes of that look return.
        bool out_of_time = elapsed + longest_round > max_seconds;
        if (rounds >= next_look || out_of_time) {
            look(rounds);
            UntilStatus status = until_status(latest, percent);
            if (status.done())
                return {true,
                        fmt::format("--until {}: every compared cell is decided or narrower than {} % after {} "
                                    "rounds ({})",
                                    percent, percent, rounds, method())};
            if (out_of_time) {
                // At most three open cells are named; the minimum keeps the end iterator inside a
                // shorter list.
                std::string open = fmt::format(
                    "{}", fmt::join(status.open.begin(),
                                    status.open.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(
                                                                                          status.open.size())),
                                    "; "));
                return {false, fmt::format("--until {}: ran out of time (--max-time {}) after {} rounds, with "
                                           "{} cell(s) still open: {}{} ({})",
                                           percent, max_seconds, rounds, status.open.size(), open,
                                           status.open.size() > 3 ? "; ..." : "", method())};
            }
        }
        Clock::time_point round_start = Clock::now();
        if (!run_round()) {
            // This look is not judged, so an interrupted sweep ends as not done whatever its cells
            // show.
            look(rounds_so_far + added + 1);
            return {false, fmt::format("--until {}: interrupted after {} rounds ({})", percent,
                                       rounds_so_far + added, method())};
        }
        ++added;
        longest_round = std::max(longest_round, std::chrono::duration<double>(Clock::now() - round_start).count());
    }
}

} // namespace sweep
