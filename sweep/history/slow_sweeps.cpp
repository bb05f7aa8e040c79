// A raw wall-clock entry as a mixture of a normal spread and slow sweeps.
#include "sweep/history/slow_sweeps.h"

#include <algorithm>
#include <cmath>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

constexpr double pi = 3.14159265358979323846;

double normal_density(double z)
{
    return std::exp(-0.5 * z * z) / std::sqrt(2.0 * pi);
}

double student_density(double z, double degrees)
{
    if (!(degrees < 1e6))
        return normal_density(z);
    double c = std::lgamma((degrees + 1.0) / 2.0) - std::lgamma(degrees / 2.0) - 0.5 * std::log(degrees * pi);
    return std::exp(c - (degrees + 1.0) / 2.0 * std::log1p(z * z / degrees));
}

// The MAD of values about centre, as a normal spread, and no less than least.
double normal_spread(const std::vector<double> &values, double centre, double least)
{
    std::vector<double> absolute;
    for (double v : values)
        absolute.push_back(std::fabs(v - centre));
    return std::max(least, 1.4826 * median(absolute));
}

} // namespace

SlowSweeps default_slow_sweeps()
{
    SlowSweeps slow;
    slow.depth = std::log(1.0 - default_slow_sweep_percent / 100.0);
    return slow;
}

SlowSweeps fit_slow_sweeps(const std::vector<Series> &series, std::size_t ignored_from, double least_spread)
{
    // Each entry about the median of up to four neighbours either side
    // (itself left out, so that a slow sweep does not pull its own median),
    // which follows a series across its steps.
    std::vector<double> residuals, spreads;
    for (const Series &one : series) {
        if (!is_raw_wall_clock(one))
            continue;
        std::vector<double> logs;
        for (const SeriesPoint &point : one.points) {
            if (point.entry >= ignored_from)
                break;
            if (point.value > 0.0 && std::isfinite(point.value))
                logs.push_back(std::log(point.value));
        }
        if (logs.size() < 5)
            continue;
        std::vector<double> own;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            std::size_t begin = i >= 4 ? i - 4 : 0, end = std::min(logs.size(), i + 5);
            std::vector<double> around;
            for (std::size_t j = begin; j < end; ++j) {
                if (j != i)
                    around.push_back(logs[j]);
            }
            own.push_back(logs[i] - median(around));
        }
        double spread = normal_spread(own, 0.0, least_spread);
        for (double r : own) {
            residuals.push_back(r);
            spreads.push_back(spread);
        }
    }
    SlowSweeps prior = default_slow_sweeps(), slow = prior;
    slow.entries = residuals.size();
    double n0 = slow_sweep_prior_entries;
    for (int iteration = 0; iteration < 100 && !residuals.empty(); ++iteration) {
        double slow_weight = 0.0, slow_sum = 0.0;
        for (std::size_t i = 0; i < residuals.size(); ++i) {
            double z = residuals[i] / spreads[i];
            double normal = (1.0 - slow.rate) * normal_density(z);
            double slowed = slow.rate * normal_density(z - slow.depth / spreads[i]);
            double w = normal + slowed > 0.0 ? slowed / (normal + slowed) : 0.0;
            slow_weight += w;
            slow_sum += w * residuals[i];
        }
        slow.rate = (slow_weight + n0 * prior.rate) / (static_cast<double>(residuals.size()) + n0);
        // Never shallower than the spread's floor: a "slow sweep" within the
        // spread is no component of its own.
        slow.depth = std::min((slow_sum + n0 * prior.rate * prior.depth) / (slow_weight + n0 * prior.rate),
                              -2.0 * least_spread);
    }
    return slow;
}

EntryModel fit_entries(const std::vector<double> &logs, const SlowSweeps &slow, double least_spread)
{
    EntryModel model;
    model.slow = slow;
    std::vector<double> values;
    for (double v : logs) {
        if (std::isfinite(v))
            values.push_back(v);
    }
    if (values.empty())
        return model;
    double n = static_cast<double>(values.size());
    model.level = median(values);
    model.spread = normal_spread(values, model.level, least_spread);
    for (int iteration = 0; iteration < 50; ++iteration) {
        double shifted = 0.0, squares = 0.0;
        std::vector<double> weights;
        for (double v : values) {
            double normal = (1.0 - slow.rate) * normal_density((v - model.level) / model.spread);
            double slowed = slow.rate * normal_density((v - model.level - slow.depth) / model.spread);
            double w = normal + slowed > 0.0 ? slowed / (normal + slowed) : 0.0;
            weights.push_back(w);
            // A slow sweep, lifted by the depth, is an entry of the level too.
            shifted += v - w * slow.depth;
        }
        model.level = shifted / n;
        for (std::size_t i = 0; i < values.size(); ++i) {
            double a = values[i] - model.level, b = a - slow.depth;
            squares += (1.0 - weights[i]) * a * a + weights[i] * b * b;
        }
        // With the level fitted from the same entries, n - 1 of them tell the spread.
        model.spread = std::max(least_spread, std::sqrt(squares / std::max(n - 1.0, 1.0)));
    }
    model.degrees = std::max(n - 1.0, 1.0);
    model.scale = model.spread * std::sqrt(1.0 + 1.0 / n);
    return model;
}

double entry_density(const EntryModel &model, double log_value, double step)
{
    double z = (log_value - model.level - step) / model.scale;
    double depth = model.slow.depth / model.scale;
    return ((1.0 - model.slow.rate) * student_density(z, model.degrees) +
            model.slow.rate * student_density(z - depth, model.degrees)) /
           model.scale;
}

double step_log_ratio(const EntryModel &model, double log_value, double step)
{
    double after = entry_density(model, log_value, step), before = entry_density(model, log_value, 0.0);
    if (before <= 0.0)
        return after > 0.0 ? HUGE_VAL : 0.0;
    return after > 0.0 ? std::log(after / before) : -HUGE_VAL;
}

double step_threshold(const EntryModel &model, double step, int entries, double false_alarm)
{
    // The log ratio of one entry of an unchanged build, as weighted points
    // of a grid over its log value (the rest of the mass, far in the tails,
    // where the ratio tends to 0, as one point at 0).
    double width = 0.02 * model.scale;
    double from = model.level + model.slow.depth - 60.0 * model.scale, to = model.level + 60.0 * model.scale;
    std::vector<std::pair<double, double>> points; // (ratio, weight)
    double total = 0.0;
    for (double x = from; x <= to; x += width) {
        double w = entry_density(model, x, 0.0) * width;
        points.emplace_back(step_log_ratio(model, x, step), w);
        total += w;
    }
    points.emplace_back(0.0, std::max(0.0, 1.0 - total));
    std::sort(points.begin(), points.end());
    std::vector<double> ratios, beyond(points.size() + 1, 0.0);
    for (const auto &p : points)
        ratios.push_back(p.first);
    for (std::size_t i = points.size(); i-- > 0;)
        beyond[i] = beyond[i + 1] + points[i].second;
    // The mass of one entry's ratio above t.
    auto above = [&](double t) {
        return beyond[static_cast<std::size_t>(std::upper_bound(ratios.begin(), ratios.end(), t) - ratios.begin())];
    };
    auto tail = [&](double k) {
        if (entries <= 1)
            return above(k);
        double sum = 0.0;
        for (const auto &p : points)
            sum += p.second * above(k - p.first);
        return sum;
    };
    double low = -50.0, high = 200.0;
    for (int iteration = 0; iteration < 60; ++iteration) {
        double middle = (low + high) / 2.0;
        (tail(middle) > false_alarm ? low : high) = middle;
    }
    return high;
}

} // namespace sweep
