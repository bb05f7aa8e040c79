// Reading a labelled summary, describing it, and taking a measure's runs
// in place of its frame rates.
#include "sweep/judging/labelled_summary.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sweep/error.h"
#include "sweep/judging/counted_judgement.h"
#include "sweep/model/measures.h"
#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

// Turns an argument into a summary with its label, describes it in one line, and checks that
// summaries fit the comparison asked for. read_labelled comes first, since the other steps work on
// the LabelledSummary it fills. The checks return nothing and report failure by throwing Error.
std::string or_unknown(const std::string &text)
{
    return text.empty() ? "?" : text;
}

} // namespace

std::string runtime_versions(const SweepContext &context)
{
    std::string versions;
    // Each piece holds at least a space, so versions is empty only before the first runtime and no
    // comma leads the list.
    for (const RuntimeFacts &runtime : context.runtimes)
        versions += fmt::format("{}{} {}", versions.empty() ? "" : ", ", runtime.name,
                                runtime.version.empty() ? "?" : runtime.version);
    return versions;
}

std::string describe(const LabelledSummary &file)
{
    const SweepContext &context = file.summary.context;
    // Without a label of its own the file is labelled by its path, which is then printed once.
    std::string name = file.label == file.summary.path ? file.label : file.label + ": " + file.summary.path;
    return fmt::format("{} ({}, {}; SDL {}; started {})", name, or_unknown(context.machine.hostname),
                       or_unknown(context.machine.cpu_model), runtime_versions(context),
                       or_unknown(context.started));
}

LabelledSummary read_labelled(const std::string &text)
{
    size_t equals = text.find('=');
    // A slash before the first equals sign makes it part of a path: "new=out/a.json" splits,
    // "out/x=1.json" and "=a.json" stay whole. A bare "x=1.json" splits too; "./x=1.json" avoids
    // that.
    bool labelled = equals != std::string::npos && equals > 0 &&
                    text.substr(0, equals).find('/') == std::string::npos;
    LabelledSummary file;
    file.label = labelled ? text.substr(0, equals) : text;
    file.summary = read_summary(labelled ? text.substr(equals + 1) : text);
    return file;
}

void check_measure(const LabelledSummary &file, const std::string &name)
{
    const Measure *measure = find_measure(name);
    if (!measure)
        throw Error(fmt::format("--measure {}: no such measure (the measures are {})", name, measure_names()));
    for (const CellOutcome &cell : file.summary.cells) {
        size_t runs = frame_rates(cell).size();
        // A cell without runs passes; one with 10 frame rates and 9 values throws.
        if (runs > 0 && runs_of(cell, *measure).size() != runs)
            throw Error(fmt::format("{}: cell {} holds no value of {} for each run{}", file.summary.path,
                                    cell_key(cell.cell), name,
                                    measure->group == MeasureGroup::frame_times
                                        ? " (frame times need a sweep with --frame-times, of this version)"
                                        : ""));
    }
}

void check_one_kind(const std::vector<LabelledSummary> &files)
{
    // The pointers borrow from files, so kinds must not outlive it.
    std::vector<std::pair<std::string, const SummaryFile *>> kinds;
    for (const LabelledSummary &file : files)
        kinds.push_back({file.label, &file.summary});
    check_one_kind(kinds);
}

} // namespace sweep
