// validate's options: the matrix, the frames to capture and the sprites'
// placement seed.
#include "sweep/commands/commands.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "sweep/cli/input_script.h"
#include "sweep/commands/matrix_options.h"
#include "sweep/commands/option_values.h"
#include "sweep/error.h"
#include "sweep/model/values.h"
#include "sweep/validate/validate.h"

namespace sweep {

namespace {

// Registers the validate subcommand and turns its option texts into checked ValidateOptions.
// Parsing fills the OptionTexts and, for --program and --input, the sweep options directly. The
// check closure that add_validate returns then folds the texts into line.validate, the sweep's
// options first and validate's own after them. validate_command pairs this registration with the
// function that runs the validation, which reads the frames only the check fills in.
CLI::App *add_validate_command(CLI::App &app, ValidateOptions &validate, OptionTexts &texts)
{
    CLI::App *command = app.add_subcommand(
        "validate", "Runs every configuration once on every runtime from one sprite placement and compares the "
                    "screens they drew at chosen frames, pixel by pixel");
    add_matrix_options(*command, validate.sweep, texts);
    command->add_option("--frames", texts.frames, "Frames to capture and compare, counted from 1")
        ->delimiter(',')
        ->type_name("N,...")
        ->capture_default_str();
    command->add_option("--placement-seed", texts.placement_seed, "Seed the sprites start from (default: 1)")
        ->type_name("UINT");
    // With extra arguments off, each --program takes a single value instead of swallowing the
    // words after it as further programs.
    command
        ->add_option("--program", validate.sweep.programs,
                     "An SDL 1.2 program to validate, NAME=COMMAND as for a sweep: its screens at --frames "
                     "captured on every runtime and compared; give it again for more")
        ->type_name("NAME=COMMAND")
        ->allow_extra_args(false);
    command
        ->add_option("--input", validate.sweep.input,
                     "Key presses and left clicks the frame probe injects after given frames, as for a sweep, so "
                     "that the frames compared can be play")
        ->type_name("SCRIPT")
        ->check(not_empty);
    return command;
}

void check_validate(const OptionTexts &texts, ValidateOptions &validate)
{
    // Cleared first, so the list ends up holding only what texts.frames says.
    validate.frames.clear();
    for (const std::string &text : texts.frames) {
        long frame = whole_number(text, "frame");
        if (frame < 1)
            throw Error("frame " + text + " is impossible: frames are counted from 1");
        validate.frames.push_back(static_cast<std::uint64_t>(frame));
    }
    // Numbers keep the order given and duplicates stay: 5,5 makes two entries and counts as two
    // towards the 64.
    if (validate.frames.empty() || validate.frames.size() > 64)
        throw Error("--frames takes 1 to 64 frame numbers");
    if (std::optional<std::uint32_t> seed = placement_seed_from(texts.placement_seed))
        validate.placement_seed = *seed;
    // Copied even when no seed was given, so the sweep options and validate's own agree on the
    // default too.
    validate.sweep.placement_seed = validate.placement_seed;
    // A press after the last capture could change no frame compared.
    if (!validate.sweep.input.empty())
        validate.sweep.probe_input = probe_input_from(validate.sweep.input,
                                                      *std::max_element(validate.frames.begin(),
                                                                        validate.frames.end()));
}

ParsedCommand add_validate(CLI::App &app, CommandLine &line)
{
    // CLI11 writes into the texts by reference after this function has returned; the copy of the
    // pointer in the check closure keeps them alive until then. line is captured by reference and
    // must outlive the parse.
    auto texts = std::make_shared<OptionTexts>();
    CLI::App *command = add_validate_command(app, line.validate, *texts);
    // check_validate comes last, so its placement seed is the one that remains in the sweep
    // options, whatever check_sweep left there.
    auto check = [command, texts, &line] {
        keep_one_value_for_programs(*command, line.validate.sweep, *texts);
        check_sweep(*texts, line.validate.sweep);
        check_validate(*texts, line.validate);
    };
    return {command, check, [command] { return command->help(); }};
}

} // namespace

CommandEntry validate_command()
{
    return {Command::validate, "validate", add_validate,
            [](const CommandLine &line, std::ostream &out, std::ostream &err) {
                return run_validation(line.validate, out, err);
            }};
}

} // namespace sweep
