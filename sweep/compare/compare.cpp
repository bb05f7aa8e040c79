// The compare command: the summaries read on their measure, matched and
// judged, the table printed, the outputs written and the gate applied.
#include "sweep/compare/compare.h"

#include <ostream>
#include <utility>

#include <fmt/format.h>

#include "sweep/compare/comparison_output.h"
#include "sweep/compare/gate.h"
#include "sweep/compare/html_compare.h"
#include "sweep/judging/labelled_summary.h"
#include "sweep/compare/matching.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/measures.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// An output never replaces a summary compare reads (`--html in1.json`) or
// another output.
void check_outputs(const CompareOptions &options, const std::vector<LabelledSummary> &files)
{
    std::vector<NamedPath> inputs, outputs;
    for (const LabelledSummary &file : files)
        inputs.push_back({"the summary", file.summary.path});
    for (auto [name, path] :
         {std::pair{"--json", &options.json_path}, std::pair{"--markdown", &options.markdown_path},
          std::pair{"--html", &options.html_path}})
        if (!path->empty())
            outputs.push_back({name, *path});
    check_outputs_apart("compare", inputs, outputs);
}

} // namespace

const std::vector<CompareOutput> &compare_outputs()
{
    // Each row ties an option to the member that holds its path and to the function that makes its
    // text, so run_compare writes every output in one loop. A new output needs a row here and a
    // place in check_outputs' list.
    static const std::vector<CompareOutput> list = {
        {"--json", &CompareOptions::json_path,
         [](const Comparison &comparison) { return json_text(comparison_json(comparison)); }},
        {"--markdown", &CompareOptions::markdown_path, comparison_markdown},
        {"--html", &CompareOptions::html_path, comparison_page},
    };
    return list;
}

int run_compare(const CompareOptions &options, std::ostream &out, std::ostream &err)
{
    std::vector<LabelledSummary> files;
    for (const std::string &text : options.files)
        files.push_back(read_labelled(text));
    // Counts and frame rates are not compared with each other; a counted
    // summary compares on a counted measure, estimated cycles by default.
    check_one_kind(files);
    bool counted = is_counted(files.front().summary);
    if (counted && options.measure_given && options.measure == frame_rate_measure().name)
        throw Error(fmt::format("--measure {}: these summaries are counted (--counted): their runs ran under "
                                "callgrind, whose frame rates are valgrind's and not the program's; counted "
                                "summaries compare on {} ({} when --measure is not given)",
                                options.measure, counted_measure_names(), lead_measure(true).name));
    const std::string measure_name = compared_measure(options.measure, counted);
    for (LabelledSummary &file : files)
        check_measure(file, measure_name);
    check_outputs(options, files);
    Comparison comparison = options.by.empty() ? compare_separate(files, options)
                                               : compare_within(files[0], options);

    out << comparison_table(comparison);
    for (const std::string &warning : comparison.warnings)
        err << "spritebench-sweep: warning: " << escape_unprintable(warning) << "\n";
    for (const CompareOutput &output : compare_outputs()) {
        const std::string &path = options.*output.path;
        if (!path.empty())
            write_file_atomically(path, output.text(comparison));
    }

    // A candidate that broke fails the gate even when its breakage leaves
    // nothing to compare: only what no candidate caused is status 2.
    std::vector<std::string> failures;
    if (options.gate)
        failures = gate_failures(comparison, options.fail_if_slower_percent, options.fail_if_inconclusive);
    for (const std::string &failure : failures)
        err << "spritebench-sweep: " << escape_unprintable(failure) << "\n";
    if (!anything_compared(comparison)) {
        err << "spritebench-sweep: nothing could be compared: no cell has a ratio of runs on both sides (each "
               "cell's reason says why)\n";
        return failures.empty() ? 2 : 1;
    }
    return failures.empty() ? 0 : 1;
}

} // namespace sweep
