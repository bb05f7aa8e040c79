// Writing the model of a sweep as summary.json (summary/reader.*
// reads it back).
#include "sweep/summary/writer.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/plan/matrix.h"
#include "sweep/summary/schema.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

nlohmann::json text_or_null(const std::string &text)
{
    // An empty text becomes null, not "", so that a reader can tell that nothing was given. Used
    // where emptiness has that meaning: the CPUs requested and a program's directory.
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

// Whether a field holds its unset value: 0, empty, absent.
template <typename T> bool is_unset(const T &value)
{
    // bool has to be tested before is_arithmetic, which is true of bool as well: otherwise false
    // would count as an unset 0, and a flag that is off could be dropped or written as null. An
    // optional is unset only when absent, so one that holds 0 counts as set.
    if constexpr (std::is_same_v<T, bool>)
        return false;
    else if constexpr (std::is_arithmetic_v<T>)
        return value == 0;
    else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>)
        return !value;
    else
        return value.empty();
}

// An absent optional becomes null and one holding 0 becomes 0. The absent case matters for rows
// marked Unset::written, which reach this without is_unset being asked.
template <typename T> nlohmann::json field_json(const T &value)
{
    if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>)
        return value ? nlohmann::json(*value) : nlohmann::json();
    else
        return nlohmann::json(value);
}

// Builds the context in two stages: the plain fields by walking the table in schema.cpp, then the
// nested objects one by one under their own keys. Both stages assign into one object, where a
// later assignment replaces an earlier one, so a nested object's key must not also be a row of the
// table.
nlohmann::json context_json(const SweepContext &context)
{
    nlohmann::json out = nlohmann::json::object();
    // The table's members reach into a context they could change: they are
    // given a copy.
    SweepContext copy = context;
    // The generic lambda is instantiated for each type the member variant can hold, so a type
    // added to the variant in schema.h must also be handled by is_unset and field_json, or this
    // does not compile.
    for (const ContextField &field : context_fields())
        std::visit(
            [&](const auto &member) {
                const auto &value = member.in_context(copy);
                // An unset value has three outcomes. Unset::written writes it as it is, so cores
                // of 0 gives "cores": 0; Unset::null writes the key with null; otherwise the key
                // is left out, so cores_online of 0 leaves no trace.
                if (field.unset == Unset::written || !is_unset(value))
                    out[field.key] = field_json(value);
                else if (field.unset == Unset::null)
                    out[field.key] = nlohmann::json();
            },
            field.member);
    if (context.until)
        out[keys::until::in_context.name] = {{keys::until::percent.name, context.until->percent},
                                             {keys::until::looks.name, context.until->looks},
                                             {keys::until::rounds.name, context.until->rounds},
                                             {keys::until::confidence.name, context.until->confidence}};
    // Started as an explicit array: a default json is null, and with no runtimes to push it would
    // be written as null instead of an empty list. The other lists here start the same way for the
    // same reason.
    nlohmann::json runtimes = nlohmann::json::array();
    for (const RuntimeFacts &runtime : context.runtimes)
        runtimes.push_back({{keys::runtime::name.name, runtime.name},
                            {keys::runtime::dir.name, runtime.dir},
                            {keys::runtime::library.name, runtime.library},
                            {keys::runtime::version.name, runtime.version}});
    out[keys::runtime::in_context.name] = runtimes;
    nlohmann::json drivers = nlohmann::json::array();
    for (const DriverFacts &driver : context.video_drivers) {
        nlohmann::json entry = {{keys::driver::name.name, driver.name},
                                {keys::driver::sdl_driver.name, driver.sdl_driver},
                                {keys::driver::display.name, driver.display}};
        // Entries of other drivers have no xvfb_screen key at all, rather than a null one.
        if (driver.name == "xvfb")
            entry[keys::driver::xvfb_screen.name] = driver.xvfb_screen;
        drivers.push_back(entry);
    }
    out[keys::driver::in_context.name] = drivers;
    // Each axis that has a context key gets that key, with an empty list when axis_values holds
    // nothing for it. An axis without one is skipped here and shows only in the cells, through
    // add_axes.
    for (const Axis &row : axes()) {
        if (!row.context_key)
            continue;
        nlohmann::json values = nlohmann::json::array();
        for (const auto &[key, given] : context.axis_values) {
            if (key != row.context_key)
                continue;
            // A numeric axis turns its texts into JSON numbers, "16" into 16. std::stoi throws on
            // a text that does not start with a number or does not fit an int, so the values must
            // have been checked before they get here.
            for (const std::string &value : given)
                values.push_back(row.numeric ? nlohmann::json(std::stoi(value)) : nlohmann::json(value));
        }
        out[row.context_key] = values;
    }
    // Only where --env gave some, as summaries before it have none.
    if (!context.environment.empty()) {
        nlohmann::json environment = nlohmann::json::object();
        // The variables' names are the keys, so if a name came twice its last value would be the
        // one kept.
        for (const auto &[name, value] : context.environment)
            environment[name] = value;
        out[keys::environment.name] = environment;
    }
    out[keys::shard::in_context.name] = {{keys::shard::index.name, context.shard_index},
                                         {keys::shard::count.name, context.shard_count}};
    // Null first, replaced below in a counted sweep: the key is there in a timed sweep too, unlike
    // until, environment and cpus, which are left out where they do not apply.
    out[keys::counting::in_context.name] = nlohmann::json();
    if (context.counted) {
        const CountedFacts &counted = *context.counted;
        // A virtual_fps or clock_start that is not above 0 is written as null. The
        // estimated_cycles entry is a fixed text telling readers the formula, not a figure: 100 L1
        // hits, 2 LL hits and 1 RAM access come to 100 + 10 + 35 = 145. Nothing here ties it to
        // the code that computes the measure, so the two have to be changed together.
        out[keys::counting::in_context.name] = {
            {keys::counting::tool.name, "callgrind"},
            {keys::counting::warmup_frames.name, counted.warmup_frames},
            {keys::counting::frames.name, counted.frames},
            {keys::counting::jobs.name, counted.jobs},
            {keys::counting::cache.name,
             {{keys::counting::i1.name, counted.i1},
              {keys::counting::d1.name, counted.d1},
              {keys::counting::ll.name, counted.ll}}},
            {keys::counting::virtual_fps.name,
             counted.virtual_fps > 0 ? nlohmann::json(counted.virtual_fps) : nlohmann::json()},
            {keys::counting::clock_start.name,
             counted.clock_start > 0 ? nlohmann::json(counted.clock_start) : nlohmann::json()},
            {keys::counting::threads.name, counted.threads},
            {keys::counting::estimated_cycles.name, "L1 hits + 5 x LL hits + 35 x RAM accesses"},
        };
        if (counted.cost_model) {
            const CostModelFacts &model = *counted.cost_model;
            namespace k = keys::cost_model;
            // Added into the counted object, so this has to come after the assignment above, which
            // would otherwise replace it. Without a cost model the key is left out. The two error
            // objects share their inner keys, rms_percent and worst_percent, and differ only in
            // the key they are under.
            out[keys::counting::in_context.name][k::in_counting.name] = {
                {k::name.name, model.name},
                {k::file.name, model.file},
                {k::fitted.name, model.fitted},
                {k::machine.name, model.machine},
                {k::terms.name, model.terms},
                {k::weights.name, model.weights},
                {k::unit.name, "seconds a frame"},
                {k::error.name,
                 {{k::rms_percent.name, model.rms_percent}, {k::worst_percent.name, model.worst_percent}}},
                {k::fixed_error.name,
                 {{k::rms_percent.name, model.fixed_rms_percent},
                  {k::worst_percent.name, model.fixed_worst_percent}}},
            };
        }
    }
    // Left out altogether when the context has no CPU facts. When it has them, every key is
    // written, with null for requested if no CPUs were asked for.
    if (context.cpus) {
        const CpuFacts &cpus = *context.cpus;
        out[keys::cpus::in_context.name] = {
            {keys::cpus::requested.name, text_or_null(cpus.requested)},
            {keys::cpus::pinned.name, cpus.pinned},
            {keys::cpus::used.name, cpus.used},
            {keys::cpus::device_interrupts.name, cpus.device_interrupts},
            {keys::cpus::load_before.name, cpus.load_before},
            {keys::cpus::load_after.name, cpus.load_after},
            {keys::cpus::governors.name, cpus.governors},
        };
    }
    return out;
}

// Called only for a cell with has_surface; cell_json writes null for the others. The two memory
// flags are written as words, true as "video" and false as "system", while the remaining flags
// stay booleans.
nlohmann::json surface_json(const SurfaceReport &surface)
{
    return {
        {keys::surface::screen_depth.name, surface.screen_depth},
        {keys::surface::screen_memory.name, surface.screen_in_video_memory ? "video" : "system"},
        {keys::surface::double_buffered.name, surface.double_buffered},
        {keys::surface::sprite_memory.name, surface.sprite_in_video_memory ? "video" : "system"},
        {keys::surface::hardware_blit.name, surface.hardware_blit},
        {keys::surface::rle_blit.name, surface.rle_blit},
    };
}

// A negative exit_status means there is none to report and becomes null; 0 is a real status and is
// written as 0.
nlohmann::json failure_json(const RunFailure &failure)
{
    return {
        {keys::failure::reason.name, failure.reason},
        {keys::failure::exit_status.name,
         failure.exit_status >= 0 ? nlohmann::json(failure.exit_status) : nlohmann::json()},
        {keys::failure::signal.name, failure.signal},
        {keys::failure::timed_out.name, failure.timed_out},
        {keys::failure::stderr_line.name, failure.stderr_line},
    };
}

// For cells with has_frame_times only, which cell_json checks: the value of each measure in the
// group is dereferenced without a test, so each must exist. add_usage, called for every cell,
// tests instead.
void add_frame_times(nlohmann::json *entry, const CellOutcome &outcome)
{
    nlohmann::json times = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        double value = *cell_value(*measure, outcome);
        // A measure shown without decimals is written as an integer, 3 and not 3.0. The cast drops
        // any fraction, it does not round: 3.7 would give 3.
        times[measure->name] = measure->csv_decimals == 0 ? nlohmann::json(static_cast<std::uint64_t>(value))
                                                          : nlohmann::json(value);
    }
    (*entry)[keys::cell::frame_times.name] = times;
    // Each run's own figures, in the order of runs, for compare --measure.
    nlohmann::json per_run = nlohmann::json::object();
    for (const Measure *measure : measures_in(MeasureGroup::frame_times)) {
        // A measure with no recorded runs still gets its key, with an empty list, so the group's
        // keys are the same in each cell that has frame times.
        auto found = outcome.measures.find(measure->name);
        per_run[measure->name] = found == outcome.measures.end() ? std::vector<double>{} : found->second;
    }
    (*entry)[keys::cell::frame_times_runs.name] = per_run;
    // The run the trace shows, counted from 1 as runs.csv counts; null
    // when the run asked for did not complete.
    (*entry)[keys::cell::frame_time_trace.name] = {{keys::trace::run.name, outcome.trace_run > 0
                                                                               ? nlohmann::json(outcome.trace_run)
                                                                               : nlohmann::json()},
                                                   {keys::trace::chosen.name, outcome.trace_chosen},
                                                   {frame_rate_measure().name, outcome.trace_rate},
                                                   {keys::trace::ms.name, outcome.frame_time_trace}};
    nlohmann::json curve = nlohmann::json::array();
    // Each point becomes a list of two without keys, so the order, first then second, is what
    // tells the values apart.
    for (const auto &point : outcome.frame_time_curve)
        curve.push_back({point.first, point.second});
    (*entry)[keys::cell::frame_time_curve.name] = curve;
}

// Each resource-usage measure's per-run values (in the order of runs) and
// their median.
void add_usage(nlohmann::json *entry, const CellOutcome &outcome)
{
    nlohmann::json usage = nlohmann::json::object();
    // Every measure of the group is written whether or not it was taken: one without values has an
    // empty runs list, and its median is null when cell_value gives none. A reader can thus tell
    // "not measured" from a measured 0.
    for (const Measure *measure : measures_in(MeasureGroup::usage)) {
        auto found = outcome.measures.find(measure->name);
        std::vector<double> runs = found == outcome.measures.end() ? std::vector<double>{} : found->second;
        std::optional<double> median = cell_value(*measure, outcome);
        usage[measure->name] = {{keys::usage::runs.name, runs},
                                {keys::usage::median.name, median ? nlohmann::json(*median) : nlohmann::json()}};
    }
    (*entry)[keys::cell::usage.name] = usage;
}

// The cell's axes under their keys; an axis named only when several is
// written with its one value (only) where the cell leaves it out.
void add_axes(nlohmann::json *entry, const Cell &cell, const std::vector<std::string> &only)
{
    // Turns each axis into one or more keys of the cell. The axis gives its value as one text,
    // field_texts splits that into a part for each of the row's fields, and each part is written
    // under its field's key, so there must be at least as many parts as fields.
    for (const Axis &row : axes()) {
        std::string text = row.text(cell);
        // A cell may leave out a benchmark or image that is the only one of the sweep. With a
        // single image listed as "ball", such a cell is written with "ball", so a reader need not
        // look up the list.
        if (row.named_when_several && text.empty())
            text = only[row.index];
        std::vector<std::string> parts = field_texts(row, text);
        for (size_t i = 0; i < row.fields.size(); ++i)
            (*entry)[row.fields[i].key] = row.fields[i].whole_number ? nlohmann::json(std::stoi(parts[i]))
                                                                     : nlohmann::json(parts[i]);
    }
}

nlohmann::json measures_json(const CountedMeasures &measures)
{
    nlohmann::json out = nlohmann::json::object();
    // The table row holds a pointer to the member of CountedMeasures, and -> binds before .*, so
    // this reads the field the row points to. A counted measure added to the table is written
    // without a change here, provided its row sets counted_field.
    for (const Measure *row : measures_in(MeasureGroup::counted))
        out[row->name] = measures.*row->counted_field;
    return out;
}

/*
 * A counted cell's measures per frame (the median of its runs), each run's,
 * their spread and flag; its profile, the top functions by their own
 * estimated cycles per frame; each library's share; the SDL functions the
 * program calls; the kept callgrind files, relative to the output directory.
 */
void add_counted(nlohmann::json *entry, const CountedCell &counted)
{
    // The object starts as the medians under their measures' names and the other keys are added
    // beside them, so a counted measure must not be named like one of those keys, such as "frames"
    // or "runs": it would be overwritten.
    nlohmann::json summary = measures_json(counted.median);
    summary[keys::counted::frames.name] = counted.frames;
    nlohmann::json runs = nlohmann::json::array();
    for (const CountedMeasures &measures : counted.each)
        runs.push_back(measures_json(measures));
    summary[keys::counted::runs.name] = runs;
    summary[keys::counted::spread_percent.name] = counted.spread_percent;
    summary[keys::counted::flagged.name] = counted.flagged;
    summary[keys::counted::files.name] = counted.files;
    summary[keys::counted::program.name] = counted.program.empty() ? nlohmann::json()
                                                                   : nlohmann::json(counted.program);
    (*entry)[keys::cell::counted.name] = summary;
    // This list and the two after it go into the cell's entry, beside the counted object and not
    // inside it.
    nlohmann::json profile = nlohmann::json::array();
    for (const FunctionCost &function : counted.profile)
        profile.push_back({{keys::cost::function.name, function.function},
                           {keys::cost::library.name, function.library},
                           {keys::cost::self.name, function.self},
                           {keys::cost::inclusive.name, function.inclusive}});
    (*entry)[keys::cell::profile.name] = profile;
    nlohmann::json libraries = nlohmann::json::array();
    for (const LibraryCost &library : counted.libraries)
        libraries.push_back({{keys::cost::library.name, library.library}, {keys::cost::self.name, library.self}});
    (*entry)[keys::cell::profile_libraries.name] = libraries;
    nlohmann::json sdl_calls = nlohmann::json::array();
    for (const SdlCallCost &call : counted.sdl_calls)
        sdl_calls.push_back({{keys::cost::function.name, call.function},
                             {keys::cost::library.name, call.library},
                             {keys::cost::calls.name, call.calls},
                             {keys::cost::inclusive.name, call.inclusive}});
    (*entry)[keys::cell::sdl_calls.name] = sdl_calls;
}

/*
 * Where the cell's sampled run spent its time: shares from 0 to 1 of its
 * samples by library, by function (self and inclusive) and by SDL call,
 * with how many samples there were and the share whose chain reached main.
 */
nlohmann::json native_profile_json(const NativeProfile &profile)
{
    namespace cost = keys::cost;
    namespace native = keys::native;
    nlohmann::json libraries = nlohmann::json::array();
    for (const NativeLibraryShare &library : profile.libraries)
        libraries.push_back({{cost::library.name, library.library}, {cost::self.name, library.self}});
    nlohmann::json functions = nlohmann::json::array();
    for (const NativeFunctionShare &function : profile.functions)
        functions.push_back({{cost::function.name, function.function},
                             {cost::library.name, function.library},
                             {cost::self.name, function.self},
                             {cost::inclusive.name, function.inclusive}});
    nlohmann::json shorts = nlohmann::json::array();
    // The leaf's own share goes under "share" instead of "self", and its inclusive figure is not
    // written.
    for (const NativeFunctionShare &leaf : profile.short_chains)
        shorts.push_back({{cost::function.name, leaf.function},
                          {cost::library.name, leaf.library},
                          {native::share.name, leaf.self}});
    nlohmann::json calls = nlohmann::json::array();
    for (const NativeSdlCall &call : profile.sdl_calls)
        calls.push_back({{cost::function.name, call.function},
                         {cost::library.name, call.library},
                         {cost::inclusive.name, call.inclusive}});
    return {{native::sampler.name, native_sampler_name},
            {native::samples.name, profile.samples},
            {native::seconds.name, profile.seconds},
            {native::whole_chains.name, profile.whole_chains},
            {native::short_chains.name, shorts},
            {native::program.name, profile.program},
            {native::libraries.name, libraries},
            {native::functions.name, functions},
            {native::sdl_calls.name, calls}};
}

/*
 * A cell's runs and their statistics are of its measure: the frame rate of
 * a timed sweep, the counted lead measure of a counted one, whose virtual
 * frame rates go under "virtual_fps" (version 4 on).
 */
nlohmann::json cell_json(int number, const CellOutcome &outcome, const std::vector<std::string> &only,
                         bool counted_sweep)
{
    // The choice follows the sweep, not the cell: in a counted sweep a cell that has no counts is
    // still described by the counted measure. The values and the summary must be of the same runs
    // in the same order, since the outliers below are positions in the values; a counted cell's
    // summary is therefore computed from them here.
    std::vector<double> values = counted_sweep ? counted_lead_runs(outcome.counted) : frame_rates(outcome);
    const RunSummary summary = counted_sweep ? summarize_runs(values) : outcome.summary;
    nlohmann::json outliers = nlohmann::json::array();
    // The flags, one for each run, become the positions of those set, counted from 0: false, true,
    // false, true gives [1, 3]. They index the runs list, unlike the trace's run, which counts
    // from 1.
    for (size_t i = 0; i < summary.outliers.size(); ++i) {
        if (summary.outliers[i])
            outliers.push_back(i);
    }
    // Surface and failure are null where the cell has none, so these keys are present in every
    // cell. The keys added after this depend on the sweep or on what the cell holds, apart from
    // the axes, the usage and the two native counter keys.
    nlohmann::json entry = {
        {keys::cell::number.name, number},
        {keys::cell::key.name, cell_key(outcome.cell)},
        {keys::cell::status.name, status_name(outcome.status)},
        {keys::cell::planned_runs.name, outcome.planned_runs},
        {keys::cell::measure.name, lead_measure(counted_sweep).name},
        {keys::cell::runs.name, values},
        {keys::cell::rounds.name, outcome.rounds},
        {keys::cell::outliers.name, outliers},
        {keys::cell::surface.name, outcome.has_surface ? surface_json(outcome.surface) : nlohmann::json()},
        {keys::cell::surface_varied.name, outcome.surface_varied},
        {keys::cell::failure.name, outcome.failure ? failure_json(*outcome.failure) : nlohmann::json()},
    };
    if (counted_sweep)
        entry[keys::cell::virtual_fps.name] = frame_rates(outcome);
    add_axes(&entry, outcome.cell, only);
    // With no runs there are no statistics, so the keys are left out; zeros would read as measured
    // values.
    if (summary.count > 0) {
        entry[keys::cell::median.name] = summary.median;
        entry[keys::cell::min.name] = summary.minimum;
        entry[keys::cell::max.name] = summary.maximum;
        entry[keys::cell::q1.name] = summary.lower_quartile;
        entry[keys::cell::q3.name] = summary.upper_quartile;
        entry[keys::cell::iqr.name] = summary.interquartile_range;
        entry[keys::cell::mad.name] = summary.median_absolute_deviation;
        entry[keys::cell::mad_percent.name] = mad_percent(summary);
    }
    if (outcome.has_frame_times)
        add_frame_times(&entry, outcome);
    add_usage(&entry, outcome);
    entry[keys::cell::native_events.name] = outcome.native_events;
    entry[keys::cell::native_absent.name] = outcome.native_absent;
    // Each of these parts is written only where the cell has it, and a missing key means it was
    // not taken. The checks are independent of one another, so none of the parts implies another.
    if (outcome.has_counted)
        add_counted(&entry, outcome.counted);
    if (outcome.has_native_profile)
        entry[keys::cell::native_profile.name] = native_profile_json(outcome.native_profile);
    if (!outcome.native_profile_absent.empty())
        entry[keys::cell::native_profile_absent.name] = outcome.native_profile_absent;
    return entry;
}

// A program's entry also says how it ran: its arguments and the directory
// it ran in (null: the run directory).
nlohmann::json files_json(const std::vector<Benchmark> &files)
{
    nlohmann::json out = nlohmann::json::array();
    for (const Benchmark &file : files) {
        nlohmann::json entry = {{keys::file::name.name, file.name},
                                {keys::file::path.name, file.path},
                                {keys::file::sha256.name, file.sha256}};
        // The presence of the program key is what marks an entry as a program; entries of other
        // files do not have it.
        if (file.program)
            entry[keys::file::program.name] = {{keys::file::arguments.name, file.arguments},
                                               {keys::file::directory.name, text_or_null(file.directory)}};
        out.push_back(entry);
    }
    return out;
}

} // namespace

// Turns the whole model into the document's text. The names in only are gathered first because
// each cell may need them, then the cells are built, and the document is put together around them.
std::string summary_text(const SweepSummary &summary)
{
    nlohmann::json cells = nlohmann::json::array();
    // One slot for each axis, found by the row's index. Only the benchmark's and the image's are
    // filled, and the tests guard front(), which must not be called on an empty list. With several
    // listed, the first is only a fallback for a cell that names none.
    std::vector<std::string> only(axes().size());
    if (!summary.benchmarks.empty())
        only[axis(AxisId::benchmark).index] = summary.benchmarks.front().name;
    if (!summary.images.empty())
        only[axis(AxisId::image).index] = summary.images.front().name;
    // Cells are numbered from 1 by their place in the model, so reordering the model renumbers
    // them.
    for (size_t i = 0; i < summary.cells.size(); ++i)
        cells.push_back(
            cell_json(static_cast<int>(i) + 1, summary.cells[i], only, summary.context.counted.has_value()));
    // The schema version is this code's own, whatever the model came from: one read from a version
    // 2 summary would be written as version 5. nlohmann::json keeps an object's keys sorted, so
    // the order of these lines does not decide the order in the text.
    nlohmann::json document = {
        {keys::document::schema.name, summary_schema},
        {keys::document::schema_version.name, summary_schema_version},
        {keys::document::benchmarks.name, files_json(summary.benchmarks)},
        {keys::document::images.name, files_json(summary.images)},
        {keys::document::version.name, summary.version},
        {keys::document::context.name, context_json(summary.context)},
        {keys::document::cells.name, cells},
    };
    return json_text(document);
}

} // namespace sweep
