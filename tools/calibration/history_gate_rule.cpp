// The raw wall-clock gate's rule on series drawn from the README's noise
// model (each sweep off by a lognormal 3 %, one in 20 a further 12 % slow,
// the median of 9 runs of a lognormal 3 %), through check_newest itself,
// without the store: many more series than history_gate.py can add, for
// calibrating; history_gate.py, through the real commands, gives the figures.
// Usage: history_gate_rule SERIES ENTRIES [STEP_PERCENT AT [SEED]]
//        history_gate_rule - < VALUES   (a series a line: its entries' values)
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "sweep/history/gate.h"

int main(int argc, char **argv)
{
    bool given = argc > 1 && std::string(argv[1]) == "-";
    std::vector<std::vector<double>> read;
    for (std::string line; given && std::getline(std::cin, line);) {
        std::istringstream fields(line);
        read.emplace_back();
        for (double v; fields >> v;)
            read.back().push_back(v);
    }
    int series_count = given ? static_cast<int>(read.size()) : argc > 1 ? std::atoi(argv[1]) : 200;
    int entries = given ? static_cast<int>(read[0].size()) : argc > 2 ? std::atoi(argv[2]) : 30;
    double step = argc > 3 ? std::atof(argv[3]) : 0.0;
    int at = argc > 4 ? std::atoi(argv[4]) : 20;
    unsigned seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 28u;
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0.0, 0.03);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    sweep::GateSettings settings;
    settings.fail_if_slower_percent = 1.0;
    long judged = 0, failed = 0, judged_before = 0, failed_before = 0;
    int within2 = 0;
    for (int s = 0; s < series_count; ++s) {
        sweep::Series series;
        series.cell = "cell";
        series.measure = "fps";
        std::vector<int> status;
        for (int e = 1; e <= entries; ++e) {
            double shift = normal(random) + (uniform(random) < 0.05 ? std::log(0.88) : 0.0);
            std::vector<double> runs;
            for (int r = 0; r < 9; ++r)
                runs.push_back(normal(random));
            std::nth_element(runs.begin(), runs.begin() + 4, runs.end());
            double value = 1000.0 * std::exp(shift + runs[4]) * (step > 0.0 && e >= at ? 1.0 - step / 100.0 : 1.0);
            if (given)
                value = read[static_cast<size_t>(s)][static_cast<size_t>(e - 1)];
            series.points.push_back({static_cast<size_t>(e - 1), value, value * 0.98, value * 1.02, 9});
            sweep::GateResult result = sweep::check_newest({series}, static_cast<size_t>(e),
                                                           sweep::DetectionSettings(), settings);
            status.push_back(result.status);
            if (result.status == sweep::gate_too_little)
                continue;
            bool slower = result.status == sweep::gate_slower;
            ++judged;
            failed += slower;
            if (step > 0.0 && e < at) {
                ++judged_before;
                failed_before += slower;
            }
        }
        if (step > 0.0 && entries > at)
            within2 += status[static_cast<size_t>(at - 1)] == sweep::gate_slower ||
                       status[static_cast<size_t>(at)] == sweep::gate_slower;
    }
    if (step > 0.0)
        std::printf(
            "before the step: %ld of %ld failed (%.2f %%); %g %% step within 2 entries: %d of %d (%.1f %%)\n",
            failed_before, judged_before,
            100.0 * static_cast<double>(failed_before) / static_cast<double>(judged_before), step, within2,
            series_count, 100.0 * within2 / series_count);
    else
        std::printf("same build: %ld of %ld judged failed (%.2f %%)\n", failed, judged,
                    100.0 * static_cast<double>(failed) / static_cast<double>(judged));
    return 0;
}
