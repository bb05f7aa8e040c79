// The table of a sweep's measures.
#include "sweep/model/measures.h"

#include <fmt/format.h>

#include "sweep/model/statistics.h"

namespace sweep {

namespace {

// One table, built on first use, says how each measure is read from a run or a cell and how it is
// labelled and rounded. A counted row carries a member pointer, a timed row a function on the run,
// and a row summarised from pooled frame times also a reader and a writer. run_value and
// cell_value choose among these and give an empty optional, not a zero, where a reading is
// missing. The lookups and lists filter the same rows by name, group, kind or field, so the
// table's order is the order of their results.
std::optional<double> frames_of(const RunRecord &run, double FrameTimeSummary::*field)
{
    if (!run.has_frame_times)
        return std::nullopt;
    return run.frame_summary.*field;
}

// Takes the value already read, since some usage fields need a cast to double first, and lets it
// through only when the run has usage figures.
std::optional<double> usage_of(const RunRecord &run, double value)
{
    if (!run.result.has_usage)
        return std::nullopt;
    return value;
}

// A native counter's count over the run; per frame, over its frames (its
// frame rate times its time), when per_frame.
std::optional<double> native_of(const RunRecord &run, const char *event, bool per_frame, double scale = 1.0)
{
    // A run can lack native counters altogether or just this event. Both give no value, so an
    // event that was not counted is not mistaken for a count of zero.
    if (!run.result.has_native || !run.result.native.has(event))
        return std::nullopt;
    // The scale is applied before the division, so it holds for totals and for figures per frame
    // alike. The task clock uses 1e-6 to turn nanoseconds into milliseconds.
    double count = run.result.native.of(event) * scale;
    if (!per_frame)
        return count;
    // The frames are derived from the rate: 60 fps over 10 seconds are 600 frames, so 1,200,000
    // cycles come to 2000 a frame.
    double frames = run.result.report.frame_rate * run.result.elapsed_seconds;
    // Written as a negated comparison so that a NaN is turned away as well as zero and negative
    // values. A total per run returns earlier and needs no frame rate.
    if (!run.result.report.has_frame_rate || !(frames > 0.0))
        return std::nullopt;
    return count / frames;
}

// A row of the table written field by field, each under its name.
class MeasureRow {
public:
    // The name, group and column are required of each row; whatever the later calls do not set
    // keeps the default of Measure. The name is also the key under which a cell's values are
    // looked up in runs_of and cell_value.
    MeasureRow(const char *name, MeasureGroup group, const char *column)
    {
        row_.name = name;
        row_.group = group;
        row_.column = column;
    }
    // Like the other setters, it returns the row itself so that the calls chain within one table
    // entry.
    MeasureRow &unit(const char *text)
    {
        row_.unit = text;
        return *this;
    }
    MeasureRow &larger_is_better()
    {
        row_.larger_is_better = true;
        return *this;
    }
    // As runs.csv writes a run's value and the tables a cell's.
    MeasureRow &decimals(int csv, int table)
    {
        row_.csv_decimals = csv;
        row_.table_decimals = table;
        return *this;
    }
    // The parameter is a plain function pointer, so a lambda passed here can't capture anything;
    // what it needs must come from the run.
    MeasureRow &of_run(std::optional<double> (*value)(const RunRecord &run))
    {
        row_.of_run = value;
        return *this;
    }
    // A cell summarises it over its runs' pooled frame times.
    MeasureRow &pooled(double (*of)(const FrameTimeSummary &times),
                       void (*into)(FrameTimeSummary *times, double value))
    {
        // The kind and both functions are set together because cell_value calls of_frames on the
        // strength of the kind alone. The second function is the inverse of the first: it stores a
        // value back into a summary.
        row_.summary = CellSummaryKind::pooled_frames;
        row_.of_frames = of;
        row_.into_frames = into;
        return *this;
    }
    MeasureRow &since_version(int version)
    {
        row_.since_version = version;
        return *this;
    }
    // A counted measure: the field of a run's counts per frame, and its
    // noise band (0: none measured, so shown but not judged).
    MeasureRow &counted(double CountedMeasures::*field, double band)
    {
        // Setting the field is what makes run_value read the run's counts instead of calling
        // of_run. Judging follows from the band: 0.5 for the L1 misses makes them judged, 0.0 for
        // the LL misses leaves them shown only.
        row_.counted_field = field;
        row_.noise_percent = band;
        row_.judged = band > 0.0;
        return *this;
    }
    MeasureRow &in_spread()
    {
        // counted_fields hands this mark to summarize_counted, where it decides which measures can
        // flag a cell.
        row_.in_spread = true;
        return *this;
    }
    // Counted since a later sweep: summaries of any version may lack it.
    MeasureRow &optional_key()
    {
        row_.optional = true;
        return *this;
    }
    // The lead of its kind, named by these words.
    MeasureRow &leading(const char *words)
    {
        // lead_measure takes the first row of a kind with this mark, so a second one of the same
        // kind would be ignored.
        row_.lead = true;
        row_.words = words;
        return *this;
    }
    // The implicit conversion lets a finished chain of calls stand directly as an element of the
    // vector of measures; it copies the row out of the temporary.
    operator Measure() const { return row_; }

private:
    Measure row_;
};

// Builds the rows in the order in which names and groups are listed later. A timed row must give
// of_run, which run_value calls without a check; a counted row gives a field instead. Rows that
// are not pooled are summarised for a cell by the median of its runs' values.
std::vector<Measure> make_table()
{
    using G = MeasureGroup;
    return {
        MeasureRow("fps", G::frame_rate, "Median fps")
            .unit("fps")
            .larger_is_better()
            .decimals(2, 1)
            .of_run([](const RunRecord &run) -> std::optional<double> {
                // A run without a reported rate gives no value, which keeps it apart from a run
                // that reported 0 fps.
                if (!run.result.report.has_frame_rate)
                    return std::nullopt;
                return run.result.report.frame_rate;
            })
            .leading("fps"),
        MeasureRow("frames", G::frame_times, "Frames")
            .larger_is_better()
            .of_run([](const RunRecord &run) -> std::optional<double> {
                // frames_of takes a pointer to a double member, and this count is an integer, so
                // the check for frame times is repeated here and the count converted. The other
                // integer counts of this group do the same.
                if (!run.has_frame_times)
                    return std::nullopt;
                return static_cast<double>(run.frame_summary.frames);
            })
            .pooled([](const FrameTimeSummary &times) { return static_cast<double>(times.frames); },
                    [](FrameTimeSummary *times, double value) {
                        // The value comes in as a double, so the count is converted back. Whole
                        // numbers up to 2^53 survive the round trip exactly.
                        times->frames = static_cast<std::uint64_t>(value);
                    }),
        MeasureRow("p50_ms", G::frame_times, "p50 ms")
            .unit("ms")
            .decimals(4, 3)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p50_ms); })
            .pooled([](const FrameTimeSummary &times) { return times.p50_ms; },
                    [](FrameTimeSummary *times, double value) { times->p50_ms = value; }),
        MeasureRow("p90_ms", G::frame_times, "p90 ms")
            .unit("ms")
            .decimals(4, 3)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p90_ms); })
            .pooled([](const FrameTimeSummary &times) { return times.p90_ms; },
                    [](FrameTimeSummary *times, double value) { times->p90_ms = value; }),
        MeasureRow("p99_ms", G::frame_times, "p99 ms")
            .unit("ms")
            .decimals(4, 3)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p99_ms); })
            .pooled([](const FrameTimeSummary &times) { return times.p99_ms; },
                    [](FrameTimeSummary *times, double value) { times->p99_ms = value; }),
        MeasureRow("p999_ms", G::frame_times, "p99.9 ms")
            .unit("ms")
            .decimals(4, 3)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::p999_ms); })
            .pooled([](const FrameTimeSummary &times) { return times.p999_ms; },
                    [](FrameTimeSummary *times, double value) { times->p999_ms = value; }),
        MeasureRow("max_ms", G::frame_times, "Max ms")
            .unit("ms")
            .decimals(4, 3)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::max_ms); })
            .pooled([](const FrameTimeSummary &times) { return times.max_ms; },
                    [](FrameTimeSummary *times, double value) { times->max_ms = value; }),
        MeasureRow("low_1pct_fps", G::frame_times, "1 % low fps")
            .unit("fps")
            .larger_is_better()
            .decimals(2, 1)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::low_1pct_fps); })
            .pooled([](const FrameTimeSummary &times) { return times.low_1pct_fps; },
                    [](FrameTimeSummary *times, double value) { times->low_1pct_fps = value; }),
        MeasureRow("low_01pct_fps", G::frame_times, "0.1 % low fps")
            .unit("fps")
            .larger_is_better()
            .decimals(2, 1)
            .of_run([](const RunRecord &run) { return frames_of(run, &FrameTimeSummary::low_01pct_fps); })
            .pooled([](const FrameTimeSummary &times) { return times.low_01pct_fps; },
                    [](FrameTimeSummary *times, double value) { times->low_01pct_fps = value; }),
        MeasureRow("stutters", G::frame_times, "Stutters")
            .of_run([](const RunRecord &run) -> std::optional<double> {
                if (!run.has_frame_times)
                    return std::nullopt;
                return static_cast<double>(run.frame_summary.stutters);
            })
            .pooled([](const FrameTimeSummary &times) { return static_cast<double>(times.stutters); },
                    [](FrameTimeSummary *times, double value) {
                        times->stutters = static_cast<std::uint64_t>(value);
                    }),
        // The probe's own count, and whether its log was cut (a run) or of how
        // many runs (a cell): the figures above cover only what it kept.
        MeasureRow("frames_seen", G::frame_times, "Frames seen")
            .larger_is_better()
            .of_run([](const RunRecord &run) -> std::optional<double> {
                if (!run.has_frame_times)
                    return std::nullopt;
                return static_cast<double>(run.frame_summary.frames_seen);
            })
            .pooled([](const FrameTimeSummary &times) { return static_cast<double>(times.frames_seen); },
                    [](FrameTimeSummary *times, double value) {
                        times->frames_seen = static_cast<std::uint64_t>(value);
                    })
            .since_version(3),
        MeasureRow("cut_logs", G::frame_times, "Cut logs")
            .of_run([](const RunRecord &run) -> std::optional<double> {
                if (!run.has_frame_times)
                    return std::nullopt;
                return static_cast<double>(run.frame_summary.cut_logs);
            })
            .pooled([](const FrameTimeSummary &times) { return static_cast<double>(times.cut_logs); },
                    [](FrameTimeSummary *times, double value) {
                        times->cut_logs = static_cast<std::uint64_t>(value);
                    })
            .since_version(3),
        MeasureRow("user_s", G::usage, "User CPU s").unit("s").decimals(3, 3).of_run([](const RunRecord &run) {
            return usage_of(run, run.result.usage.user_seconds);
        }),
        MeasureRow("system_s", G::usage, "System CPU s").unit("s").decimals(3, 3).of_run([](const RunRecord &run) {
            return usage_of(run, run.result.usage.system_seconds);
        }),
        MeasureRow("max_rss_kib", G::usage, "Max RSS KiB").unit("KiB").of_run([](const RunRecord &run) {
            return usage_of(run, static_cast<double>(run.result.usage.max_rss_kib));
        }),
        MeasureRow("voluntary_switches", G::usage, "Voluntary switches").of_run([](const RunRecord &run) {
            return usage_of(run, static_cast<double>(run.result.usage.voluntary_switches));
        }),
        MeasureRow("involuntary_switches", G::usage, "Involuntary switches").of_run([](const RunRecord &run) {
            return usage_of(run, static_cast<double>(run.result.usage.involuntary_switches));
        }),
        // The machine's own counters of a timed run (sweep/machine/native_counters.h),
        // over the whole run, start-up and exit included: the PMU's per frame
        // where the machine has one, the kernel's task clock per frame, its
        // page faults and context switches per run.
        MeasureRow("native_cycles", G::usage, "Cycles a frame")
            .of_run([](const RunRecord &run) { return native_of(run, "cycles", true); })
            .since_version(5),
        MeasureRow("native_instructions", G::usage, "Instructions a frame")
            .of_run([](const RunRecord &run) { return native_of(run, "instructions", true); })
            .since_version(5),
        MeasureRow("native_cache_references", G::usage, "Cache references a frame")
            .of_run([](const RunRecord &run) { return native_of(run, "cache_references", true); })
            .since_version(5),
        MeasureRow("native_cache_misses", G::usage, "Cache misses a frame")
            .of_run([](const RunRecord &run) { return native_of(run, "cache_misses", true); })
            .since_version(5),
        MeasureRow("native_branch_misses", G::usage, "Branch misses a frame")
            .of_run([](const RunRecord &run) { return native_of(run, "branch_misses", true); })
            .since_version(5),
        MeasureRow("native_task_clock_ms", G::usage, "Task clock ms a frame")
            .unit("ms")
            .decimals(4, 4)
            .of_run([](const RunRecord &run) { return native_of(run, "task_clock", true, 1e-6); })
            .since_version(5),
        MeasureRow("native_page_faults", G::usage, "Page faults")
            .of_run([](const RunRecord &run) { return native_of(run, "page_faults", false); })
            .since_version(5),
        MeasureRow("native_context_switches", G::usage, "Context switches")
            .of_run([](const RunRecord &run) { return native_of(run, "context_switches", false); })
            .since_version(5),
        // Per frame, over the counted frames of a run under callgrind
        // (sweep/model/counted_cell.h); the summary's counted object.
        // The bands: tools/calibration/counted_bands.sh, the largest A/A
        // distance from 1 over the default matrix and a 64x48 screen, with
        // room (tools/calibration/README.md has the figures).
        MeasureRow("instructions", G::counted, "Instructions")
            .decimals(3, 0)
            .counted(&CountedMeasures::instructions, 0.05)
            .in_spread(),
        MeasureRow("data_reads", G::counted, "Data reads")
            .decimals(3, 0)
            .counted(&CountedMeasures::data_reads, 0.05),
        MeasureRow("data_writes", G::counted, "Data writes")
            .decimals(3, 0)
            .counted(&CountedMeasures::data_writes, 0.05),
        MeasureRow("l1_misses", G::counted, "L1 misses").decimals(3, 0).counted(&CountedMeasures::l1_misses, 0.5),
        MeasureRow("ll_misses", G::counted, "LL misses").decimals(3, 1).counted(&CountedMeasures::ll_misses, 0.0),
        MeasureRow("estimated_cycles", G::counted, "Estimated cycles")
            .decimals(3, 0)
            .counted(&CountedMeasures::estimated_cycles, 0.05)
            .in_spread()
            .leading("estimated cycles a frame"),
        // From the branch simulation; summaries written before it lack them.
        MeasureRow("branches", G::counted, "Branches")
            .decimals(3, 0)
            .counted(&CountedMeasures::branches, 0.0)
            .optional_key(),
        MeasureRow("mispredicts", G::counted, "Mispredicted branches")
            .decimals(3, 0)
            .counted(&CountedMeasures::mispredicts, 0.0)
            .optional_key(),
    };
}

} // namespace

// A local static is built by the first call, once even if several threads arrive together, so it
// is ready for code that runs during static initialisation. The vector is const and does not move,
// which keeps the pointers and references to its rows, as handed out below, good until the statics
// are destroyed at exit.
const std::vector<Measure> &measures()
{
    static const std::vector<Measure> table = make_table();
    return table;
}

// The match is exact, case included, and an unknown name gives null, which the caller must check
// before use.
const Measure *find_measure(const std::string &name)
{
    for (const Measure &measure : measures()) {
        if (name == measure.name)
            return &measure;
    }
    return nullptr;
}

// The table holds one lead of each kind (measures_test holds it to that).
const Measure &lead_measure(bool counted)
{
    // The scan keeps the first match. With the table as it stands, false gives the "fps" row and
    // true the "estimated_cycles" row.
    const Measure *found = nullptr;
    for (const Measure &measure : measures())
        if (measure.lead && measure.counted() == counted && !found)
            found = &measure;
    return *found;
}

const Measure &frame_rate_measure()
{
    return lead_measure(false);
}

// Each of the eight fields of CountedMeasures has a row, so the scan finds one. A field added
// there needs its row in the table before it is asked for here.
const Measure &counted_measure(double CountedMeasures::*field)
{
    const Measure *found = nullptr;
    for (const Measure &measure : measures())
        if (measure.counted_field == field && !found)
            found = &measure;
    return *found;
}

double counted_noise_band(const std::string &name)
{
    const Measure *measure = find_measure(name);
    // Zero covers three cases: an unknown name, a measure that is not counted, and a counted one
    // without a band. So "l1_misses" gives 0.5, while "fps" and "ll_misses" both give 0.
    return measure && measure->counted() ? measure->noise_percent : 0.0;
}

// Joins the names in table order. The text is still empty only before the first name, so that is
// the one without a comma in front: "fps, frames, p50_ms" and so on.
std::string measure_names()
{
    std::string names;
    for (const Measure &measure : measures())
        names += std::string(names.empty() ? "" : ", ") + measure.name;
    return names;
}

// The same list narrowed to one kind; for true it starts with "instructions, data_reads,
// data_writes".
std::string measure_names(bool counted)
{
    std::string names;
    for (const Measure &measure : measures())
        if (measure.counted() == counted)
            names += std::string(names.empty() ? "" : ", ") + measure.name;
    return names;
}

std::optional<double> run_value(const Measure &measure, const RunRecord &run)
{
    // The field has to be tested first, since counted rows have no of_run to call.
    if (measure.counted_field) {
        // Without this check a run that was not counted would report the zeros its counts start
        // with.
        if (!run.has_counts)
            return std::nullopt;
        return run.counted.per_frame.*measure.counted_field;
    }
    return measure.of_run(run);
}

// Gives the values of one measure by reference, without copying them. The reference points into
// the outcome and must not outlive it.
const std::vector<double> &runs_of(const CellOutcome &outcome, const Measure &measure)
{
    // An absent measure still needs something to refer to after the return, so one empty vector is
    // kept for all such calls.
    static const std::vector<double> none;
    auto found = outcome.measures.find(measure.name);
    return found == outcome.measures.end() ? none : found->second;
}

// The rates are found through the lead row and not by a name written here, so they follow the
// table if its timed lead changes. The reference has the same lifetime as that of runs_of.
const std::vector<double> &frame_rates(const CellOutcome &outcome)
{
    return runs_of(outcome, frame_rate_measure());
}

// Gives summarize_counted what it needs from the table, so that it works on fields alone and does
// not have to know about rows. There are eight entries, of which the instructions and the
// estimated cycles count towards the spread.
std::vector<CountedField> counted_fields()
{
    std::vector<CountedField> fields;
    for (const Measure *row : measures_in(MeasureGroup::counted))
        fields.push_back({row->counted_field, row->in_spread});
    return fields;
}

// One value for each run, in the order they ran, read from the field of the counted lead: the
// estimated cycles per frame. A cell without runs gives an empty list.
std::vector<double> counted_lead_runs(const CountedCell &cell)
{
    std::vector<double> values;
    for (const CountedMeasures &run : cell.each)
        values.push_back(run.*lead_measure(true).counted_field);
    return values;
}

// The pointers lead into the static table, so the caller does not own them and may keep them while
// the program runs. Rows keep their table order.
std::vector<const Measure *> measures_in(MeasureGroup group)
{
    std::vector<const Measure *> found;
    for (const Measure &measure : measures()) {
        if (measure.group == group)
            found.push_back(&measure);
    }
    return found;
}

// Finds which measures of a group are worth showing for a set of cells: those for which cell_value
// gives a value in at least one. A value of 0 counts as had. Without cells the result is empty.
std::vector<const Measure *> measures_had(MeasureGroup group, const std::vector<CellOutcome> &cells)
{
    std::vector<const Measure *> had;
    for (const Measure *measure : measures_in(group))
        for (const CellOutcome &cell : cells)
            if (cell_value(*measure, cell)) {
                had.push_back(measure);
                // One cell is enough; going on would add the measure again for the next cell that
                // has it. As the outer loop runs over the measures, the result is in table order
                // whatever the order of the cells.
                break;
            }
    return had;
}

// Pooled measures are read from the cell's own frame summary, because the median of the runs'
// percentiles is in general not the percentile of all their frames together. The rest, counted
// ones included, are looked up by name and reduced to a median.
std::optional<double> cell_value(const Measure &measure, const CellOutcome &outcome)
{
    if (measure.summary == CellSummaryKind::pooled_frames) {
        if (!outcome.has_frame_times)
            return std::nullopt;
        return measure.of_frames(outcome.frame_times);
    }
    auto found = outcome.measures.find(measure.name);
    // A measure listed with no values is treated as one not listed, so summarize_runs gets at
    // least one value.
    if (found == outcome.measures.end() || found->second.empty())
        return std::nullopt;
    return summarize_runs(found->second).median;
}

std::string measure_text(double value, int decimals)
{
    // The inner braces take the number of decimals from the second argument: 59.94 with 1 gives
    // "59.9", and with 0 it gives "60". The decimal point does not depend on the locale.
    return fmt::format("{:.{}f}", value, decimals);
}

} // namespace sweep
