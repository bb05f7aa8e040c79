// Whole-sweep helpers of the sweep's tests: running spritebench-sweep into
// a scratch directory and reading back what it wrote.
#ifndef SPRITEBENCH_SWEEP_TESTS_SWEEP_SUPPORT_H
#define SPRITEBENCH_SWEEP_TESTS_SWEEP_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/process_support.h"

using CsvRow = std::map<std::string, std::string>;

struct Sweep {
    ProgramRun process;
    nlohmann::json summary; // null when there is no summary.json
    std::vector<CsvRow> rows;
};

// The rows of a CSV file of ours, by the names in its header.
std::vector<CsvRow> read_csv(const std::string &path);

// Runs the sweep with the arguments and "-o DIR/out", FAKE_LOG set to
// DIR/log, and reads out/summary.json and out/runs.csv.
Sweep run_sweep(const TempDir &dir, const std::vector<std::string> &arguments, Environment environment = {});

// The summary's cell of that key; throws when there is none.
const nlohmann::json &cell_named(const nlohmann::json &summary, const std::string &key);

// A start of the fake benchmark as it logged it into FAKE_LOG.
struct BenchmarkStart {
    std::string run_dir;
    std::string driver;       // SDL_VIDEODRIVER, "unset" when unset
    std::string library_path; // LD_LIBRARY_PATH, "unset" when unset
    std::string arguments;
};

std::vector<BenchmarkStart> benchmark_starts(const std::string &log);

// A second runtime, DIR/alt, holding a link to the system's SDL.
std::string alt_runtime(const TempDir &dir);

// Debian installs its games set-group-ID, which keeps the frame probe and
// the runtimes out of them: a copy of one in DIR without the bits.
std::string copy_without_set_id(const TempDir &dir, const std::string &program);

// The fake benchmark as DIR/bench/spritebench, with the sprite image beside
// it where the sweep looks by default.
std::string fake_with_image(const TempDir &dir);

// A frame-time file as the probe writes it: the header's frame count, and
// the given intervals (each under 128 ns, one byte of LEB128).
std::string frame_log_bytes(std::uint64_t frames, const std::vector<unsigned char> &intervals);

#endif
