// The list of the sweep's outputs.
#include "sweep/outputs/outputs.h"

#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/files.h"
#include "sweep/outputs/csv_output.h"
#include "sweep/outputs/frame_time_plot.h"
#include "sweep/outputs/html_report.h"
#include "sweep/summary/writer.h"
#include "sweep/outputs/markdown_output.h"
#include "sweep/outputs/plot_output.h"

namespace sweep {

namespace fs = std::filesystem;

// Builds one table whose entries pair file names with a function that writes them, and answers
// every question about outputs from it. write_outputs calls the entries in order and gathers the
// names they return, which output_line then formats; is_sweep_output compares directory entries
// with the same table's names. The frame-time and profile entries look on disk for what the runs
// left, so write_outputs has to come after the runs. An entry that returns neither files nor a
// note is passed over silently.
const char *const frame_times_dir = "frame-times";
const char *const callgrind_dir_name = "callgrind";

namespace {

// Walks the array up to its null pointer, so an array passed here must end with one, as plot_files
// does.
std::vector<std::string> names_of(const char *const *files)
{
    std::vector<std::string> names;
    for (const char *const *file = files; *file; ++file)
        names.push_back(*file);
    return names;
}

// Whether a file whose name starts with prefix lies anywhere below dir: the
// "Output:" line names the runs' files only where a run left one.
bool holds_a_file(const std::string &dir, const std::string &prefix)
{
    std::error_code error;
    // The error code forms keep a missing or unreadable directory from throwing: the loop ends and
    // the answer is false. rfind with position 0 can match only at the start of the name.
    for (fs::recursive_directory_iterator entry(dir, error), end; !error && entry != end; entry.increment(error))
        if (entry->is_regular_file(error) && entry->path().filename().string().rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A plot's files for the "Output:" line, or why there is none.
OutputWritten plot_written(const PlotResult &plot, const std::string &name)
{
    // The note makes write_outputs report the missing plot, though a data file and script may
    // already have been written.
    if (!plot.drawn)
        return {{}, plot.note};
    return {{name + ".svg", name + ".png"}, ""};
}

std::vector<OutputEntry> make_list()
{
    // The directory joins the plot's own files so that is_sweep_output recognises it and a forced
    // run clears the earlier frame times with it.
    std::vector<std::string> frame_time_files = names_of(frame_time_plot_files);
    frame_time_files.push_back(frame_times_dir);
    return {
        {"runs",
         {"runs.csv"},
         [](const std::string &dir, const SweepResults &results, const SweepSummary &) {
             // Reads the results and not the summary, hence the every_run mark below that makes a
             // merge skip this entry.
             write_runs_csv(dir + "/runs.csv", results);
             return OutputWritten{{"runs.csv"}, ""};
         },
         WrittenFrom::every_run},
        {"summary",
         {"summary.json"},
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             write_file_atomically(dir + "/summary.json", summary_text(summary));
             return OutputWritten{{"summary.json"}, ""};
         }},
        {"Markdown summary",
         {"summary.md"},
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             write_file_atomically(dir + "/summary.md", markdown_document(summary));
             return OutputWritten{{"summary.md"}, ""};
         }},
        {"report",
         {"report.html"},
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             write_file_atomically(dir + "/report.html", report_page(summary));
             return OutputWritten{{"report.html"}, ""};
         }},
        {"plot", names_of(plot_files),
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             return plot_written(write_plot(dir, summary), "plot");
         }},
        // The frame-time files are written by the probe during the runs;
        // this names them and draws their plot.
        {"frame-time plot", frame_time_files,
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             // Frame times were not asked for, so there is no note either: nothing is missing.
             if (!summary.context.frame_times)
                 return OutputWritten{};
             OutputWritten written = plot_written(write_frame_time_plot(dir, summary), "frame-times");
             // Checked apart from the plot: with no plot drawn, the line still names the run files
             // while the note says why the plot is absent.
             if (holds_a_file(dir + "/" + frame_times_dir, "run-"))
                 written.files.insert(written.files.begin(),
                                      std::string(frame_times_dir) +
                                          "/run-NNNN.sbf (spritebench-sweep frames FILE: CSV)");
             return written;
         }},
        // The profile: the callgrind files are kept during the runs, the
        // summary and the report hold each cell's top functions.
        {"profile",
         {callgrind_dir_name},
         [](const std::string &dir, const SweepResults &, const SweepSummary &summary) {
             // Nothing is written here; the entry exists to name the kept files and to have their
             // directory recognised as the sweep's own.
             if (!summary.context.counted || !holds_a_file(dir + "/" + callgrind_dir_name, "callgrind.out."))
                 return OutputWritten{};
             return OutputWritten{{std::string(callgrind_dir_name) +
                                   "/CELL/callgrind.out.run-N (KCachegrind, callgrind_annotate)"},
                                  ""};
         }},
    };
}

} // namespace

const std::vector<OutputEntry> &sweep_outputs()
{
    // Built at the first call and kept until the program ends, so references to it stay valid.
    static const std::vector<OutputEntry> list = make_list();
    return list;
}

std::vector<std::string> write_outputs(OutputsOf which, const std::string &dir, const SweepResults &results,
                                       const SweepSummary &summary, std::ostream &err)
{
    std::vector<std::string> written;
    for (const OutputEntry &output : sweep_outputs()) {
        if (which == OutputsOf::merge && output.from == WrittenFrom::every_run)
            continue;
        // An Error thrown here ends the loop: outputs already written stay, later ones are not
        // attempted. A note, by contrast, lets the loop go on.
        OutputWritten wrote = output.write(dir, results, summary);
        if (!wrote.note.empty())
            err << "spritebench-sweep: no " << output.name << ": " << wrote.note << "\n";
        written.insert(written.end(), wrote.files.begin(), wrote.files.end());
    }
    return written;
}

bool is_sweep_output(const std::string &name)
{
    for (const OutputEntry &output : sweep_outputs()) {
        for (const std::string &file : output.files) {
            // The second test needs both dots: ".plot.svg.part", gnuplot's unfinished drawing,
            // counts as plot.svg, while "plot.svg.bak" matches nothing and is kept.
            if (name == file || name.rfind("." + file + ".", 0) == 0)
                return true;
        }
    }
    return false;
}

std::string output_line(const std::string &dir, const std::vector<std::string> &files, const std::string &aside)
{
    return fmt::format("Output: {} ({}{}{})\n", dir, fmt::join(files, ", "), aside.empty() ? "" : "; ", aside);
}

} // namespace sweep
