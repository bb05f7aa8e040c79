// The history subcommand: from the store to the terminal, files and page.
#include "sweep/history/history.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include <fnmatch.h>

#include <fmt/format.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/history/git.h"
#include "sweep/history/history_page.h"
#include "sweep/history/store.h"
#include "sweep/model/context.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// The entries whose steps users accepted, per series: every entry of an
// accepted commit, in the cells and measures the acceptance names.
void mark_accepted(const std::vector<Acceptance> &acceptances, const std::vector<StoredEntry> &ordered,
                   std::vector<Series> *all)
{
    // The positions pushed index the commit-ordered entries, the same numbering that each
    // SeriesPoint's entry uses, so the series and its accepted list can be compared directly.
    // Marking against a differently ordered list would accept the wrong steps.
    for (Series &series : *all) {
        for (const Acceptance &acceptance : acceptances) {
            // An empty pattern covers every cell. With flags 0, fnmatch lets * match a slash and a
            // leading dot too, so "a*" takes in "a/b".
            if (!acceptance.cell_pattern.empty() &&
                fnmatch(acceptance.cell_pattern.c_str(), series.cell.c_str(), 0) != 0)
                continue;
            if (!acceptance.measure.empty() && acceptance.measure != series.measure)
                continue;
            // The search goes on after a hit, since one commit may have several entries and each
            // of them is accepted.
            for (size_t at = 0; at < ordered.size(); ++at)
                if (ordered[at].commit.id == acceptance.commit)
                    series.accepted.push_back(at);
        }
        // Two acceptances can cover the same entry, say one for every cell and one for this cell
        // alone. Unique drops only neighbouring duplicates, so the sort has to come first: 4, 2, 4
        // becomes 2, 4, 4 and then 2, 4.
        std::sort(series.accepted.begin(), series.accepted.end());
        series.accepted.erase(std::unique(series.accepted.begin(), series.accepted.end()), series.accepted.end());
    }
}

// Reads the store and puts its entries in commit order, builds the series over them, marks the
// accepted entries and detects change points per series. With gate set and no measure asked for,
// series the gate would not take are dropped before the detection, so check does no work on them.
HistoryView read_view(const HistoryOptions &options, const DetectionSettings &settings, bool gate)
{
    HistoryStore store(options.store, HistoryStore::Access::read);
    HistoryView view;
    view.store = options.store;
    view.measure_asked = !options.measure.empty();
    // This order is the numbering for everything after it: points, accepted entries and steps all
    // hold positions in view.entries, so the vector must not be reordered or shortened later.
    view.entries = in_commit_order(store.entries());
    std::vector<Series> all = build_series(view.entries, {options.cell_pattern, options.measure});
    view.acceptances = store.acceptances();
    mark_accepted(view.acceptances, view.entries, &all);
    // Where sweeps were paired with a reference, the gate takes the ratios,
    // which the machine's drift between sweeps does not move.
    bool paired = std::any_of(all.begin(), all.end(), [](const Series &one) { return one.paired; });
    // Whether a reference was used is decided over all the series, not per cell: once one series
    // is paired, an unpaired one is not gated, even where its measure is the one gated_measure
    // names for it.
    for (Series &series : all) {
        bool gated = series.measure == gated_measure(series) && (!paired || series.paired);
        if (gate && options.measure.empty() && !gated)
            continue;
        // Detection reads the series, so it has to run before the move below empties it; the gated
        // flag was worked out earlier for the same reason.
        AnalysedSeries analysed;
        analysed.detection = detect_change_points(series, settings);
        analysed.gated = gated;
        analysed.series = std::move(series);
        view.series.push_back(std::move(analysed));
    }
    return view;
}

// The gate over the view's gated series (every one shown where --measure
// named it).
GateResult gate_of(const HistoryView &view, const HistoryOptions &options)
{
    // The drift keeps GateSettings' default unless the user gave one; the percentage always comes
    // from the options. The segment lengths stay at their defaults, which gate_text relies on when
    // it quotes them.
    GateSettings settings;
    settings.fail_if_slower_percent = options.fail_if_slower_percent;
    if (options.drift_given)
        settings.drift_percent = options.drift_percent;
    std::vector<Series> series;
    for (const AnalysedSeries &analysed : view.series)
        if (analysed.gated || !options.measure.empty())
            series.push_back(analysed.series);
    // The entry count tells the gate which entry is newest, the one at position count - 1. It has
    // to be the count of all the view's entries, as a series may have no point at the newest one.
    return check_newest(series, view.entries.size(), DetectionSettings(), settings);
}

int check(const HistoryOptions &options, std::ostream &out)
{
    HistoryView view = read_view(options, DetectionSettings(), true);
    GateResult result = gate_of(view, options);
    // The status is changed before the text is made, because gate_text picks its wording, passing
    // or too little to judge, by the status it finds in the result.
    if (result.first_entries && options.pass_first_entries)
        result.status = gate_passed;
    out << gate_text(view, result, options.fail_if_slower_percent);
    return result.status;
}

std::string benchmarks_text(const std::vector<Benchmark> &benchmarks)
{
    std::string text;
    for (const Benchmark &benchmark : benchmarks)
        text += (text.empty() ? "" : ", ") + benchmark.name + " " + benchmark.sha256.substr(0, 12);
    return text;
}

/*
 * An entry takes the commit it is added under (HEAD by default), not the
 * one its benchmark was built from: a sweep added later, or several added
 * at once, land on one commit. Said where an entry shares its commit with
 * the last one before it, louder when their benchmarks differ.
 */
std::string same_commit_note(const StoredEntry &before, long long id, const std::vector<Benchmark> &benchmarks)
{
    // Name and hash decide whether two benchmarks are the same. The permutation test below ignores
    // their order and, given both ends, answers false for lists of unequal length: a, b equals b,
    // a, but a, a does not equal a, b.
    auto same = [](const Benchmark &a, const Benchmark &b) { return a.name == b.name && a.sha256 == b.sha256; };
    bool differ = !std::is_permutation(benchmarks.begin(), benchmarks.end(), before.benchmarks.begin(),
                                       before.benchmarks.end(), same);
    std::string commit = before.commit.id.empty() ? "no commit" : "commit " + short_commit(before.commit.id);
    if (!differ)
        return fmt::format("Entry {} has {}, as entry {} has: a sweep of the same build again.", id, commit,
                           before.id);
    return fmt::format("warning: entry {} has {}, as entry {} has, but its benchmark differs ({} against {}): "
                       "if it was built from another commit, this entry is filed under the wrong one; add a "
                       "sweep of an earlier commit with --commit REV",
                       id, commit, before.id, benchmarks_text(benchmarks), benchmarks_text(before.benchmarks));
}

/*
 * How an added entry was measured otherwise than the last entry of its
 * kind before it in commit order, once per change: its set-up (unless an
 * earlier entry shares it, whose series it joins) and each cell's image.
 * What build_series does over every entry, from the entries' heads and one
 * entry's cells, so that an add costs no more as the store grows.
 */
std::vector<std::string> series_started_anew(const HistoryStore &store, const std::vector<StoredEntry> &ordered,
                                             long long id, const SweepEntry &added)
{
    std::vector<std::string> changes;
    // The place is looked up in commit order, not order of adding, so a sweep of an old commit is
    // compared with what precedes that commit. If the id is not found, the loop below does not run
    // and no change is reported.
    auto at = std::find_if(ordered.begin(), ordered.end(), [&](const StoredEntry &one) { return one.id == id; });
    const StoredEntry *before = nullptr;
    bool joins = false;
    for (auto one = ordered.begin(); one != at && at != ordered.end(); ++one) {
        if (one->mode != added.mode)
            continue;
        // Overwritten at each match, so the nearest earlier entry of the same mode is left at the
        // end, while joins remembers whether any of them had this set-up. With set-ups A, B and
        // then A again, the third entry joins the first one's series and no set-up change is
        // reported.
        before = &*one;
        joins = joins || one->setup == added.setup;
    }
    if (!before)
        return changes;
    if (!joins && !(before->setup == added.setup))
        changes.push_back(setup_difference(before->setup, added.setup, " to "));
    for (const CellValues &earlier : store.cells_of(before->id)) {
        for (const CellValues &cell : added.cells) {
            // An image hash missing on either side says nothing about a change, so only two known
            // and different hashes count.
            if (cell.cell != earlier.cell || cell.image_sha256 == earlier.image_sha256 ||
                cell.image_sha256.empty() || earlier.image_sha256.empty())
                continue;
            std::string change = "image " + earlier.image_sha256.substr(0, 12) + " to " +
                                 cell.image_sha256.substr(0, 12);
            // A new image usually shows in many cells at once; the same pair of hashes is reported
            // once.
            if (std::find(changes.begin(), changes.end(), change) == changes.end())
                changes.push_back(change);
        }
    }
    return changes;
}

int add(const HistoryOptions &options, std::ostream &out)
{
    // Everything is read and checked before the store is touched.
    std::vector<SweepEntry> entries;
    // A summary that cannot be read throws here, before the store is opened for writing, so one
    // bad source among several leaves none of them added.
    for (const std::string &source : options.sources)
        entries.push_back(entry_from_summary(summary_path_of(source), options.reference));
    CommitInfo commit = find_commit(options.commit);
    HistoryStore store(options.store, HistoryStore::Access::write);
    std::vector<AddOutcome> outcomes = store.add(entries, commit, options.label, utc_timestamp());
    // The heads are read again after the add, so they include the entries just added: of two
    // sweeps added together, the second can be reported as sharing its commit with the first.
    std::vector<StoredEntry> stored = store.entries(HistoryStore::Detail::heads);
    std::vector<StoredEntry> ordered = in_commit_order(stored);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The outcomes run parallel to the entries. A sweep that is in the store already is no
        // error: it gets its line, the notes below are skipped, and the exit status is unaffected.
        if (!outcomes[i].added) {
            out << escape_unprintable(fmt::format("{} is in {} already, as entry {}: not added again.",
                                                  entries[i].source, options.store, outcomes[i].id))
                << "\n";
            continue;
        }
        out << escape_unprintable(fmt::format("Added {} to {} as entry {} (commit {}).", entries[i].source,
                                              options.store, outcomes[i].id,
                                              commit.id.empty() ? "none" : short_commit(commit.id)))
            << "\n";
        const StoredEntry *before = nullptr;
        for (const StoredEntry &entry : stored)
            if (entry.id < outcomes[i].id && entry.commit.id == commit.id)
                before = &entry;
        // Entries without a commit all have the same empty id, which does not make them sweeps of
        // one build, so nothing is said about them.
        if (before && !commit.id.empty())
            out << escape_unprintable(same_commit_note(*before, outcomes[i].id, entries[i].benchmarks)) << "\n";
        for (const std::string &change : series_started_anew(store, ordered, outcomes[i].id, entries[i]))
            out << escape_unprintable(fmt::format("Entry {} starts its series anew ({}): its values were "
                                                  "measured another way than the entries' before it, and are "
                                                  "compared only with values measured as they were.",
                                                  outcomes[i].id, change))
                << "\n";
    }
    return options.check ? check(options, out) : 0;
}

/*
 * A user accepts the step at a commit as the new level: the commit is one
 * an entry of the store has (its full id, a unique prefix of a hash, or a
 * name as given).
 */
int accept(const HistoryOptions &options, std::ostream &out)
{
    HistoryStore store(options.store, HistoryStore::Access::write);
    std::vector<StoredEntry> ordered = in_commit_order(store.entries(HistoryStore::Detail::heads));
    std::vector<std::string> matches;
    for (const StoredEntry &entry : ordered) {
        const std::string &id = entry.commit.id;
        bool exact = id == options.commit;
        // A prefix needs at least four characters and is tried only against ids of 40 characters,
        // the length of a full SHA-1 hash. A commit kept under a name, such as a tag, has to be
        // given whole.
        bool prefix = options.commit.size() >= 4 && id.size() == 40 && id.rfind(options.commit, 0) == 0;
        // An exact match replaces the prefixes gathered so far and ends the search, so a complete
        // id is never ambiguous.
        if (exact) {
            matches = {id};
            break;
        }
        // Several entries may share a commit; it is listed once, or it would look ambiguous with
        // itself.
        if (prefix && std::find(matches.begin(), matches.end(), id) == matches.end())
            matches.push_back(id);
    }
    if (matches.empty())
        throw Error(options.commit + ": no entry of " + options.store + " has that commit");
    if (matches.size() > 1)
        throw Error(options.commit + ": more than one commit of " + options.store + " begins so (" +
                    short_commit(matches[0]) + ", " + short_commit(matches[1]) + ")");
    // Needs no bound, because matches[0] was taken from these same entries. It stops at the
    // commit's first entry in commit order, the one named in the message.
    size_t at = 0;
    while (ordered[at].commit.id != matches[0])
        ++at;
    // The full id is stored, not the prefix typed, because mark_accepted compares whole ids and a
    // prefix would never match there.
    store.accept({matches[0], options.cell_pattern, options.measure, utc_timestamp()});
    std::string cells = options.cell_pattern.empty() ? "every cell" : "the cells matching " + options.cell_pattern;
    std::string measures = options.measure.empty() ? "every measure" : options.measure;
    out << escape_unprintable(fmt::format("Accepted the step at commit {} (entry {}) as the level of {}, {}: the "
                                          "gate judges them against the entries from there on.",
                                          short_commit(matches[0]), ordered[at].id, cells, measures))
        << "\n";
    return 0;
}

} // namespace

int run_history(const HistoryOptions &options, std::ostream &out)
{
    switch (options.action) {
    case HistoryAction::add:
        return add(options, out);
    case HistoryAction::check:
        return check(options, out);
    case HistoryAction::accept:
        return accept(options, out);
    case HistoryAction::show:
        out << history_text(read_view(options, DetectionSettings(), false));
        return 0;
    case HistoryAction::export_files: {
        std::vector<NamedPath> outputs;
        if (!options.json_path.empty())
            outputs.push_back({"--json", options.json_path});
        if (!options.csv_path.empty())
            outputs.push_back({"--csv", options.csv_path});
        // A clash between the outputs and the store is looked for before anything is read or
        // written, so that an export cannot replace the history it was made from.
        check_outputs_apart("history export", {{"the store", options.store}}, outputs);
        HistoryView view = read_view(options, DetectionSettings(), false);
        if (!options.json_path.empty())
            write_file_atomically(options.json_path, json_text(history_json(view)));
        if (!options.csv_path.empty())
            write_file_atomically(options.csv_path, history_csv(view));
        return 0;
    }
    case HistoryAction::report: {
        std::string page = options.output_dir + "/history.html";
        check_outputs_apart("history report", {{"the store", options.store}}, {{"the page", page}});
        HistoryView view = read_view(options, DetectionSettings(), false);
        // The view was read ungated so that the page can show every series; gate_of picks out
        // those the gate takes.
        view.gate = gate_of(view, options);
        view.gate_percent = options.fail_if_slower_percent;
        // The error_code overload does not throw for file system errors, so a failure reaches the
        // user as the program's own Error. A directory that exists already is not a failure.
        std::error_code error;
        std::filesystem::create_directories(options.output_dir, error);
        if (error)
            throw Error("cannot make " + options.output_dir + ": " + error.message());
        write_file_atomically(page, history_page(view));
        out << escape_unprintable("Output: " + page) << "\n";
        return 0;
    }
    }
    return 0;
}

} // namespace sweep
