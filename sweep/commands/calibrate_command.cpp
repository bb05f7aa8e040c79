// calibrate's options: the matrix, the timed runs (runs, time, warm-ups,
// cores) and the counted ones (frames, jobs), and their checks.
#include "sweep/commands/commands.h"

#include <memory>
#include <ostream>

#include "sweep/calibrate/calibrate.h"
#include "sweep/commands/matrix_options.h"
#include "sweep/commands/option_values.h"
#include "sweep/counted/cost_model.h"
#include "sweep/error.h"
#include "sweep/sweep.h"

namespace sweep {

namespace {

// CLI11 keeps references to the fields bound here and writes them when the line is parsed, so
// calibrate and texts must both outlive the parse. The returned pointer belongs to app.
CLI::App *add_calibrate_command(CLI::App &app, CalibrateOptions &calibrate, OptionTexts &texts)
{
    CLI::App *command = app.add_subcommand(
        "calibrate", "Runs the plan counted and then timed (runs paired by round, on pinned cores), fits a cost "
                     "model of the counts to the machine's time and prints, per cell and per pair of cells, the "
                     "native ratio beside each model's and its error; keeps it all as calibration.json");
    add_matrix_options(*command, calibrate.sweep, texts);
    // capture_default_str takes the value the field holds at this moment, so --help shows the 6
    // runs that CalibrateOptions' constructor sets, not the sweep's own default.
    command->add_option("--runs", calibrate.sweep.runs, "Timed runs per cell")->capture_default_str();
    command->add_option("--warmups", calibrate.sweep.warmups, "Timed warm-up runs per cell, not counted")
        ->capture_default_str();
    command
        ->add_option("--cpus", calibrate.sweep.cpus,
                     "Run every timed run on these cores (such as 3), or auto (default: any core)")
        ->type_name("LIST|auto")
        ->check(not_empty);
    command->add_option("--frames", calibrate.counted_frames, "Counted frames of each counted run")
        ->capture_default_str();
    // Read as text rather than as a number, so that an empty text can mean that the option was not
    // given; check_calibrate converts it.
    command->add_option("-j,--jobs", texts.jobs, "Counted runs at a time (default: the cores the sweep may use)")
        ->type_name("N");
    // The names are checked during the parse, and only when the option is given, so the empty
    // default passes and stands for per_library.
    command
        ->add_option("--model", calibrate.model,
                     "The cost model to fit: per_library (a weight per library) or per_call_depth (a weight per "
                     "SDL call and depth, the event calls that present by the clock left out) (default: "
                     "per_library)")
        ->type_name("NAME")
        ->check(CLI::IsMember({library_model_name, call_model_name}));
    command->add_flag("--refit", calibrate.refit,
                      "Fit again from the timed and counted sweeps an earlier calibration left in -o DIR, running "
                      "nothing");
    return command;
}

// Runs after the parse. The sweep's shared checks come first, then the rules that hold only for a
// calibration.
void check_calibrate(const OptionTexts &texts, CalibrateOptions &calibrate)
{
    check_sweep(texts, calibrate.sweep);
    // Pairing by round needs at least two rounds; a single one would leave no spread to judge by.
    if (calibrate.sweep.runs < 2)
        throw Error("calibrate pairs timed runs by round: give --runs 2 or more (6 or more for a 95 % interval)");
    if (calibrate.counted_frames < 1)
        throw Error("--frames takes 1 or more");
    // Without -j this stores 0, replacing the 1 that SweepOptions starts with, so that "not given"
    // stays distinct from one job at a time.
    calibrate.sweep.jobs = texts.jobs.empty() ? 0 : static_cast<int>(count_from(texts.jobs, "--jobs", 1));
    // Unlike a plain sweep, a calibration gets no default directory name. The rule holds for
    // --refit too, which reads the earlier sweeps from that same directory.
    if (calibrate.sweep.output_dir.empty())
        throw Error("calibrate writes its two sweeps and calibration.json into a directory: give -o DIR");
}

ParsedCommand add_calibrate(CLI::App &app, CommandLine &line)
{
    // read_command_line fills line.sweep.command_line before it calls the table's add functions;
    // this copy relies on that order.
    line.calibrate.sweep.command_line = line.sweep.command_line;
    // The texts are written during the parse and read by the check, both after this function has
    // returned. The check's lambda holds a shared pointer to them, which keeps them alive until
    // then.
    auto texts = std::make_shared<OptionTexts>();
    CLI::App *command = add_calibrate_command(app, line.calibrate, *texts);
    return {command, [texts, &line] { check_calibrate(*texts, line.calibrate); },
            [command] { return command->help(); }};
}

} // namespace

CommandEntry calibrate_command()
{
    // Each of its two sweeps runs as the sweep does, on the same streams.
    return {Command::calibrate, "calibrate", add_calibrate,
            [](const CommandLine &line, std::ostream &out, std::ostream &err) {
                // The inner lambda captures the streams by reference, which holds because it is
                // used for a call made while they are in scope.
                return run_calibration(
                    line.calibrate, [&](const SweepOptions &options) { return run_sweep(options, out, err); },
                    out);
            }};
}

} // namespace sweep
