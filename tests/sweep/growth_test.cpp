// The growth of the tool's own work with its input, counted, never timed:
// instructions under callgrind for compare and the change points' shuffles,
// bytes written for a sweep's bookkeeping, each at n and 4n. Work growing
// faster than n log n (by a quarter's margin) fails; quadratic work grows
// about 16 times.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/counted/callgrind_file.h"
#include "sweep/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/history_support.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// Instructions a program runs, from callgrind's totals.
std::uint64_t instructions_of(const TempDir &dir, const std::vector<std::string> &argv)
{
    std::string out = dir.file("callgrind.out");
    std::vector<std::string> command = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out};
    command.insert(command.end(), argv.begin(), argv.end());
    ProgramRun run = run_process(command, {}, dir.path, 600.0);
    if (run.exit_status != 0)
        throw std::runtime_error("callgrind of " + argv.front() + " failed: " + run.err);
    sweep::CallgrindFile file = sweep::read_callgrind_file(out);
    return sweep::event_value(file.events, file.totals, "Ir");
}

std::uint64_t compare_work(const TempDir &dir, size_t runs)
{
    std::vector<double> base, candidate;
    for (size_t i = 0; i < runs; ++i) {
        // Two speeds, as a noisy machine gives, so that the clustering runs.
        double rate = (i % 3 ? 2050.0 : 3100.0) * (1.0 + 0.01 * std::sin(static_cast<double>(i)));
        base.push_back(rate);
        candidate.push_back(rate * 0.99);
    }
    std::string a = write_test_summary(dir, "a" + std::to_string(runs), {{1000, base}}, "2026-01-01T00:00:00Z");
    std::string b = write_test_summary(dir, "b" + std::to_string(runs), {{1000, candidate}},
                                       "2026-01-02T00:00:00Z");
    return instructions_of(dir, {SWEEP_EXECUTABLE, "compare", a + "/summary.json", b + "/summary.json",
                                 "--markdown", dir.file("c.md")});
}

std::uint64_t change_points_work(const TempDir &dir, size_t entries)
{
    return instructions_of(dir, {GROWTH_WORK, "change-points", std::to_string(entries)});
}

std::uint64_t clusters_work(const TempDir &dir, size_t runs)
{
    return instructions_of(dir, {GROWTH_WORK, "clusters", std::to_string(runs)});
}

// Bytes a sweep of that many runs writes into its output directory, the
// temporary files of whole rewrites included.
std::uint64_t bookkeeping_work(const TempDir &dir, size_t runs)
{
    std::string fake = fake_with_image(dir);
    fs::remove_all(dir.file("out"));
    Sweep sweep = run_sweep(dir,
                            {"--benchmark", fake, "-d", "8", "-n", "10", "-r", "system", "-t", shortest_run,
                             "--runs", std::to_string(runs), "--warmups", "0"},
                            {{"LD_PRELOAD", KILL_AT_WRITE},
                             {"KILL_AT_WRITE_PATH", dir.file("out/runs.csv")},
                             {"KILL_AT_WRITE_TALLY", dir.file("tally")}});
    if (sweep.process.exit_status != 0 || sweep.rows.size() != runs)
        throw std::runtime_error("the sweep failed: " + sweep.process.err);
    std::string tally = sweep::read_file(dir.file("tally"));
    return std::stoull(tally.substr(tally.find(' ') + 1));
}

struct GrowthCase {
    const char *name;
    std::function<std::uint64_t(const TempDir &, size_t)> work;
    size_t base; // the fixed work's size, subtracted from both
    size_t n;
    bool counted; // under callgrind
};

void PrintTo(const GrowthCase &growth, std::ostream *out)
{
    *out << growth.name;
}

class Growth : public ::testing::TestWithParam<GrowthCase> {};

} // namespace

TEST_P(Growth, IsAtMostNLogN)
{
    const GrowthCase &growth = GetParam();
    if (growth.counted && (!sweep::on_path("valgrind") || sanitized_build))
        GTEST_SKIP() << "valgrind is not installed, or the build has the sanitizers, which valgrind cannot run";
    TempDir dir;
    double fixed = static_cast<double>(growth.work(dir, growth.base));
    double at_n = static_cast<double>(growth.work(dir, growth.n)) - fixed;
    double at_4n = static_cast<double>(growth.work(dir, 4 * growth.n)) - fixed;
    ASSERT_GT(at_n, 0.0);
    double n = static_cast<double>(growth.n);
    double n_log_n = 4.0 * std::log(4.0 * n) / std::log(n);
    EXPECT_LE(at_4n / at_n, 1.25 * n_log_n)
        << growth.name << ": " << at_n << " at n = " << growth.n << ", " << at_4n << " at 4n";
}

INSTANTIATE_TEST_SUITE_P(Table, Growth,
                         ::testing::Values(GrowthCase{"compare", compare_work, 20, 2000, true},
                                           GrowthCase{"clusters", clusters_work, 0, 2000, true},
                                           GrowthCase{"change_points", change_points_work, 0, 500, true},
                                           GrowthCase{"bookkeeping", bookkeeping_work, 1, 25, false}),
                         [](const auto &test) { return std::string(test.param.name); });
