// The figures the documents state that the code owns (noise bands, drift,
// thresholds, option defaults) held against the code: every sentence that
// states one must state the code's value.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "benchmark/options.h"
#include "sweep/commands/command_line.h"
#include "sweep/judging/counted_judgement.h"
#include "sweep/judging/verdict.h"
#include "sweep/counted/cost_model.h"
#include "sweep/history/gate.h"
#include "sweep/model/axes.h"
#include "sweep/model/counted_cell.h"
#include "sweep/model/measures.h"
#include "sweep/native_profiles.h"
#include "sweep/run/native_profile.h"
#include "sweep/validate/images.h"
#include "tests/support/fixtures.h"

namespace {

// A number as the documents write it: 0.05, 3, 600.
template <typename T> std::string text(T value)
{
    // The stream's default format does the matching with the documents' style: six significant
    // digits at most and no trailing zeros, so 0.05 gives "0.05" and 600.0 gives "600". It also
    // hides the rounding of computed figures, as a product that comes to 7.000000000000001 gives
    // "7".
    std::ostringstream out;
    // A one-byte integer would go out as a character instead of digits; figures() casts
    // bits_per_pixel to int before it calls this, which gives digits whatever the field's integer
    // type.
    out << value;
    return out.str();
}

// The numbers with commas and no spaces, as the [0-9,]+ groups capture them: 1, 60 and 600 give
// "1,60,600". An empty list gives "", which no such group can capture, so its figure would fail.
std::string joined(const std::vector<std::uint64_t> &values)
{
    std::string out;
    // An empty out marks the first value, which gets no comma before it; that works because a
    // number's text is never empty.
    for (std::uint64_t value : values)
        out += (out.empty() ? "" : ",") + text(value);
    return out;
}

// Like joined(), for values that are text already, such as the axes' defaults. They go in as
// spelled, so a size has to stand in the man page just as the axis writes it.
std::string listed(const std::vector<std::string> &values)
{
    std::string out;
    for (const std::string &value : values)
        out += (out.empty() ? "" : ",") + value;
    return out;
}

// Size, associativity and line size in that order, as bare numbers: 32768, 8 and 64 give
// "32768,8,64". A document that wrote the size with a unit would not match, as the patterns for
// the caches take digits and commas only.
std::string cache_text(const sweep::CacheLevel &level)
{
    return text(level.size) + "," + text(level.associativity) + "," + text(level.line);
}

// The options as the command line leaves them with only these arguments.
sweep::CommandLine command_line(std::vector<std::string> arguments)
{
    // The program's name takes the place of argv[0], so the caller's arguments start at index 1 as
    // they do in main. It has to go in before any pointer is taken below: an insertion can move
    // the strings, and with them the bytes the pointers refer to.
    arguments.insert(arguments.begin(), "spritebench-sweep");
    // These pointers lead into the strings of arguments, this function's own copy, which stays
    // unchanged until the parser has returned.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    return sweep::read_command_line(static_cast<int>(argv.size()), argv.data());
}

// One statement of one value in one document, and one test. A value stated in several places has a
// row for each, as drift and man_drift do, so that each place has to be found and has to agree.
struct Figure {
    // Also the end of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its instantiation. The struct only points to the text, which has to
    // outlive the tests.
    const char *name;
    const char *document; // under the repository's root
    std::string pattern;  // its one group is the figure
    // Compared as text and not as a number: a document that says "3.0" does not agree with "3".
    std::string value;    // as the code has it
};

// A figure in a test's name and messages: its name, not its bytes.
void PrintTo(const Figure &figure, std::ostream *out)
{
    *out << figure.name;
}

// Each counted measure's band, in the README's table and the man page.
std::vector<Figure> counted_bands()
{
    // The figures come from the table of measures itself, so a measure added to the counted group
    // gets its test here without a new row, and needs its line in the README's table.
    std::vector<Figure> out;
    for (const sweep::Measure *row : sweep::measures_in(sweep::MeasureGroup::counted)) {
        // A judged measure with a noise of 0.05 must read "0.05 %" in the table; one that is not
        // judged must carry these very words in place of a number.
        std::string band = row->judged ? text(row->noise_percent) + " %" : "none: shown, not judged";
        // The pattern takes a table line whose first cell is the measure's name, passes over the
        // second cell and captures the third. [^|\n]+ keeps each cell from running past its border
        // or its line. The name goes into the regex as it is, so it must hold no character that is
        // special there.
        out.push_back({row->name, "sweep/README.md",
                       std::string(R"(\n\| )") + row->name + R"( \| [^|\n]+ \| ([^|\n]+) \|)", band});
    }
    return out;
}

// The defaults are read from the results of the real command line parser, one parse per command or
// mode, and the other figures from the constants and functions that own them. So no expected
// number is written here, and a changed default fails the tests of the sentences that still give
// the old one.
std::vector<Figure> figures()
{
    const sweep::SweepOptions plain = command_line({}).sweep;
    // Parsed apart from plain because runs, warmups and timeout_seconds have documented defaults
    // of their own in a counted sweep; the rows below read these fields from both.
    const sweep::SweepOptions counted = command_line({"--counted"}).sweep;
    // The 50 only selects a run of fixed work and is compared with nothing; the one field read
    // from this is timeout_seconds.
    const sweep::SweepOptions fixed_work = command_line({"--frames", "50"}).sweep;
    // The file names only fill the command's operands; the rows read just the default of
    // functions.
    const sweep::CompareOptions compare = command_line({"compare", "a.json", "b.json"}).compare;
    const sweep::ValidateOptions validate = command_line({"validate"}).validate;
    const sweep::HistoryOptions history = command_line({"history", "show"}).history;
    // Its nested sweep options are held against the calibration's own sentences, apart from those
    // of a plain sweep.
    const sweep::CalibrateOptions calibrate = command_line({"calibrate", "-o", "calibration"}).calibrate;
    // The benchmark's defaults come from the function that fills its settings, not from the
    // sweep's command line.
    BenchmarkSettings benchmark;
    default_benchmark_settings(&benchmark);
    // Fractions and rates are turned into the form the sentence uses: a share of 0.05 is stated as
    // 5 %, and a rate of 0.01 as one in 100. A group of [0-9]+ takes whole numbers only, so a
    // default that becomes fractional needs [0-9.]+ in its pattern as well as the new text in the
    // document.
    return {
        // Bands and thresholds.
        {"history_counted_band", "sweep/README.md", R"(its measure's counted noise band \(([0-9.]+) % for)",
         text(sweep::counted_noise_band("estimated_cycles"))},
        {"man_counted_band", "packaging/spritebench-sweep.1.in",
         R"(from A/A counts \(([0-9.]+)\\ % for estimated_cycles)",
         text(sweep::counted_noise_band("estimated_cycles"))},
        {"man_l1_band", "packaging/spritebench-sweep.1.in", R"(([0-9.]+)\\ % for l1_misses)",
         text(sweep::counted_noise_band("l1_misses"))},
        {"sweep_drift", "sweep/README.md", R"(drift of a whole sweep, ([0-9.]+) %)",
         text(sweep::default_sweep_drift_percent)},
        {"spread_flag", "sweep/README.md", R"(`flagged` when it exceeds ([0-9.]+) %)",
         text(sweep::counted_spread_flag_percent)},
        {"paired_noise", "sweep/README.md", R"(defaults to ([0-9.]+) % paired within one)",
         text(sweep::default_paired_noise_percent)},
        {"unpaired_noise", "sweep/README.md", R"(sweep, ([0-9.]+) % unpaired within one sweep)",
         text(sweep::default_unpaired_noise_percent)},
        {"separate_noise", "sweep/README.md", R"(and ([0-9.]+) % between separate sweeps; the)",
         text(sweep::default_separate_noise_percent)},
        {"history_paired_noise", "sweep/README.md", R"(compare's noise within one sweep \(([0-9.]+) %\))",
         text(sweep::default_paired_noise_percent)},
        {"drift", "sweep/README.md", R"(`--drift`, default ([0-9.]+) %)", text(sweep::default_drift_percent)},
        {"history_slow_sweep", "sweep/README.md", R"(a slow\nsweep \(([0-9.]+) %)",
         text(sweep::default_slow_sweep_percent)},
        {"history_held_level", "sweep/README.md", R"(of fewer than ([0-9]+) entries)",
         text(sweep::GateSettings().held_level_entries)},
        {"history_gate_step", "sweep/README.md", R"(after a step of ([0-9.]+) % \(or of PCT)",
         text(sweep::gate_step_percent)},
        {"history_at_once", "sweep/README.md", R"(was slower\) and\s([0-9.]+) spreads)",
         text(sweep::gate_at_once_spreads)},
        {"history_false_alarm", "sweep/README.md", R"(but for ([0-9.]+) % of them)",
         text(100.0 * sweep::gate_false_alarm)},
        {"history_slow_sweep_rate", "sweep/README.md", R"(slow sweeps as one in ([0-9]+) until)",
         text(1.0 / sweep::default_slow_sweep_rate)},
        {"history_slow_sweep_prior", "sweep/README.md", R"(as if ([0-9]+) entries more had shown)",
         text(sweep::slow_sweep_prior_entries)},
        {"man_paired_noise", "packaging/spritebench-sweep.1.in", R"(([0-9.]+)\\ % paired within one sweep)",
         text(sweep::default_paired_noise_percent)},
        {"man_unpaired_noise", "packaging/spritebench-sweep.1.in", R"(([0-9.]+)\\ % unpaired within)",
         text(sweep::default_unpaired_noise_percent)},
        {"man_separate_noise", "packaging/spritebench-sweep.1.in",
         R"(([0-9.]+)\\ % between separate sweeps by default)", text(sweep::default_separate_noise_percent)},
        {"man_drift", "packaging/spritebench-sweep.1.in", R"(apart \(default ([0-9.]+)\\ %\))",
         text(sweep::default_drift_percent)},
        {"man_history_drift", "packaging/spritebench-sweep.1.in", R"(wall\\-clock measures \(default ([0-9.]+)\))",
         text(sweep::default_drift_percent)},
        {"man_history_threshold", "packaging/spritebench-sweep.1.in",
         R"(the threshold(?:, in percent)? \(default ([0-9.]+)\))", text(history.fail_if_slower_percent)},
        // The calibration's defaults and its model's terms.
        {"calibrate_runs", "packaging/spritebench-sweep.1.in", R"(Timed runs per cell \(default ([0-9]+))",
         text(calibrate.sweep.runs)},
        {"calibrate_time", "packaging/spritebench-sweep.1.in", R"(Seconds per timed run \(default ([0-9.]+)\))",
         text(calibrate.sweep.run_seconds)},
        {"calibrate_frames", "packaging/spritebench-sweep.1.in",
         R"(Counted frames of each counted run \(default ([0-9]+)\))", text(calibrate.counted_frames)},
        {"calibrate_readme_runs", "sweep/README.md", R"(`--runs` ([0-9]+) paired by round)",
         text(calibrate.sweep.runs)},
        {"library_term_share", "sweep/README.md", R"(library that takes\n([0-9.]+) % or more)",
         text(sweep::library_term_percent)},
        {"man_library_term_share", "packaging/spritebench-sweep.1.in", R"(library that takes ([0-9.]+) % or)",
         text(sweep::library_term_percent)},
        {"call_model_cells", "sweep/README.md", R"(so it needs ([0-9]+) cells or more of each)",
         text(sweep::call_model_cells_per_depth)},
        {"man_call_model_cells", "packaging/spritebench-sweep.1.in", R"(It needs ([0-9]+) cells or)",
         text(sweep::call_model_cells_per_depth)},
        // The sweep's defaults.
        {"run_seconds", "packaging/spritebench-sweep.1.in", R"(Seconds per run \(default ([0-9.]+)\))",
         text(plain.run_seconds)},
        {"runs", "packaging/spritebench-sweep.1.in", R"(Measured runs per cell \(default ([0-9]+)\))",
         text(plain.runs)},
        {"warmups", "packaging/spritebench-sweep.1.in", R"(not counted \(default ([0-9]+)\))",
         text(plain.warmups)},
        {"timeout", "packaging/spritebench-sweep.1.in", R"(before it is killed \(default ([0-9.]+)\))",
         text(plain.timeout_seconds)},
        {"startup_timeout", "packaging/spritebench-sweep.1.in", R"(reach its frame loop \(default ([0-9.]+)\))",
         text(plain.startup_seconds)},
        {"max_time", "packaging/spritebench-sweep.1.in", R"(planned runs included \(default ([0-9]+)\))",
         text(plain.max_seconds)},
        {"readme_max_time", "sweep/README.md", R"(`--max-time SECONDS` \(default ([0-9]+))",
         text(plain.max_seconds)},
        {"fixed_work_timeout", "packaging/spritebench-sweep.1.in",
         R"(\(default ([0-9]+) seconds\) then bounds the whole run)", text(fixed_work.timeout_seconds)},
        {"readme_fixed_work_timeout", "sweep/README.md", R"(`--timeout`, default ([0-9]+) s)",
         text(fixed_work.timeout_seconds)},
        // Counted sweeps' defaults.
        {"counted_timeout", "sweep/README.md", R"(`--timeout` to ([0-9]+) s)", text(counted.timeout_seconds)},
        {"counted_runs", "sweep/README.md", R"(runs default to ([0-9]+) per cell)", text(counted.runs)},
        {"counted_warmups", "sweep/README.md", R"(warm-up runs to ([0-9]+))", text(counted.warmups)},
        {"counted_frames", "sweep/README.md", R"(\(default N ([0-9]+)\))", text(counted.frames)},
        {"warmup_frames", "sweep/README.md", R"(`--warmup-frames` W frames \(default ([0-9]+))",
         text(counted.counted.warmup_frames)},
        {"man_warmup_frames", "packaging/spritebench-sweep.1.in", R"(1 or more \(default ([0-9]+)\))",
         text(counted.counted.warmup_frames)},
        {"profile_functions", "sweep/README.md", R"(`--profile-functions`, default ([0-9]+))",
         text(counted.counted.profile_functions)},
        {"man_profile_functions", "packaging/spritebench-sweep.1.in",
         R"(top functions kept per cell \(default ([0-9]+)\))", text(counted.counted.profile_functions)},
        {"man_cache_i1", "packaging/spritebench-sweep.1.in", R"(instruction cache \(default ([0-9,]+)\))",
         cache_text(counted.counted.cache.i1)},
        {"man_cache_d1", "packaging/spritebench-sweep.1.in", R"(data cache \(default ([0-9,]+)\))",
         cache_text(counted.counted.cache.d1)},
        {"man_cache_ll", "packaging/spritebench-sweep.1.in", R"(last\\-level cache \(default ([0-9,]+)\))",
         cache_text(counted.counted.cache.ll)},
        {"clock_start", "sweep/README.md", R"(`context.counted.clock_start`\n  \(([0-9]+), seconds since 1970\))",
         text(counted.counted.clock_start)},
        {"validate_virtual_fps", "sweep/README.md", R"(virtual clock of counted runs\n\(([0-9]+) frames a second)",
         text(counted.counted.virtual_fps)},
        {"man_validate_virtual_fps", "packaging/spritebench-sweep.1.in",
         R"(virtual clock of\ncounted runs, ([0-9]+) frames a second)", text(counted.counted.virtual_fps)},
        {"count_threads", "sweep/README.md", R"(`--count-threads ([a-z]+)` \(the default\))",
         counted.counted.threads == sweep::CountedThreads::main ? "main" : "all"},
        {"man_count_threads", "packaging/spritebench-sweep.1.in",
         R"(the threads a run's counts are \(default ([a-z]+),)",
         counted.counted.threads == sweep::CountedThreads::main ? "main" : "all"},
        // Native profiles' sampling and its runs again.
        {"native_sample_hz", "sweep/README.md", R"(CPU clock at ([0-9]+) samples a second)",
         text(sweep::native_sample_hz)},
        {"man_native_sample_hz", "packaging/spritebench-sweep.1.in", R"(CPU clock at ([0-9]+) samples a second)",
         text(sweep::native_sample_hz)},
        {"native_whole_enough", "sweep/README.md", R"(for less than\n([0-9]+) % of its samples)",
         text(100.0 * sweep::native_whole_enough)},
        {"man_native_whole_enough", "packaging/spritebench-sweep.1.in",
         R"(for less than ([0-9]+) % of its samples)", text(100.0 * sweep::native_whole_enough)},
        {"native_attempts", "sweep/README.md", R"(up to ([0-9]+) runs in all)",
         text(sweep::native_profile_attempts)},
        {"man_native_attempts", "packaging/spritebench-sweep.1.in", R"(up to ([0-9]+) runs in all)",
         text(sweep::native_profile_attempts)},
        // compare's, validate's and history's defaults.
        {"changed_functions", "sweep/README.md", R"(`--changed-functions`, default ([0-9]+))",
         text(compare.functions)},
        {"man_changed_functions", "packaging/spritebench-sweep.1.in",
         R"(listed per compared\ncell \(default ([0-9]+)\))", text(compare.functions)},
        {"placement_seed", "sweep/README.md", R"(`--placement-seed`, default ([0-9]+))",
         text(validate.placement_seed)},
        {"man_placement_seed", "packaging/spritebench-sweep.1.in",
         R"(The seed the sprites start from \(default: ([0-9]+)\))", text(validate.placement_seed)},
        {"capture_frames", "sweep/README.md", R"(`--frames` \(default `([0-9,]+)`\))", joined(validate.frames)},
        {"man_capture_frames", "packaging/spritebench-sweep.1.in",
         R"(The frames to capture, counted from 1 \(default: ([0-9,]+)\))", joined(validate.frames)},
        {"capture_seconds", "sweep/README.md", R"(the most that may take \(default ([0-9]+) seconds\))",
         text(validate.sweep.run_seconds)},
        {"man_capture_seconds", "packaging/spritebench-sweep.1.in",
         R"(last frame to capture \(default ([0-9]+)\))", text(validate.sweep.run_seconds)},
        {"slight_difference", "sweep/README.md",
         R"(differs \*\*slightly\*\* when it is off by at most ([0-9]+) of)", text(sweep::slight_difference)},
        {"slight_difference_example", "sweep/README.md", R"(slightly \(by at most ([0-9]+) of 255 in every)",
         text(sweep::slight_difference)},
        {"man_slight_difference", "packaging/spritebench-sweep.1.in",
         R"(differ slightly \(by at most ([0-9]+) of 255 in every)", text(sweep::slight_difference)},
        {"store", "sweep/README.md", R"(`--store`, default `([^`]+)`)", history.store},
        // The benchmark's defaults, and the sweep's default matrix.
        {"benchmark_size", "README.md", R"(size of the video mode \(default ([0-9]+ x [0-9]+)\))",
         text(benchmark.width) + " x " + text(benchmark.height)},
        {"benchmark_depth", "README.md", R"(depth in bits per pixel \(default ([0-9]+)\))",
         text(static_cast<int>(benchmark.bits_per_pixel))},
        {"benchmark_sprites", "README.md", R"(how many sprites \(default ([0-9]+)\))",
         text(benchmark.sprite_count)},
        {"readme_counted_frames", "README.md", R"(\(`--frames`, default ([0-9]+)\))", text(counted.frames)},
        {"man_depths", "packaging/spritebench-sweep.1.in",
         R"(Depths in bits per pixel, from 1 to 255 \(default ([0-9,]+)\))",
         listed(sweep::axis(sweep::AxisId::depth).defaults)},
        {"man_sprites", "packaging/spritebench-sweep.1.in", R"(Sprite counts, 0 or more \(default ([0-9,]+)\))",
         listed(sweep::axis(sweep::AxisId::sprites).defaults)},
        {"man_sizes", "packaging/spritebench-sweep.1.in", R"(each side from 1 to 16384 \(default ([0-9x,]+)\))",
         listed(sweep::axis(sweep::AxisId::size).defaults)},
    };
}

// Needs no state of its own; it exists to carry the parameter, so that both instantiations below
// run the same test body.
class DocumentedFigure : public ::testing::TestWithParam<Figure> {};

// Every statement of the figure gives the code's value, and there is one at
// least: a reworded sentence drops out of the check loudly, not silently.
TEST_P(DocumentedFigure, IsTheCodes)
{
    const Figure &figure = GetParam();
    // The document is read as one string, not line by line, so that a pattern can follow a
    // sentence over a line break.
    std::string document = read_file(std::string(SWEEP_SOURCE_DIR) + "/../" + figure.document);
    // Needs a name of its own: the iterators below keep a pointer to the regex and positions in
    // document, so both must live until the loop ends. A malformed pattern throws here, inside the
    // test of its own figure.
    std::regex pattern(figure.pattern);
    int found = 0;
    // Goes through all the matches that do not overlap, so a sentence that stands twice in a
    // document is checked twice.
    for (auto match = std::sregex_iterator(document.begin(), document.end(), pattern);
         match != std::sregex_iterator(); ++match) {
        ++found;
        // With a code value of 3 and a document that says "defaults to 2 % paired within one",
        // group 1 is "2" and the check fails, quoting the whole match to show which sentence to
        // correct. EXPECT and not ASSERT, so that the remaining matches are still compared.
        EXPECT_EQ((*match)[1].str(), figure.value) << figure.document << ": \"" << (*match)[0].str() << "\"";
    }
    // Without this, a pattern that matches nothing would skip the loop and pass with nothing
    // compared.
    EXPECT_GT(found, 0) << figure.document << " no longer states it: " << figure.pattern;
}

// The prefix keeps these tests apart from the ones below, so a measure may share its name with a
// row of figures(). Two instantiations of the same suite need different prefixes.
INSTANTIATE_TEST_SUITE_P(CountedBands, DocumentedFigure, ::testing::ValuesIn(counted_bands()),
                         [](const ::testing::TestParamInfo<Figure> &param) {
                             // Names the test after its figure; without this function GoogleTest
                             // would number them, and the numbers would shift whenever a row is
                             // added.
                             return std::string(param.param.name);
                         });

// A single figure can be run by its full name, for example
// Documents/DocumentedFigure.IsTheCodes/sweep_drift.
INSTANTIATE_TEST_SUITE_P(Documents, DocumentedFigure, ::testing::ValuesIn(figures()),
                         [](const ::testing::TestParamInfo<Figure> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
