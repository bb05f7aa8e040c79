// A validation: every configuration once on every runtime from one sprite
// placement, the captures compared pixel by pixel with the first runtime's.
#include "sweep/validate/validate.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <filesystem>

#include <fmt/format.h>

#include "probe/probe_names.h"
#include "sweep/cli/output_name.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/outputs/output_dir.h"
#include "sweep/plan/matrix.h"
#include "sweep/process/interrupts.h"
#include "sweep/run/benchmarks.h"
#include "sweep/run/run_request.h"
#include "sweep/run/runner.h"
#include "sweep/run/setup.h"
#include "sweep/run/xvfb_screen.h"
#include "sweep/text.h"
#include "sweep/validate/images.h"
#include "sweep/validate/validation.h"
#include "sweep/validate/validation_output.h"
#include "sweep/validate/validation_page.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

// The benchmark or program a cell runs, as request_for finds it.
const Benchmark &benchmark_of(const SweepSetup &setup, const Cell &cell)
{
    for (const Benchmark &candidate : setup.benchmarks)
        if (candidate.name == cell.benchmark)
            return candidate;
    return setup.benchmarks.front();
}

/*
 * The configuration of a cell without its runtime. A program's is its name
 * and the axes that reach it: the benchmark's arguments (size, depth,
 * flags, sprites) do not.
 */
std::string configuration_of(const SweepSetup &setup, const Cell &cell)
{
    const Benchmark &benchmark = benchmark_of(setup, cell);
    if (!benchmark.program)
        return configuration_key(cell, axis_bit(AxisId::runtime));
    unsigned left_out = axis_bit(AxisId::runtime) | axis_bit(AxisId::benchmark);
    for (const Axis &row : axes())
        if (row.reaches == Reaches::arguments)
            left_out |= axis_bit(row);
    std::string rest = configuration_key(cell, left_out);
    return benchmark.name + (rest.empty() ? "" : " " + rest);
}

// A directory name for a configuration.
std::string file_name_for(const std::string &text)
{
    std::string name;
    // Letters, digits, dot, underscore and hyphen stay, a space becomes a hyphen and anything else
    // an underscore, so no path separator is left: "a/b c" gives "a_b-c".
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ? c
                : c == ' '                                                                      ? '-'
                                                                                                : '_';
    // The prefix keeps the result from being empty, hidden, or one of the special names "." and
    // "..".
    return name.empty() || name[0] == '.' ? "_" + name : name;
}

// capture_run waits for this name and compare_capture opens it, so both must build it here from
// the probe's own prefix and suffix.
std::string frame_file(std::uint64_t frame)
{
    return SPRITEBENCH_PROBE_CAPTURE_PREFIX + std::to_string(frame) + SPRITEBENCH_PROBE_CAPTURE_SUFFIX;
}

// One capture run of a cell; the note says why frames are missing, "" when
// the run completed.
std::string capture_run(const ValidateOptions &options, const SweepSetup &setup, const Cell &cell,
                        const std::string &capture_dir)
{
    std::error_code error;
    fs::create_directories(capture_dir, error);
    if (error)
        throw Error("cannot create \"" + capture_dir + "\": " + error.message());
    ProbeRequest probe;
    for (std::uint64_t frame : options.frames)
        probe.capture_frames += (probe.capture_frames.empty() ? "" : ",") + std::to_string(frame);
    probe.capture_dir = fs::absolute(capture_dir).string();
    RunSettings settings = run_settings(options.sweep);
    // A program may draw by the clock (a fade, a timer): on the virtual
    // clock its frame N is the same moment on every runtime and in every
    // run. The benchmark draws by frame, and its run length is in seconds.
    settings.virtual_clock = benchmark_of(setup, cell).program;
    RunRequest request = request_for(settings, setup, cell, probe);
    // The run lasts until its last frame is captured, however fast the
    // runtime draws, not for a time that a slow one may not fill.
    std::uint64_t last = *std::max_element(options.frames.begin(), options.frames.end());
    request.end_when_exists = probe.capture_dir + "/" + frame_file(last);
    RunResult result = run_benchmark(request);
    if (result.outcome != RunOutcome::ok)
        return "the run " + (result.outcome == RunOutcome::interrupted ? std::string("was interrupted")
                                                                       : "failed: " + result.reason);
    return "";
}

// The verdict starts as missing and changes only once both images have been read, so every early
// return leaves a valid row that says why in its note.
CaptureComparison compare_capture(const std::string &configuration, const std::string &dir, std::uint64_t frame,
                                  const std::string &reference, const std::string &reference_note,
                                  const std::string &runtime, const std::string &runtime_note)
{
    CaptureComparison row;
    row.configuration = configuration;
    // Only the last component is stored, which keeps the results valid when the output directory
    // is moved.
    row.directory = fs::path(dir).filename().string();
    row.frame = frame;
    row.reference = reference;
    row.runtime = runtime;
    std::string expected_path = dir + "/" + file_name_for(reference) + "/" + frame_file(frame);
    std::string actual_path = dir + "/" + file_name_for(runtime) + "/" + frame_file(frame);
    // The reference is checked first, so when both captures are missing the note names the
    // reference runtime. Pointers pair each name with its note without copying either.
    for (const auto &side :
         {std::make_pair(&reference, &reference_note), std::make_pair(&runtime, &runtime_note)}) {
        std::string path = dir + "/" + file_name_for(*side.first) + "/" + frame_file(frame);
        if (!fs::exists(path)) {
            // The run's own note explains the gap when there is one. An empty note means the run
            // completed, so the frame itself is what is lacking.
            row.note = *side.first + ": " +
                       (side.second->empty() ? "no capture of this frame (the run ended before it)"
                                             : *side.second);
            return row;
        }
    }
    RgbImage expected;
    RgbImage actual;
    // A capture that exists but cannot be read or parsed stays missing, with the error's text as
    // its note, and does not end the validation.
    try {
        expected = read_ppm(expected_path);
        actual = read_ppm(actual_path);
    } catch (const Error &error) {
        row.note = error.what();
        return row;
    }
    row.difference = compare_images(expected, actual);
    // Images of different sizes also end up as differs, because compare_images then counts every
    // pixel and a parsed image has at least one.
    row.verdict = row.difference.differing_pixels == 0 ? CaptureVerdict::same : CaptureVerdict::differs;
    if (row.verdict == CaptureVerdict::differs) {
        // In a differing row the note is the name of the difference image. It lies in the
        // configuration's directory, beside the runtimes' capture directories.
        row.note = "diff-" + file_name_for(runtime) + "-" + frame_file(frame);
        write_file_atomically(dir + "/" + row.note, ppm_bytes(difference_image(expected, actual)));
    }
    return row;
}

/*
 * The images a reader is shown of a verdict: where it differs, both
 * captures of its first differing frame and their difference image; where
 * identical, the reference's last frame. A capture that cannot be read
 * again is left out.
 */
void load_shown_images(const std::string &output_dir, const std::vector<std::uint64_t> &frames,
                       RuntimeVerdict *verdict)
{
    std::string dir = output_dir + "/" + verdict->directory + "/";
    try {
        if (verdict->result == RuntimeResult::differs) {
            std::string frame = frame_file(verdict->first_frame);
            verdict->expected = read_ppm(dir + file_name_for(verdict->reference) + "/" + frame);
            verdict->actual = read_ppm(dir + file_name_for(verdict->runtime) + "/" + frame);
            verdict->marked = difference_image(verdict->expected, verdict->actual);
        } else if (verdict->result == RuntimeResult::identical) {
            std::uint64_t last = *std::max_element(frames.begin(), frames.end());
            verdict->expected = read_ppm(dir + file_name_for(verdict->reference) + "/" + frame_file(last));
        }
    } catch (const Error &) {
        verdict->expected = verdict->actual = verdict->marked = RgbImage();
    }
}

} // namespace

int run_validation(const ValidateOptions &options, std::ostream &out, std::ostream &err)
{
    SweepSetup setup = check_setup(options.sweep);
    if (setup.runtimes.size() < 2)
        throw Error("validate compares runtimes and needs two or more (see --runtimes)");
    if (std::count_if(setup.benchmarks.begin(), setup.benchmarks.end(),
                      [](const Benchmark &benchmark) { return !benchmark.program; }) > 1)
        throw Error("validate runs one benchmark on every runtime: give --benchmark once");
    if (setup.images.size() > 1)
        throw Error("validate runs one sprite image on every runtime: give --image once");
    if (options.sweep.output_dir.empty())
        setup.output_dir = default_output_dir("validate");

    MatrixAxes axes = resolved_axes(options.sweep.axes, resolved_names(setup));
    // Cells come runtime outermost: the first block holds every configuration.
    std::vector<Cell> cells = build_cells(axes);
    size_t configurations = cells.size() / setup.runtimes.size();
    std::vector<std::string> directories;
    for (size_t i = 0; i < configurations; ++i)
        directories.push_back(file_name_for(configuration_of(setup, cells[i])));
    // With --force an earlier validation's files and configuration
    // directories go; anything else stays.
    prepare_output_dir(
        setup.output_dir, options.sweep.force, "validation",
        [&](const std::string &name) {
            return name == "validation.md" || name == "validation.json" || name == "validation.html" ||
                   std::find(directories.begin(), directories.end(), name) != directories.end();
        },
        files_read(setup));

    catch_interrupts();
    prepare_for_runs();
    XvfbServer xvfb = start_xvfb_for(options.sweep.axes.of(AxisId::size), &setup.drivers);
    ValidationResults results;
    results.placement_seed = options.placement_seed;
    results.frames = options.frames;
    results.runtimes = axes.of(AxisId::runtime);
    results.input = options.sweep.input;
    if (std::any_of(setup.benchmarks.begin(), setup.benchmarks.end(),
                    [](const Benchmark &benchmark) { return benchmark.program; })) {
        results.virtual_fps = options.sweep.counted.virtual_fps;
        results.clock_start = options.sweep.counted.clock_start;
    }
    for (size_t i = 0; i < configurations && !interrupt_requested(); ++i) {
        std::string configuration = configuration_of(setup, cells[i]);
        std::string dir = setup.output_dir + "/" + directories[i];
        std::vector<std::string> notes;
        for (size_t r = 0; r < setup.runtimes.size(); ++r) {
            const Cell &cell = cells[r * configurations + i];
            notes.push_back(capture_run(options, setup, cell, dir + "/" + file_name_for(cell.runtime)));
            err << "validate: " << configuration << " on " << cell.runtime << (notes.back().empty() ? "" : ": ")
                << notes.back() << "\n";
        }
        for (std::uint64_t frame : options.frames)
            for (size_t r = 1; r < setup.runtimes.size(); ++r)
                results.comparisons.push_back(compare_capture(configuration, dir, frame,
                                                              axes.of(AxisId::runtime)[0], notes[0],
                                                              axes.of(AxisId::runtime)[r], notes[r]));
    }
    // The runs are over; every other way out stops the server in its destructor.
    stop_xvfb(&xvfb);

    results.verdicts = runtime_verdicts(results.comparisons);
    for (RuntimeVerdict &verdict : results.verdicts)
        load_shown_images(setup.output_dir, results.frames, &verdict);

    write_file_atomically(setup.output_dir + "/validation.md", validation_document(results));
    write_file_atomically(setup.output_dir + "/validation.json", json_text(validation_json(results)));
    write_file_atomically(setup.output_dir + "/validation.html", validation_page(results));
    out << validation_table(results) << "\n" << verdict_lines(results);

    bool all_same = !interrupt_requested();
    std::string where;
    for (const CaptureComparison &row : results.comparisons)
        if (row.verdict != CaptureVerdict::same) {
            all_same = false;
            where += fmt::format("  {} frame {} on {}: {}\n", row.configuration, row.frame, row.runtime,
                                 row.verdict == CaptureVerdict::differs
                                     ? fmt::format("differing pixels: {}", row.difference.differing_pixels)
                                     : row.note);
        }
    if (!where.empty())
        err << "spritebench-sweep: the runtimes did not draw the same pixels:\n" << where;
    if (interrupt_requested())
        err << "spritebench-sweep: interrupted\n";
    out << "Output: " << setup.output_dir
        << " (validation.md, validation.json, validation.html, captures per configuration)\n";
    return all_same ? 0 : 1;
}

} // namespace sweep
