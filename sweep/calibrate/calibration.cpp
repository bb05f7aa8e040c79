// Matching a timed and a counted sweep's cells, fitting the per-library
// model, judging both models over the pairs, and calibration.json.
#include "sweep/calibrate/calibration.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "sweep/judging/shift_statistics.h"
#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/model/axes.h"
#include "sweep/model/measures.h"
#include "sweep/model/statistics.h"
#include "sweep/plan/matrix.h"

namespace sweep {

namespace {

// The one axis two cells differ in, or "" when they differ in none or more.
std::string differing_axis(const Cell &a, const Cell &b)
{
    // Stays empty until a row differs. A second differing row empties the answer again, so ""
    // covers both identical cells and cells too far apart to compare, and calibrate skips both.
    std::string differs;
    for (const Axis &row : axes()) {
        // Values are compared as the axis writes them. Cells that differ in depth alone give that
        // row's name, while cells that differ in depth and in one more axis give "".
        if (row.text(a) == row.text(b))
            continue;
        if (!differs.empty())
            return "";
        differs = row.name;
    }
    return differs;
}

/*
 * The candidate's cost over the baseline's from runs paired by round: the
 * Hodges-Lehmann estimate of the per-round log ratios and its interval.
 */
void native_ratio(const CalibrationCell &baseline, const CalibrationCell &candidate, CalibrationPair *pair)
{
    // Runs are paired by round number and not by position, because a run dropped for a zero rate
    // shifts the positions after it. If a round occurs twice, the later run's time stays.
    std::map<int, double> by_round;
    for (std::size_t i = 0; i < baseline.rounds.size(); ++i)
        by_round[baseline.rounds[i]] = baseline.native_seconds[i];
    std::vector<double> logs;
    for (std::size_t i = 0; i < candidate.rounds.size(); ++i) {
        // A round that one of the cells lacks is left out. Baseline rounds 0, 1, 2 against
        // candidate rounds 1, 2, 3 give two log ratios, those of rounds 1 and 2.
        auto found = by_round.find(candidate.rounds[i]);
        if (found != by_round.end())
            logs.push_back(std::log(candidate.native_seconds[i] / found->second));
    }
    // On the log scale twice and half as slow lie equally far from 0. The exponentials below turn
    // the shift back into ratios, so a shift of 0 becomes a ratio of 1.
    Shift shift = paired_shift(logs);
    pair->native = std::exp(shift.estimate);
    pair->native_low = std::exp(shift.low);
    pair->native_high = std::exp(shift.high);
    pair->confidence = shift.confidence;
    // With no round in common there is nothing to pair, so the ratio of the two medians takes the
    // estimate's place and the interval shrinks to that one point.
    if (logs.empty()) {
        pair->native = candidate.native / baseline.native;
        pair->native_low = pair->native_high = pair->native;
    }
}

// The member pointer picks the ratio to judge, so the fixed formula and the fitted model are
// scored by the same rules. A native ratio of 1.25 with interval 1.1 to 1.4 and a model ratio of
// 0.9 give an error of -28 %, and count as one inverted pair.
ModelError error_of(const std::vector<CalibrationPair> &pairs, double CalibrationPair::*ratio)
{
    ModelError error;
    double squares = 0.0;
    for (const CalibrationPair &pair : pairs) {
        double percent = ratio_error_percent(pair.*ratio, pair.native);
        error.worst_percent = std::max(error.worst_percent, std::fabs(percent));
        squares += percent * percent;
        // At most one of these two holds for a pair, and neither does when the interval contains
        // 1. Such a pair adds to the percentages but cannot be inverted, nor can a model ratio of
        // exactly 1.
        bool native_higher = pair.native_low > 1.0;
        bool native_lower = pair.native_high < 1.0;
        if ((native_higher && pair.*ratio < 1.0) || (native_lower && pair.*ratio > 1.0))
            ++error.inverted;
    }
    // Without pairs the division would be 0 by 0, so the error keeps its zeros.
    if (!pairs.empty())
        error.rms_percent = std::sqrt(squares / static_cast<double>(pairs.size()));
    return error;
}

} // namespace

double ratio_error_percent(double model, double native)
{
    // The sign tells the direction: model 1.2 against native 1.0 gives +20, and 0.5 against 1.0
    // gives -50. The native ratio must not be 0.
    return 100.0 * (model / native - 1.0);
}

Calibration calibrate(const SweepSummary &timed, const SweepSummary &counted, const std::string &model)
{
    // Checked before the cells are matched, so that a mistyped name is reported as such and not as
    // a shortage of cells. Past this point a name other than call_model_name means the per-library
    // model.
    if (model != library_model_name && model != call_model_name)
        throw Error("no cost model is named \"" + model + "\": calibrate fits " + library_model_name + " or " +
                    call_model_name);
    Calibration calibration;
    calibration.version = timed.version;
    calibration.date = timed.context.started;
    calibration.machine = timed.context.machine;
    calibration.command_line = timed.context.command_line;
    calibration.timed_runs = timed.context.runs;
    calibration.run_seconds = timed.context.run_seconds;
    calibration.cpus = timed.context.cpus ? timed.context.cpus->used : "";
    calibration.counted_frames = counted.context.frames;
    // Holds pointers into counted.cells, which must stay unchanged while the timed cells are
    // matched. Cells without a positive cycle count stay out, because the pairs further down
    // divide by that count.
    std::map<std::string, const CellOutcome *> counted_cells;
    for (const CellOutcome &outcome : counted.cells)
        if (outcome.has_counted && outcome.counted.median.estimated_cycles > 0.0)
            counted_cells[cell_key(outcome.cell)] = &outcome;
    for (const CellOutcome &outcome : timed.cells) {
        auto found = counted_cells.find(cell_key(outcome.cell));
        const std::vector<double> &rates = frame_rates(outcome);
        // A timed cell is dropped without an error when it has no counted partner or no rates. The
        // total is checked once the loop is done.
        if (found == counted_cells.end() || rates.empty())
            continue;
        CalibrationCell cell;
        cell.key = found->first;
        cell.cell = outcome.cell;
        for (std::size_t i = 0; i < rates.size(); ++i) {
            // Drops a rate of 0, whose seconds a frame would be infinite, and also a NaN, which
            // fails the comparison. Time and round are pushed together below, so the two vectors
            // keep one index.
            if (!(rates[i] > 0.0))
                continue;
            cell.native_seconds.push_back(1.0 / rates[i]);
            // Where the outcome lists fewer rounds than rates, the run's position serves as its
            // round. With rounds {4, 5} and three rates, the third run gets round 2.
            cell.rounds.push_back(i < outcome.rounds.size() ? outcome.rounds[i] : static_cast<int>(i));
        }
        if (cell.native_seconds.empty())
            continue;
        // The median of seconds a frame. 50, 100 and 200 frames a second become 0.02, 0.01 and
        // 0.005 seconds, with median 0.01.
        cell.native = median(cell.native_seconds);
        cell.estimated_cycles = found->second->counted.median.estimated_cycles;
        cell.libraries = found->second->counted.libraries;
        cell.sdl_calls = found->second->counted.sdl_calls;
        cell.program = found->second->counted.program;
        calibration.cells.push_back(cell);
    }
    // Counts the cells that survived the matching and the filters above, not the cells planned.
    // With three, each leave-one-out fit still has two cells to work from.
    if (calibration.cells.size() < 3)
        throw Error("a calibration needs three cells or more both timed and counted; " +
                    std::to_string(calibration.cells.size()) + " were");
    // counts and seconds are built in the order of calibration.cells. The index i means the same
    // cell in all three, and in left_out below, so none may be sorted or filtered alone.
    std::vector<CountedCell> counts;
    std::vector<double> seconds;
    for (const CalibrationCell &cell : calibration.cells) {
        CountedCell count;
        count.median.estimated_cycles = cell.estimated_cycles;
        count.libraries = cell.libraries;
        count.sdl_calls = cell.sdl_calls;
        count.program = cell.program;
        count.depth = cell.cell.depth;
        counts.push_back(count);
        seconds.push_back(cell.native);
    }
    // The per-depth model needs enough cells at each depth that occurs. This is tested before the
    // fit so that the message can name the depth that falls short.
    if (model == call_model_name) {
        std::map<int, int> at_depth;
        for (const CalibrationCell &cell : calibration.cells)
            ++at_depth[cell.cell.depth];
        for (const auto &[depth, cells] : at_depth)
            if (cells < call_model_cells_per_depth)
                throw Error(std::string(call_model_name) + " fits each depth from its own cells: give " +
                            std::to_string(depth) + " bpp " + std::to_string(call_model_cells_per_depth) +
                            " cells or more (" + std::to_string(cells) + " was timed and counted)");
    }
    std::vector<std::string> terms = model == call_model_name ? call_terms(counts) : library_terms(counts);
    calibration.model = fit_cost_model(model, terms, counts, seconds);
    // Each cell gets two predictions: modelled, from the fit to all the cells, and left_out, from
    // a fit that did not see it. The errors use left_out, so that the model is not judged on the
    // data it was fitted to.
    std::vector<double> left_out = leave_one_out(terms, counts, seconds);
    for (std::size_t i = 0; i < calibration.cells.size(); ++i) {
        calibration.cells[i].modelled = modelled_cost(calibration.model, counts[i]);
        calibration.cells[i].left_out = left_out[i];
    }
    // Visits each two cells once, with the earlier one as baseline. Four cells of a 2 x 2 plan
    // give six combinations, and the four that differ in a single axis become pairs.
    for (std::size_t a = 0; a < calibration.cells.size(); ++a) {
        for (std::size_t b = a + 1; b < calibration.cells.size(); ++b) {
            const CalibrationCell &baseline = calibration.cells[a];
            const CalibrationCell &candidate = calibration.cells[b];
            std::string axis = differing_axis(baseline.cell, candidate.cell);
            if (axis.empty())
                continue;
            CalibrationPair pair;
            pair.axis = axis;
            pair.baseline = a;
            pair.candidate = b;
            native_ratio(baseline, candidate, &pair);
            // Like the native ratio, both model ratios are candidate over baseline in cost, so
            // above 1 means that the candidate is dearer.
            pair.fixed = candidate.estimated_cycles / baseline.estimated_cycles;
            pair.left_out = candidate.left_out / baseline.left_out;
            calibration.pairs.push_back(pair);
        }
    }
    calibration.fixed_error = error_of(calibration.pairs, &CalibrationPair::fixed);
    calibration.model_error = error_of(calibration.pairs, &CalibrationPair::left_out);
    return calibration;
}

namespace {

// The key names here are those read_error looks up. Renaming one here alone makes read_calibration
// refuse the new files.
nlohmann::json error_json(const ModelError &error)
{
    return {{"worst_percent", error.worst_percent},
            {"rms_percent", error.rms_percent},
            {"inverted_pairs", error.inverted}};
}

} // namespace

std::string calibration_json(const Calibration &calibration)
{
    nlohmann::json cells = nlohmann::json::array();
    for (const CalibrationCell &cell : calibration.cells) {
        nlohmann::json libraries = nlohmann::json::object();
        for (const LibraryCost &library : cell.libraries)
            libraries[library.library] = library.self;
        // Keyed by function and library together, so that one function's costs in two libraries
        // stay two entries instead of one overwriting the other.
        nlohmann::json sdl_calls = nlohmann::json::object();
        for (const SdlCallCost &call : cell.sdl_calls)
            sdl_calls[call.function + ":" + call.library] = call.inclusive;
        cells.push_back({{"key", cell.key},
                         {"native_seconds", cell.native},
                         {"native_runs", cell.native_seconds},
                         {"rounds", cell.rounds},
                         {counted_measure(&CountedMeasures::estimated_cycles).name, cell.estimated_cycles},
                         {"modelled_seconds", cell.modelled},
                         {"left_out_seconds", cell.left_out},
                         {"libraries", libraries},
                         {"sdl_calls", sdl_calls}});
    }
    nlohmann::json pairs = nlohmann::json::array();
    // Pairs hold indices into the cells. The file gets the cells' keys instead, so that a pair can
    // be read without counting through the list.
    for (const CalibrationPair &pair : calibration.pairs)
        pairs.push_back({{"axis", pair.axis},
                         {"baseline", calibration.cells[pair.baseline].key},
                         {"candidate", calibration.cells[pair.candidate].key},
                         {"native_ratio", pair.native},
                         {"native_low", pair.native_low},
                         {"native_high", pair.native_high},
                         {"confidence", pair.confidence},
                         {"fixed_ratio", pair.fixed},
                         {"model_ratio", pair.left_out}});
    const MachineFacts &machine = calibration.machine;
    nlohmann::json out = {
        {"calibration_version", calibration_file_version},
        {"tool", "spritebench-sweep"},
        {"version", calibration.version},
        {"date", calibration.date},
        {"machine",
         {{"hostname", machine.hostname},
          {"cpu_model", machine.cpu_model},
          {"os", machine.os},
          {"kernel", machine.kernel},
          {"machine", machine.machine}}},
        {"plan",
         {{"command_line", calibration.command_line},
          {"timed_runs", calibration.timed_runs},
          {"run_seconds", calibration.run_seconds},
          {"cpus", calibration.cpus},
          {"counted_frames", calibration.counted_frames}}},
        {"model",
         {{"name", calibration.model.name},
          {"unit", "seconds a frame"},
          {"terms", calibration.model.terms},
          {"weights", calibration.model.weights}}},
        {"error",
         {{"fixed", error_json(calibration.fixed_error)}, {"model", error_json(calibration.model_error)}}},
        {"cells", cells},
        {"pairs", pairs},
    };
    return out.dump(1) + "\n";
}

namespace {

// Carries only what is wrong with the content. The helpers below throw it without knowing the
// path, and read_calibration catches it and puts the path in front.
struct Malformed {
    std::string what;
};

// The result refers into the object passed in, so the parsed document must outlive it. where is
// the object's own path and gives messages such as "model.terms is missing".
const nlohmann::json &key(const nlohmann::json &object, const char *name, const std::string &where)
{
    if (!object.is_object())
        throw Malformed{where + " is not an object"};
    auto found = object.find(name);
    if (found == object.end())
        throw Malformed{where + "." + name + " is missing"};
    return *found;
}

double number(const nlohmann::json &value, const std::string &where)
{
    // The type is tested first, because get would throw the library's own exception on a string.
    // Integers pass too and come back as double.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw Malformed{where + " is not a number"};
    return value.get<double>();
}

std::string text(const nlohmann::json &value, const std::string &where)
{
    if (!value.is_string())
        throw Malformed{where + " is not a string"};
    return value.get<std::string>();
}

ModelError read_error(const nlohmann::json &in, const std::string &where)
{
    ModelError error;
    error.worst_percent = number(key(in, "worst_percent", where), where + ".worst_percent");
    error.rms_percent = number(key(in, "rms_percent", where), where + ".rms_percent");
    error.inverted = static_cast<int>(number(key(in, "inverted_pairs", where), where + ".inverted_pairs"));
    return error;
}

} // namespace

/*
 * What a counted sweep needs of a calibration: its model, its errors and
 * where it came from; the cells and pairs are for the reader of the file.
 */
Calibration read_calibration(const std::string &path)
{
    // Stands outside the try, as a failure to read the file is a different matter from wrong
    // content and does not get the message built below.
    std::string content = read_file(path);
    try {
        nlohmann::json in;
        try {
            in = nlohmann::json::parse(content);
        } catch (const nlohmann::json::exception &) {
            // Turns the parser's exception into Malformed, so that broken JSON is reported in the
            // same form as a missing key.
            throw Malformed{"it is not JSON"};
        }
        // The version is tested before the other keys, so that a file of another layout is refused
        // for its version and not for some key it happens to lack.
        const nlohmann::json &version = key(in, "calibration_version", "the file");
        if (!version.is_number_integer() || version.get<int>() != calibration_file_version)
            throw Malformed{"calibration_version is not " + std::to_string(calibration_file_version)};
        Calibration calibration;
        calibration.version = text(key(in, "version", "the file"), "version");
        calibration.date = text(key(in, "date", "the file"), "date");
        const nlohmann::json &machine = key(in, "machine", "the file");
        calibration.machine.hostname = text(key(machine, "hostname", "machine"), "machine.hostname");
        calibration.machine.cpu_model = text(key(machine, "cpu_model", "machine"), "machine.cpu_model");
        const nlohmann::json &model = key(in, "model", "the file");
        calibration.model.name = text(key(model, "name", "model"), "model.name");
        const nlohmann::json &terms = key(model, "terms", "model");
        const nlohmann::json &weights = key(model, "weights", "model");
        // Terms and weights belong together by index, so a difference in length would leave a term
        // without a weight. A model with no terms is refused as well.
        if (!terms.is_array() || !weights.is_array() || terms.size() != weights.size() || terms.empty())
            throw Malformed{"model.terms and model.weights are not two lists of one length"};
        for (std::size_t i = 0; i < terms.size(); ++i) {
            std::string where = "model.weights[" + std::to_string(i) + "]";
            calibration.model.terms.push_back(text(terms[i], "model.terms[" + std::to_string(i) + "]"));
            double weight = number(weights[i], where);
            // A negative weight would let more counted work lower the predicted time.
            if (weight < 0.0)
                throw Malformed{where + " is below 0"};
            calibration.model.weights.push_back(weight);
        }
        const nlohmann::json &errors = key(in, "error", "the file");
        calibration.fixed_error = read_error(key(errors, "fixed", "error"), "error.fixed");
        calibration.model_error = read_error(key(errors, "model", "error"), "error.model");
        return calibration;
    } catch (const Malformed &malformed) {
        throw Error(path + " is not a calibration of spritebench-sweep: " + malformed.what);
    }
}

std::string model_summary(const Calibration &calibration)
{
    char figures[160];
    // The figures are those of the leave-one-out ratios, not of the fit to all the cells. snprintf
    // cuts the text at the buffer's size instead of writing past it.
    std::snprintf(figures, sizeof figures, "%.1f %% rms, %.1f %% at worst", calibration.model_error.rms_percent,
                  calibration.model_error.worst_percent);
    return calibration.model.name + " (fitted " + calibration.date.substr(0, 10) + " on " +
           calibration.machine.hostname + "; leave-one-out error of cell pairs against native time " + figures +
           ")";
}

} // namespace sweep
