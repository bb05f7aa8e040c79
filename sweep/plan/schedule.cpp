// Seeded interleaving of the runs of all cells.
#include "sweep/plan/schedule.h"

#include <numeric>
#include <random>

namespace sweep {

namespace {

// Uniform in [0, bound) without modulo bias.
std::uint64_t below(std::mt19937_64 &generator, std::uint64_t bound)
{
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do {
        value = generator();
    } while (value >= limit);
    return value % bound;
}

void shuffle(std::vector<int> &values, std::mt19937_64 &generator)
{
    for (size_t i = values.size(); i > 1; --i) {
        size_t j = static_cast<size_t>(below(generator, i));
        std::swap(values[i - 1], values[j]);
    }
}

} // namespace

std::vector<ScheduledRun> make_schedule(int cells, int warmups, int runs, bool sequential, std::uint64_t seed)
{
    std::vector<ScheduledRun> schedule;
    if (sequential) {
        for (int cell = 0; cell < cells; ++cell) {
            for (int i = 0; i < warmups; ++i)
                schedule.push_back({cell, true, i});
            for (int i = 0; i < runs; ++i)
                schedule.push_back({cell, false, i});
        }
        return schedule;
    }

    std::mt19937_64 generator(seed);
    std::vector<int> order(static_cast<size_t>(cells));
    for (int round = 0; round < warmups + runs; ++round) {
        std::iota(order.begin(), order.end(), 0);
        shuffle(order, generator);
        bool warmup = round < warmups;
        for (int cell : order)
            schedule.push_back({cell, warmup, warmup ? round : round - warmups});
    }
    return schedule;
}

} // namespace sweep
