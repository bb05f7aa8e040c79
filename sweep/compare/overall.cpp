// The overall line of each candidate, over rounds or over its cells.
#include "sweep/compare/overall.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "sweep/judging/shift_statistics.h"

namespace sweep {

namespace {

// The line over rounds: per round the mean over the cells, of the log
// ratios where paired, of each side's log rates otherwise.
void overall_by_rounds(const std::vector<const ComparedCell *> &cells, bool paired, double drift_percent,
                       double confidence, OverallLine *line)
{
    // Turns a function giving one cell's values by round into one mean per round, in ascending
    // order of rounds. The values are logs, so these means are geometric means once exponentiated.
    auto means = [&](auto value_in) {
        std::vector<double> out;
        std::map<int, std::pair<double, int>> sums;
        for (const ComparedCell *cell : cells)
            for (auto [round, value] : value_in(*cell)) {
                sums[round].first += value;
                ++sums[round].second;
            }
        // A round counts only when every cell has a value in it. With three cells, a round that
        // two of them ran is dropped, because its mean over a different mix of cells would shift
        // for that reason alone.
        for (auto [round, sum] : sums)
            if (sum.second == static_cast<int>(cells.size()))
                out.push_back(sum.first / sum.second);
        return out;
    };
    Shift shift;
    // Pairing subtracts within a cell and round, so whatever slowed both sides of that round
    // cancels: 110 fps against 100 gives log 1.1, about 0.095. A round missing on either side
    // yields no value for that cell, and the round then drops out for all.
    if (paired) {
        std::vector<double> ratios = means([](const ComparedCell &cell) {
            std::map<int, double> out;
            for (auto [round, value] : cell.candidate_logs) {
                auto found = cell.baseline_logs.find(round);
                if (found != cell.baseline_logs.end())
                    out[round] = value - found->second;
            }
            return out;
        });
        // Recorded before the early return, so a line with no shared round reports 0 rounds and
        // keeps the estimate and interval it came with.
        line->rounds = static_cast<int>(ratios.size());
        if (ratios.empty())
            return;
        shift = paired_shift(ratios, confidence);
    } else {
        std::vector<double> base = means([](const ComparedCell &cell) { return cell.baseline_logs; });
        std::vector<double> cand = means([](const ComparedCell &cell) { return cell.candidate_logs; });
        // The two sides may keep different numbers of rounds; the smaller is reported.
        line->rounds = static_cast<int>(std::min(base.size(), cand.size()));
        if (base.empty() || cand.empty())
            return;
        shift = separate_shift(base, cand, confidence);
    }
    // The shift is a difference of logs, so exponentiating its estimate and both ends gives
    // ratios, where 1 means no change.
    line->estimate = std::exp(shift.estimate);
    line->interval = widened_by_drift({std::exp(shift.low), std::exp(shift.high), shift.reaches_confidence},
                                      drift_percent);
    line->drift_percent = drift_percent;
}

} // namespace

// Groups the cells by baseline and candidate in order of first appearance, gathers what each
// group's usable cells contribute, then computes each line by rounds or by cells. A line without
// usable cells keeps its initial inconclusive verdict.
std::vector<OverallLine> overall_lines(const std::vector<ComparedCell> &cells, double noise_percent, bool paired,
                                       double drift_percent, double confidence)
{
    std::vector<OverallLine> lines;
    // These vectors and timed run parallel to lines: index i means the same line in each, so they
    // must grow together.
    std::vector<double> sums, below, above;
    std::vector<std::vector<const ComparedCell *>> timed;
    for (const ComparedCell &cell : cells) {
        auto found = std::find_if(lines.begin(), lines.end(), [&](const OverallLine &line) {
            return line.candidate == cell.candidate && line.baseline == cell.baseline;
        });
        if (found == lines.end()) {
            lines.push_back({cell.baseline, cell.candidate, 0, 0, 1.0, {}, Verdict::inconclusive});
            timed.emplace_back();
            sums.push_back(0.0);
            below.push_back(0.0);
            above.push_back(0.0);
            // push_back may reallocate lines and invalidate iterators, so found is taken anew.
            found = lines.end() - 1;
        }
        size_t i = static_cast<size_t>(found - lines.begin());
        if (cell.state != CellState::compared)
            continue;
        // Counts every compared cell, while cells below counts those that enter the mean; the gap
        // between them shows how many were left out.
        ++found->of;
        // Everything past this point takes logs, which need positive, finite values. Written as
        // !(x > 0.0), the tests also turn away NaN, which x <= 0.0 would let through.
        if (!cell.has_ratio || !cell.interval.reaches_confidence || !(cell.estimate > 0.0) ||
            !(cell.interval.low > 0.0) || !std::isfinite(cell.interval.high) ||
            cell.baseline_stalls + cell.candidate_stalls > 0)
            continue;
        ++found->cells;
        if (!cell.baseline_logs.empty() && !cell.candidate_logs.empty())
            timed[i].push_back(&cell);
        double point = std::log(cell.estimate);
        sums[i] += point;
        below[i] += std::pow(point - std::log(cell.interval.low), 2.0);
        above[i] += std::pow(std::log(cell.interval.high) - point, 2.0);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        OverallLine &line = lines[i];
        if (line.cells == 0)
            continue;
        // Rounds are used only if every usable cell has logs on both sides; a single one without
        // them sends the whole line to the calculation by cells.
        if (timed[i].size() == static_cast<size_t>(line.cells)) {
            overall_by_rounds(timed[i], paired, drift_percent, confidence, &line);
        } else {
            double n = line.cells;
            double mean = sums[i] / n;
            // Two cells at ratio 1.0 with low ends of 0.9 each lie 0.105 below on the log scale;
            // the root of the summed squares is 0.149, over 2 is 0.075, and the line's low end is
            // about 0.93. A single cell gets its own interval back.
            line.estimate = std::exp(mean);
            line.interval = {std::exp(mean - std::sqrt(below[i]) / n), std::exp(mean + std::sqrt(above[i]) / n),
                             true};
        }
        line.verdict = verdict_for(line.interval, noise_percent);
    }
    return lines;
}

} // namespace sweep
