// frames' options: a frame-time file and where its CSV goes.
#include "sweep/commands/commands.h"

#include <ostream>

#include "sweep/outputs/frame_csv.h"

namespace sweep {

namespace {

// Registers the frames subcommand, whose options CLI11 writes straight into line.frames while
// parsing, and builds the table entry whose run step passes them to run_frames with the output
// stream alone.
CLI::App *add_frames_command(CLI::App &app, FramesOptions &frames)
{
    CLI::App *command = app.add_subcommand(
        "frames", "Writes a run's frame times (a .sbf file of --frame-times) as CSV: frame, end, interval");
    command->add_option("file", frames.file, "The frame-time file, such as frame-times/run-0001.sbf")
        ->required()
        ->type_name("FILE.sbf");
    command->add_option("-o,--output", frames.output, "Write the CSV here (default: the standard output)")
        ->type_name("FILE");
    return command;
}

ParsedCommand add_frames(CLI::App &app, CommandLine &line)
{
    CLI::App *command = add_frames_command(app, line.frames);
    // Nothing is left to check after parsing, since CLI11 itself refuses a missing file argument,
    // so the check step is empty.
    return {command, [] {}, [command] { return command->help(); }};
}

} // namespace

CommandEntry frames_command()
{
    return {Command::frames, "frames", add_frames, [](const CommandLine &line, std::ostream &out, std::ostream &) {
                return run_frames(line.frames, out);
            }};
}

} // namespace sweep
