// The history store through spritebench-sweep history: what an entry keeps,
// the commit it takes from git, adding twice, stores it refuses, concurrent
// adders, and a killed add.
#include <signal.h>

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "sweep/error.h"
#include "sweep/files.h"
#include "sweep/history/entry.h"
#include "sweep/history/series.h"
#include "sweep/history/store.h"
#include "sweep/process/process.h"
#include "tests/support/history_support.h"

namespace fs = std::filesystem;

namespace {

// One value of an SQL query on the store, as text; "" when there is none.
std::string sql_value(const std::string &store, const std::string &query)
{
    sqlite3 *db = nullptr;
    std::string value;
    // Opened without SQLITE_OPEN_CREATE, so a query on a store that is missing returns "" and
    // leaves no empty file behind. Read-write access lets SQLite roll back a journal that a killed
    // writer left, which a read-only connection could not do.
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // The order of the && chain matters: a column may be read only after sqlite3_step has
        // returned a row, and its text is a null pointer for an SQL NULL. A bad query, no row, a
        // NULL and an empty text all come back as "", so a test that expects "" cannot tell them
        // apart.
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = std::string(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
        // The text is copied into value above, because finalizing frees the column's memory. When
        // the prepare failed, statement is still null and this call does nothing.
        sqlite3_finalize(statement);
    }
    // Also runs after a failed open, since SQLite normally hands out a handle then too and it has
    // to be released.
    sqlite3_close(db);
    return value;
}

// Changes a store behind the program's back. It returns void because ASSERT_EQ needs that; a
// failed ASSERT_EQ leaves this function alone and the calling test goes on.
void sql_run(const std::string &store, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // Plain sqlite3_open creates a file that does not exist, unlike the open in sql_value. The
    // "other_database" case relies on it to get its database.
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // sqlite3_exec runs each statement of the string in turn and stops at the first error, so one
    // call can drop several tables and then set user_version.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Runs one git command in repo and returns the first line of its output, or all of it when there
// is no newline, as find then gives npos. A failure is recorded with EXPECT_EQ, since ASSERT_EQ
// cannot be used in a function that returns a value.
std::string git(const std::string &repo, const std::vector<std::string> &arguments,
                const Environment &environment = {})
{
    // The identity is passed with -c, so that commits work on a machine where git has no user
    // configured. These options belong to git itself and have to stand before the subcommand,
    // which is why the caller's arguments are appended after them.
    std::vector<std::string> argv = {"/usr/bin/env", "git",         "-C", repo,
                                     "-c",           "user.name=t", "-c", "user.email=t@t"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun run = run_process(argv, environment, repo);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out.substr(0, run.out.find('\n'));
}

// A repository with a commit dated `date`; its hash.
std::string commit_in(const std::string &repo, const std::string &date)
{
    fs::create_directories(repo);
    // The repository is initialised on the first call only, so later calls with the same path
    // stack their commits on top of each other and HEAD moves to the newest.
    if (!fs::exists(repo + "/.git"))
        git(repo, {"init", "-q"});
    // --allow-empty gives a commit without any file to change. Both of git's dates are set, so the
    // tests get the date they name whichever of the two is read, and the hash does not depend on
    // the clock.
    git(repo, {"commit", "-q", "--allow-empty", "-m", "at " + date},
        {{"GIT_COMMITTER_DATE", date}, {"GIT_AUTHOR_DATE", date}});
    return git(repo, {"rev-parse", "HEAD"});
}

} // namespace

TEST(HistoryStore, KeepsEveryCellsMeasuresAndTheWholeSummary)
{
    TempDir dir;
    std::string sweep_dir = write_test_summary(dir, "s", {{100, runs_around(5000)}, {1000, runs_around(900)}},
                                               "2026-01-02T03:04:05.678Z");
    sweep::SweepEntry entry = sweep::entry_from_summary(sweep::summary_path_of(sweep_dir));
    {
        // The writing store lives in a scope of its own and is closed before the reading one is
        // opened. What is checked below therefore comes from the file and not from anything the
        // writer kept in memory.
        sweep::HistoryStore store(dir.file("h.sqlite"), sweep::HistoryStore::Access::write);
        std::vector<sweep::AddOutcome> added = store.add({entry}, {"abc", "2026-01-01T00:00:00Z"}, "first", "now");
        ASSERT_EQ(added.size(), 1u);
        EXPECT_TRUE(added[0].added);
    }
    sweep::HistoryStore store(dir.file("h.sqlite"), sweep::HistoryStore::Access::read);
    std::vector<sweep::StoredEntry> entries = store.entries();
    ASSERT_EQ(entries.size(), 1u);
    const sweep::StoredEntry &stored = entries[0];
    EXPECT_EQ(stored.commit.id, "abc");
    EXPECT_EQ(stored.commit.time, "2026-01-01T00:00:00Z");
    EXPECT_EQ(stored.label, "first");
    EXPECT_EQ(stored.started, "2026-01-02T03:04:05.678Z");
    EXPECT_EQ(stored.machine, "testhost (Test CPU)");
    ASSERT_EQ(stored.benchmarks.size(), 1u);
    EXPECT_EQ(stored.benchmarks[0].sha256, std::string(64, 'a'));
    ASSERT_EQ(stored.cells.size(), 2u);
    EXPECT_EQ(stored.cells[1].cell, "system dummy 640x480 8bpp none 1000");
    ASSERT_EQ(stored.cells[1].measures.size(), 6u);
    const sweep::MeasureValue &fps = stored.cells[1].measures[0];
    EXPECT_EQ(fps.name, "fps");
    EXPECT_DOUBLE_EQ(fps.value, 900.0);
    // Nine runs: the 2nd and 8th smallest bound the median at 96 %.
    EXPECT_DOUBLE_EQ(fps.low, 900.0 * (1.0 - 0.0075));
    // The 96 % is 1 - 2 * (1 + 9) / 512: the interval misses the median only when at most one of
    // the nine runs falls on one side of it. For a median of 900 the expected bounds are 893.25
    // and 906.75.
    EXPECT_DOUBLE_EQ(fps.high, 900.0 * (1.0 + 0.0075));
    EXPECT_EQ(fps.runs, 9);
    // Every measure of the table that the cell has, none other.
    std::vector<std::string> names;
    for (const sweep::MeasureValue &measure : stored.cells[1].measures)
        names.push_back(measure.name);
    // Comparing whole vectors checks the order as well as the set, so the indexes used here, 0 for
    // fps and 1 for user_s, hold.
    EXPECT_EQ(names, (std::vector<std::string>{"fps", "user_s", "system_s", "max_rss_kib", "voluntary_switches",
                                               "involuntary_switches"}));
    EXPECT_DOUBLE_EQ(stored.cells[1].measures[1].value, 0.54);
    EXPECT_FALSE(stored.cells[1].measures[1].larger_is_better);
    // The summary as it was, byte for byte, and a schema readers can check.
    EXPECT_EQ(sql_value(dir.file("h.sqlite"), "SELECT summary FROM entries"),
              sweep::read_file(sweep_dir + "/summary.json"));
    // SQLite keeps user_version and application_id in the file's header, where a reader can check
    // them before it relies on any table.
    EXPECT_EQ(sql_value(dir.file("h.sqlite"), "PRAGMA user_version"),
              std::to_string(sweep::history_schema_version));
    EXPECT_EQ(sql_value(dir.file("h.sqlite"), "PRAGMA application_id"),
              std::to_string(sweep::history_application_id));
}

// An add whose write fails on the way lands none of its entries, those
// written before the failure included, and leaves the store open to the
// next transaction: a read, then an add.
struct FailedAdd {
    // Becomes part of the test's name through the generator below.
    const char *name;
    std::vector<bool> entries_bad; // per entry of the add: a write of it fails
};

// Runs one scenario with the failing entry at different positions of the add, so that it covers a
// failure before anything was written and failures after one and two entries went in.
class StoreTransaction : public ::testing::TestWithParam<FailedAdd> {};

TEST_P(StoreTransaction, AFailedAddLandsNothingAndTheStoreStaysUsable)
{
    // Builds the least an entry needs, without a summary file on disk. The digest goes into both
    // source and summary_sha256, so the entries of one add differ from each other and a bad one
    // can fail for its benchmarks alone.
    auto entry = [](const std::string &digest, bool bad) {
        sweep::SweepEntry made;
        made.source = digest + "/summary.json";
        made.summary_text = "{}";
        made.summary_sha256 = digest;
        made.mode = "wall-clock";
        made.benchmarks = {{"spritebench", "/bin/spritebench", std::string(64, 'a')}};
        // Two benchmarks of one name break the benchmarks' key.
        if (bad)
            made.benchmarks.push_back(made.benchmarks.front());
        made.cells = {{"system dummy 640x480 8bpp none 100", "ok", {}, ""}};
        return made;
    };
    TempDir dir;
    sweep::HistoryStore store(dir.file("h.sqlite"), sweep::HistoryStore::Access::write);
    std::vector<sweep::SweepEntry> entries;
    for (size_t i = 0; i < GetParam().entries_bad.size(); ++i)
        entries.push_back(entry("s" + std::to_string(i), GetParam().entries_bad[i]));
    // All entries go into a single add call. With {false, true} the entry s0 is written first and
    // s1 then breaks the key, so the throw has to take s0 back as well.
    EXPECT_THROW(store.add(entries, {"abc", "2026-01-01T00:00:00Z"}, "first", "now"), sweep::Error);
    EXPECT_TRUE(store.entries().empty());
    // Asked over a second connection, which sees committed data only. Counting cells as well shows
    // that no rows of a rolled back entry stay behind in another table.
    EXPECT_EQ(sql_value(dir.file("h.sqlite"), "SELECT count(*) FROM cells"), "0");
    // Adds again through the same store object. SQLite refuses a BEGIN while a transaction is
    // open, so a failed add that left its transaction unfinished would show here.
    std::vector<sweep::AddOutcome> added = store.add({entry("good", false)}, {"abc", "2026-01-01T00:00:00Z"},
                                                     "second", "now");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].added);
    std::vector<sweep::StoredEntry> stored = store.entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].label, "second");
}

INSTANTIATE_TEST_SUITE_P(Adds, StoreTransaction,
                         ::testing::Values(FailedAdd{"first_entry", {true}},
                                           FailedAdd{"after_a_written_entry", {false, true}},
                                           FailedAdd{"after_two_written_entries", {false, false, true}}),
                         [](const ::testing::TestParamInfo<FailedAdd> &test) {
                             // GoogleTest takes names made of letters, digits and underscores,
                             // each used once within a suite. A name with a space or a hyphen, or
                             // a repeated one, stops the test program from running.
                             return std::string(test.param.name);
                         });

TEST(HistoryAdd, TheSameSummaryTwiceIsANoOpThatSaysSo)
{
    TempDir dir;
    std::string sweep_dir = write_test_summary(dir, "s", {{100, runs_around(5000)}}, "2026-01-02T03:04:05.678Z");
    ProgramRun first = run_history(dir, {"add", sweep_dir, "--store", "h.sqlite"});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_NE(first.out.find("as entry 1"), std::string::npos) << first.out;
    // The second add names summary.json itself where the first named its directory. Both lead to
    // the same summary, so the way the path is written must not make it a new entry.
    ProgramRun again = run_history(dir,
                                   {"add", sweep_dir + "/summary.json", "--store", "h.sqlite", "--label", "x"});
    EXPECT_EQ(again.exit_status, 0) << again.err;
    EXPECT_NE(again.out.find("already, as entry 1: not added again"), std::string::npos) << again.out;
    // The expected "1 " is one entry with an empty label: the "x" of the second add was not
    // written over it. A NULL label would make the whole concatenation NULL and the result "", so
    // the label is also shown to be kept as empty text.
    EXPECT_EQ(sql_value(dir.file("h.sqlite"), "SELECT count(*) || ' ' || max(label) FROM entries"), "1 ");
}

// The commit and its date from git in a work tree, or a name as given
// outside one; series in commit order whatever the order of adding.
TEST(HistoryAdd, TakesTheCommitFromGitAndOrdersByCommitDate)
{
    TempDir dir;
    std::string repo = dir.file("repo");
    std::string older = commit_in(repo, "2026-03-01T10:00:00Z");
    std::string newer = commit_in(repo, "2026-03-02T10:00:00Z");
    std::string a = write_test_summary(dir, "a", {{100, runs_around(5000)}}, "2026-03-05T00:00:00.000Z");
    std::string b = write_test_summary(dir, "b", {{100, runs_around(4000)}}, "2026-03-06T00:00:00.000Z");
    std::string store = dir.file("h.sqlite");

    // The newer commit's sweep is added first, from HEAD.
    ProgramRun head = run_history(dir, {"add", a, "--store", store}, repo);
    ASSERT_EQ(head.exit_status, 0) << head.err;
    // Only the first eight characters of the hash are given. The query for entry 2 below expects
    // the full hash, so the name has to be resolved through git before it is stored.
    ProgramRun named = run_history(dir, {"add", b, "--store", store, "--commit", older.substr(0, 8)}, repo);
    ASSERT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(sql_value(store, "SELECT commit_id || ' ' || commit_time FROM entries WHERE id = 1"),
              newer + " 2026-03-02T10:00:00Z");
    EXPECT_EQ(sql_value(store, "SELECT commit_id FROM entries WHERE id = 2"), older);

    sweep::HistoryStore opened(store, sweep::HistoryStore::Access::read);
    // Entry 1 has both the lower id and the earlier start (5 March against 6 March), yet belongs
    // to the newer commit. Sorting by id or by start would put it first; only the commit's date
    // puts it second.
    std::vector<sweep::StoredEntry> ordered = sweep::in_commit_order(opened.entries());
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].commit.id, older);
    EXPECT_EQ(ordered[1].commit.id, newer);

    ProgramRun unknown = run_history(dir, {"add", a, "--store", dir.file("other.sqlite"), "--commit", "nosuch"},
                                     repo);
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(lines_of(unknown.err).size(), 1u) << unknown.err;
    EXPECT_NE(unknown.err.find("--commit nosuch: git finds no such commit here"), std::string::npos)
        << unknown.err;
    // A refused commit must not leave a new store behind, or the next command would find a store
    // with nothing in it.
    EXPECT_FALSE(fs::exists(dir.file("other.sqlite")));

    // Outside a work tree the name is kept as it is, with no date.
    ProgramRun outside = run_history(dir, {"add", a, "--store", dir.file("free.sqlite"), "--commit", "v1.2"});
    ASSERT_EQ(outside.exit_status, 0) << outside.err;
    // The bar in the query separates an empty date from a missing one: a NULL commit_time would
    // make the whole text NULL and sql_value would return "" instead of "v1.2|".
    EXPECT_EQ(sql_value(dir.file("free.sqlite"), "SELECT commit_id || '|' || commit_time FROM entries"), "v1.2|");
}

namespace {

struct RefusedStore {
    const char *name;
    // The text expected right after the store's path and a colon in the one line on stderr.
    std::string message_part;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name,
// where it would otherwise dump the struct's bytes. It has to stay in the namespace of the type
// for that.
void PrintTo(const RefusedStore &c, std::ostream *out)
{
    *out << c.name;
}

// Makes the file (or directory) the case names at path.
void make_refused(const std::string &name, const std::string &path, const TempDir &dir)
{
    // A name without a branch here makes nothing at path, so a new row of the table below needs
    // its branch as well.
    std::string what = name;
    if (what == "text_file") {
        sweep::write_file_atomically(path, "not a database, just some text that is long enough to be read\n");
    } else if (what == "other_database") {
        sql_run(path, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')");
    } else if (what == "other_version") {
        std::string sweep_dir = write_test_summary(dir, "s", {{100, runs_around(5000)}}, "2026-01-02T03:04:05Z");
        run_history(dir, {"add", sweep_dir, "--store", path});
        // A real store, made by the program, in which the version number alone is changed. Its
        // tables and application id still fit, so the version check is what has to refuse it.
        sql_run(path, "PRAGMA user_version = 4");
    } else if (what == "directory") {
        fs::create_directory(path);
    } else if (what == "renamed_column" || what == "flipped_byte") {
        std::string sweep_dir = write_test_summary(dir, "s", {{100, runs_around(5000)}}, "2026-01-02T03:04:05Z");
        run_history(dir, {"add", sweep_dir, "--store", path});
        if (what == "renamed_column") {
            // SQLite rewrites the table's definition itself, so the file stays a sound database
            // with the right version and application id. The damage shows only once a query names
            // the column id.
            sql_run(path, "ALTER TABLE entries RENAME COLUMN id TO entry_id");
            return;
        }
        // One bit of the table's text in the file: its column "id" becomes "id$INTEGER".
        std::string bytes = sweep::read_file(path);
        // SQLite keeps the text of CREATE TABLE as it was written, so it can be searched for in
        // the file. The pattern follows the line break and indent of the store's schema; the
        // assertion below fails if that layout changes, before a wrong byte is touched.
        size_t at = bytes.find("(\n    id INTEGER PRIMARY KEY");
        ASSERT_NE(at, std::string::npos);
        // Offset 8 is the space after "id": the bracket is 0, the line break 1, the four spaces 2
        // to 5, and "id" 6 and 7. Flipping bit 0x04 turns the space, 0x20, into "$", 0x24, which
        // SQLite accepts inside a name. The file keeps its length and the text still parses.
        bytes[at + 8] = static_cast<char>(bytes[at + 8] ^ 0x04);
        sweep::write_file_atomically(path, bytes);
    }
}

class HistoryRefusesStore : public ::testing::TestWithParam<RefusedStore> {};

} // namespace

TEST_P(HistoryRefusesStore, InOneLineAndLeavesItAsItWas)
{
    TempDir dir;
    std::string store = dir.file("h.sqlite");
    make_refused(GetParam().name, store, dir);
    // A directory has no bytes to compare, so it gets "" here and the comparison at the end is
    // skipped for it.
    std::string before = fs::is_regular_file(store) ? sweep::read_file(store) : "";
    std::string sweep_dir = write_test_summary(dir, "new", {{10, runs_around(9000)}}, "2026-02-02T03:04:05Z");
    // The writing command comes first and the two reading ones after it, all on the same store.
    // Its bytes are compared once after the three, so a change by any of them is caught.
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"add", sweep_dir, "--store", store},
                                                      {"show", "--store", store},
                                                      {"check", "--store", store}}) {
        ProgramRun run = run_history(dir, arguments);
        SCOPED_TRACE(arguments[0]);
        EXPECT_EQ(run.exit_status, 2);
        ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
        // The path directly before the reason tells the user which file was refused, and the
        // single line checked above keeps SQLite's or a library's further output out of it.
        EXPECT_NE(run.err.find(store + ": " + GetParam().message_part), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    if (fs::is_regular_file(store)) {
        EXPECT_EQ(sweep::read_file(store), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistoryRefusesStore,
    ::testing::Values(RefusedStore{"text_file", "not a history store (not an SQLite database)"},
                      RefusedStore{"other_database", "not a history store (an SQLite database of something else)"},
                      RefusedStore{"other_version", "a history store of schema version 4, where this "
                                                    "spritebench-sweep reads version 3"},
                      RefusedStore{"directory", "not a history store (it is a directory)"},
                      // SQLite's own reason, never its "not an error".
                      RefusedStore{"renamed_column", "a damaged history store (no such column: id)"},
                      RefusedStore{"flipped_byte", "a damaged history store (no such column: id)"}),
    [](const ::testing::TestParamInfo<RefusedStore> &test) { return std::string(test.param.name); });

TEST(HistoryShow, AStoreThatIsNotThereIsNotMade)
{
    TempDir dir;
    ProgramRun run = run_history(dir, {"show", "--store", "missing.sqlite"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find("missing.sqlite: no history store there"), std::string::npos) << run.err;
    // SQLite creates a missing file on a plain open, so a reading command has to avoid that;
    // otherwise a mistyped path would leave a file and look like an empty history.
    EXPECT_FALSE(fs::exists(dir.file("missing.sqlite")));
}

// Adders started together on a store that does not exist yet: they race to
// make it and to write, and every one lands.
TEST(HistoryAdd, ConcurrentAddersAllLand)
{
    TempDir dir;
    const int adders = 4;
    std::vector<std::string> sweeps;
    for (int i = 0; i < adders; ++i)
        sweeps.push_back(write_test_summary(dir, "s" + std::to_string(i), {{100, runs_around(1000.0 + i)}},
                                            "2026-01-0" + std::to_string(i + 1) + "T00:00:00Z"));
    // Every round uses a new path, because the race to create the store can happen only once per
    // file.
    for (int round = 0; round < 3; ++round) {
        std::string store = dir.file("h" + std::to_string(round) + ".sqlite");
        std::vector<sweep::Process> running;
        // All adders are launched before any is waited for. Waiting inside this loop would run
        // them one after another and there would be no race.
        for (int i = 0; i < adders; ++i) {
            sweep::Launch launch;
            launch.program = SWEEP_EXECUTABLE;
            launch.arguments = {"history", "add", sweeps[static_cast<size_t>(i)], "--store", store};
            launch.err = sweep::Output::capture;
            running.emplace_back(launch);
        }
        for (sweep::Process &adder : running) {
            // The wait has a limit, so adders that block each other fail the test instead of
            // hanging it. wait() afterwards collects how the process ended.
            ASSERT_TRUE(adder.wait_for(60));
            sweep::ProcessEnd end = adder.wait();
            EXPECT_TRUE(end.exited && end.exit_status == 0) << adder.err();
        }
        EXPECT_EQ(sql_value(store, "SELECT count(*) FROM entries"), std::to_string(adders));
        // Each sweep has one cell and so one fps row. Counting these as well as the entries shows
        // that an entry landed together with its measures.
        EXPECT_EQ(sql_value(store, "SELECT count(*) FROM measures WHERE measure = 'fps'"), std::to_string(adders));
    }
}

namespace {

struct KillPoint {
    const char *name;
    const char *file_suffix; // of the store's path: "" the store, "-journal" its journal
    double share;            // of the add's writes to that file: 0 the first, 1 the last
};

void PrintTo(const KillPoint &c, std::ostream *out)
{
    *out << c.name;
}

// Each case runs the same add twice: once on a copy to count its writes, once on the store itself
// to be killed at a chosen one. The point is given as a share, so the table need not change when
// the schema or SQLite makes the number of writes different.
class HistoryKilledAdd : public ::testing::TestWithParam<KillPoint> {};

} // namespace

// SIGKILL in the middle of an add's writes: the next reader finds the store
// as it was before, whole, and the same add then lands.
TEST_P(HistoryKilledAdd, LeavesTheStoreAsItWas)
{
    TempDir dir;
    std::string store = dir.file("h.sqlite");
    std::string first = write_test_summary(dir, "first", {{100, runs_around(5000)}}, "2026-01-01T00:00:00Z");
    ASSERT_EQ(run_history(dir, {"add", first, "--store", store}).exit_status, 0);
    std::vector<SummaryCellSpec> many;
    // Sixty cells make the second add large enough to write to the store several times, so that
    // there is a middle to be killed in.
    for (int sprites = 1; sprites <= 60; ++sprites)
        many.push_back({sprites, runs_around(10000.0 / sprites)});
    std::string second = write_test_summary(dir, "second", many, "2026-01-02T00:00:00Z");
    // Puts the content of every measure row into one string, so that comparing two strings later
    // covers the values and not just the number of rows.
    std::string dump_before = sql_value(store,
                                        "SELECT group_concat(id || cell || measure || value) FROM measures");

    // How many writes the add makes to that file, counted on a copy.
    std::string copy = dir.file("copy.sqlite");
    // The copy starts from the same bytes and gets the same summary, so its count of writes holds
    // for the real store, which stays untouched by the counting run.
    fs::copy_file(store, copy);
    ProgramRun tally = run_process({SWEEP_EXECUTABLE, "history", "add", second, "--store", copy},
                                   {{"LD_PRELOAD", KILL_AT_WRITE},
                                    {"KILL_AT_WRITE_PATH", copy + GetParam().file_suffix},
                                    {"KILL_AT_WRITE_TALLY", dir.file("tally")}},
                                   dir.path);
    ASSERT_EQ(tally.exit_status, 0) << tally.err;
    int writes = std::stoi(sweep::read_file(dir.file("tally")));
    // With three writes the shares 0, 0.5 and 1 give writes 1, 2 and 3. With fewer, two of the
    // cases would fall on the same write.
    ASSERT_GT(writes, 2);
    // Maps the share to a write counted from 1, rounding down: of 11 writes, 0 gives the 1st, 0.5
    // the 6th and 1 the 11th; of 10 writes, 0.5 gives 1 + 4, the 5th.
    int kill_at = 1 + static_cast<int>(GetParam().share * (writes - 1));

    ProgramRun killed = run_process({SWEEP_EXECUTABLE, "history", "add", second, "--store", store},
                                    {{"LD_PRELOAD", KILL_AT_WRITE},
                                     {"KILL_AT_WRITE_PATH", store + GetParam().file_suffix},
                                     {"KILL_AT_WRITE_COUNT", std::to_string(kill_at)}},
                                    dir.path);
    // The add has to have died by the signal. Had it finished or failed by itself, the checks
    // below would say nothing about an interrupted write.
    ASSERT_EQ(killed.signal, SIGKILL) << describe(killed) << killed.err;

    // The program itself is the first to open the store after the kill, so it has to cope with a
    // journal left behind. Running sql_value before it would let the test's own connection do the
    // recovery.
    ProgramRun show = run_history(dir, {"show", "--store", store});
    ASSERT_EQ(show.exit_status, 0) << show.err;
    EXPECT_NE(show.out.find("1 entries"), std::string::npos) << show.out;
    EXPECT_EQ(sql_value(store, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sql_value(store, "SELECT count(*) FROM entries"), "1");
    EXPECT_EQ(sql_value(store, "SELECT group_concat(id || cell || measure || value) FROM measures"), dump_before);
    ProgramRun again = run_history(dir, {"add", second, "--store", store});
    EXPECT_EQ(again.exit_status, 0) << again.err;
    // One fps row from the first sweep and sixty from the second: the interrupted add left no
    // remainder that would make the repeated one a duplicate or double its rows.
    EXPECT_EQ(sql_value(store, "SELECT count(*) FROM measures WHERE measure = 'fps'"), "61");
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryKilledAdd,
                         ::testing::Values(KillPoint{"journal_begun", "-journal", 0.0},
                                           KillPoint{"first_write_to_the_store", "", 0.0},
                                           KillPoint{"halfway_through_the_store", "", 0.5},
                                           KillPoint{"last_write_to_the_store", "", 1.0}),
                         [](const ::testing::TestParamInfo<KillPoint> &test) {
                             return std::string(test.param.name);
                         });

// Sweeps that ran a reference build beside the one measured: the ratio to
// it, paired by round, cancels the machine's swings between sweeps, so a
// 4 % step shows under swings of 15 %.
TEST(HistoryAdd, RatiosToAReferenceInEachSweepSeeThroughTheMachinesSwings)
{
    TempDir dir;
    for (int entry = 0; entry < 24; ++entry) {
        double machine = 1.0 + 0.15 * std::sin(1.7 * entry);
        // Entries 0 to 15 run at full speed and 16 to 23 at 96 % of it. Counted from 1, the first
        // slow entry is the 17th, the order expected below.
        double change = entry < 16 ? 1.0 : 0.96;
        std::vector<double> reference, measured;
        for (int round = 0; round < 9; ++round) {
            // What the machine does in this round, applied to both builds alike. Dividing measured
            // by reference round by round removes it and leaves change times 0.998, 1.000 or
            // 1.002, whatever the swing.
            double moment = machine * (1.0 + 0.03 * std::sin(2.3 * round + entry));
            reference.push_back(3000.0 * moment);
            measured.push_back(3000.0 * moment * change * (1.0 + 0.002 * ((round % 3) - 1)));
        }
        // Padded to two digits, since the name without its "s" is also used as the seconds of the
        // start time: "s05" gives 05 and "s16" gives 16, so the starts rise with the entries.
        std::string name = (entry < 10 ? "s0" : "s") + std::to_string(entry);
        // Both cells have the same sprite count and differ by benchmark name alone. That is why
        // the ratio's cell below begins with "bench", which the cells of sweeps with a single
        // benchmark do not carry.
        std::string sweep_dir = write_test_summary(dir, name,
                                                   {{1000, reference, "ref"}, {1000, measured, "bench"}},
                                                   "2026-01-01T00:00:" + name.substr(1) + ".000Z");
        ProgramRun added = run_history(dir, {"add", sweep_dir, "--store", "h.sqlite", "--reference", "ref"});
        ASSERT_EQ(added.exit_status, 0) << added.err;
    }
    ProgramRun exported = run_history(dir, {"export", "--store", "h.sqlite", "--json", "series.json"});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    nlohmann::json series = nlohmann::json::parse(sweep::read_file(dir.file("series.json"))).at("series");
    bool found_ratio = false;
    for (const nlohmann::json &one : series) {
        if (one.at("measure") != "fps_ratio")
            continue;
        found_ratio = true;
        EXPECT_EQ(one.at("cell"), "bench system dummy 640x480 8bpp none 1000");
        EXPECT_TRUE(one.at("paired").get<bool>());
        ASSERT_EQ(one.at("points").size(), 24u);
        EXPECT_NEAR(one.at("points")[0].at("value").get<double>(), 1.0, 0.003);
        ASSERT_EQ(one.at("change_points").size(), 1u) << one.dump();
        EXPECT_EQ(one.at("change_points")[0].at("order"), 17);
        EXPECT_NEAR(one.at("change_points")[0].at("step").get<double>(), -0.04, 0.003);
    }
    // Without this the loop would pass silently if the export held no fps_ratio series at all.
    EXPECT_TRUE(found_ratio);

    // This sweep has one benchmark, so there is nothing to form a ratio with, and the add has to
    // refuse --reference instead of storing an entry without ratios.
    std::string single = write_test_summary(dir, "single", {{1000, runs_around(3000)}}, "2026-02-01T00:00:00Z");
    ProgramRun refused = run_history(dir, {"add", single, "--store", "h.sqlite", "--reference", "ref"});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.err.find("--reference ref names no benchmark of this sweep beside others"), std::string::npos)
        << refused.err;
}

// history add --check as CI runs it, commit after commit: too little to
// judge at first, then passing, then failing on the commit that made the
// cell slower, naming the cell, the step and both commits.
TEST(HistoryCheck, AddCheckFailsOnTheCommitThatSlowedACell)
{
    TempDir dir;
    std::string repo = dir.file("repo");
    std::vector<int> statuses;
    std::string last_out, previous_commit, slow_commit;
    for (int entry = 0; entry < 6; ++entry) {
        // Shifts the commits along by one each time round. After the loop slow_commit is that of
        // the sixth entry, which is the slow one, and previous_commit that of the fifth.
        previous_commit = slow_commit;
        slow_commit = commit_in(repo, "2026-04-0" + std::to_string(entry + 1) + "T10:00:00Z");
        // The rates are 5000, 5020, 5000, 5020, 5000 and then 4000. The 0.4 % wobble stays under
        // the threshold of 1 %, and 4000 against 5000 is the -20.0 % looked for below.
        double rate = entry < 5 ? 5000.0 * (1.0 + 0.004 * (entry % 2)) : 4000.0;
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry), {{100, runs_around(rate)}},
                                                   "2026-04-0" + std::to_string(entry + 1) + "T11:00:00.000Z");
        ProgramRun run = run_history(
            dir, {"add", sweep_dir, "--store", dir.file("h.sqlite"), "--check", "--fail-if-slower", "1"}, repo);
        statuses.push_back(run.exit_status);
        last_out = run.out;
    }
    // Exit status 2 means that nothing could be judged, which holds for the first three entries; 0
    // is a pass and 1 a slower cell. A wall-clock series is thus judged from its fourth entry on.
    EXPECT_EQ(statuses, (std::vector<int>{2, 2, 2, 0, 0, 1}));
    EXPECT_NE(last_out.find("slower: system dummy 640x480 8bpp none 100 / fps: -20.0 %"), std::string::npos)
        << last_out;
    EXPECT_NE(last_out.find("commit " + slow_commit.substr(0, 12) + " after " + previous_commit.substr(0, 12)),
              std::string::npos)
        << last_out;
    // A threshold beyond the step lets it pass.
    ProgramRun check = run_history(dir, {"check", "--store", dir.file("h.sqlite"), "--fail-if-slower", "30"});
    EXPECT_EQ(check.exit_status, 0) << check.out;
}

// One raw sweep 10 % slow may be a slow sweep: add --check passes it as
// suspect, and the next entry, as slow, fails naming the suspect's commit.
TEST(HistoryCheck, ASuspectSweepIsConfirmedByTheNext)
{
    TempDir dir;
    std::string repo = dir.file("repo");
    std::vector<int> statuses;
    std::vector<std::string> outs, commits;
    for (int entry = 0; entry < 7; ++entry) {
        commits.push_back(commit_in(repo, "2026-04-0" + std::to_string(entry + 1) + "T10:00:00Z"));
        // The sixth and seventh entries both run at 4500, 10 % below the level. The drop of 20 %
        // in the test before fails at once; this smaller one is held as a suspect first.
        double rate = entry < 5 ? 5000.0 * (1.0 + 0.004 * (entry % 2)) : 4500.0;
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry), {{100, runs_around(rate)}},
                                                   "2026-04-0" + std::to_string(entry + 1) + "T11:00:00.000Z");
        ProgramRun run = run_history(
            dir, {"add", sweep_dir, "--store", dir.file("h.sqlite"), "--check", "--fail-if-slower", "1"}, repo);
        statuses.push_back(run.exit_status);
        outs.push_back(run.out);
    }
    // The suspect entry exits 0, so it does not stop its own commit. The 1 comes with the entry
    // after it, although that one is no slower than the suspect.
    EXPECT_EQ(statuses, (std::vector<int>{2, 2, 2, 0, 0, 0, 1}));
    EXPECT_NE(outs[5].find("suspect: system dummy 640x480 8bpp none 100 / fps: -10.0 %"), std::string::npos)
        << outs[5];
    // The message has to put the step at commits[5], where the slowdown began, and name commits[6]
    // merely as its confirmation, or the wrong change would be blamed.
    EXPECT_NE(outs[6].find("confirmed: system dummy 640x480 8bpp none 100 / fps: the step is at commit " +
                           commits[5].substr(0, 12) + ", suspect there and confirmed by commit " +
                           commits[6].substr(0, 12)),
              std::string::npos)
        << outs[6];
}

// A program that stopped drawing (0 fps) is the slowest there is: the gate
// fails it, also once the stall is a segment of its own, until a user
// accepts it as the level; the page shows the step to it.
TEST(HistoryCheck, AProgramThatStoppedDrawingFailsAndIsAStepOnThePage)
{
    TempDir dir;
    std::vector<int> statuses;
    std::string first_stall, last_stall;
    for (int entry = 0; entry < 14; ++entry) {
        // Eight entries near 5000 are followed by six whose nine runs are all exactly 0. A
        // relative change is still defined, as 0 against 5000 is -100 %, but nothing may divide by
        // the new level.
        std::vector<double> rates = entry < 8 ? runs_around(5000.0 * (1.0 + 0.004 * (entry % 2)))
                                              : std::vector<double>(9, 0.0);
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry), {{100, rates}},
                                                   fmt::format("2026-04-{:02}T11:00:00.000Z", entry + 1));
        // There is no repository here, so each entry is given a commit name of its own, s00 to
        // s13, which accept can refer to later.
        ProgramRun run = run_history(dir, {"add", sweep_dir, "--store", "h.sqlite", "--commit",
                                           fmt::format("s{:02}", entry), "--check", "--fail-if-slower", "1"});
        statuses.push_back(run.exit_status);
        if (entry == 8)
            first_stall = run.out;
        if (entry == 13)
            last_stall = run.out;
    }
    // The stall has to go on failing for all six entries. By the last one the zeros form a level
    // of their own, against which the newest entry shows no change, so the message is then about a
    // step that was not accepted.
    EXPECT_EQ(statuses, (std::vector<int>{2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_NE(first_stall.find("slower: system dummy 640x480 8bpp none 100 / fps: -100.0 %"), std::string::npos)
        << first_stall;
    EXPECT_NE(last_stall.find("unaccepted: system dummy 640x480 8bpp none 100 / fps: the step of -100.0 % at "
                              "commit s08 was never accepted"),
              std::string::npos)
        << last_stall;
    ProgramRun accepted = run_history(dir, {"accept", "s08", "--store", "h.sqlite"});
    ASSERT_EQ(accepted.exit_status, 0) << accepted.err;
    // No entry was added since the failing check, so the acceptance alone turns its result from 1
    // to 0.
    ProgramRun check = run_history(dir, {"check", "--store", "h.sqlite", "--fail-if-slower", "1"});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_NE(check.out.find("a step of -100.0 % that was accepted as the level"), std::string::npos) << check.out;
    ProgramRun report = run_history(dir, {"report", "--store", "h.sqlite", "-o", "page"});
    ASSERT_EQ(report.exit_status, 0) << report.err;
    std::string page = sweep::read_file(dir.file("page/history.html"));
    EXPECT_NE(page.find("<td>fps</td><td class=\"num verdict-slower\">-100.0 %</td>"), std::string::npos);
}

// --pass-first-entries, as CI runs it from a new store: the entries the
// gate cannot judge yet pass with a line that says nothing was judged, the
// first it can is judged, and a store with nothing to judge for another
// reason (no cell matching) still exits 2.
TEST(HistoryCheck, PassFirstEntriesPassesOnlyWhatIsTooYoungToJudge)
{
    struct Case {
        const char *name;
        bool counted;
        // The length of the list also sets how many entries are added: a wall-clock series is
        // judged from its fourth entry, a counted one already from its second.
        std::vector<int> statuses; // the last entry is the first judged
    };
    const Case cases[] = {{"wall_clock", false, {0, 0, 0, 0}}, {"counted", true, {0, 0}}};
    for (const Case &c : cases) {
        TempDir dir;
        std::string store = dir.file("h.sqlite");
        std::vector<int> statuses;
        std::vector<std::string> outs;
        for (size_t entry = 0; entry < c.statuses.size(); ++entry) {
            SummaryCellSpec cell = c.counted ? SummaryCellSpec{100, {70.0, 71.0}, "", {2.0e6, 2.0e6}}
                                             : SummaryCellSpec{100, runs_around(5000.0)};
            std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry), {cell},
                                                       "2026-04-0" + std::to_string(entry + 1) + "T11:00:00.000Z");
            ProgramRun run = run_history(dir, {"add", sweep_dir, "--store", store, "--check", "--fail-if-slower",
                                               "1", "--pass-first-entries"});
            statuses.push_back(run.exit_status);
            // Both streams are joined, so that the search below does not depend on which of them
            // carries the message.
            outs.push_back(run.out + run.err);
        }
        EXPECT_EQ(statuses, c.statuses) << c.name;
        // Leaves out the last entry, the one that is judged. Writing entry + 1 < size() avoids
        // size() - 1, which would wrap round for an empty vector.
        for (size_t entry = 0; entry + 1 < outs.size(); ++entry)
            EXPECT_NE(outs[entry].find("Nothing judged: every series of the newest entry is still too short"),
                      std::string::npos)
                << c.name << " " << entry << ": " << outs[entry];
        EXPECT_NE(outs.back().find("(1 judged)"), std::string::npos) << c.name << ": " << outs.back();
        // The store now holds enough entries to judge, so it is the pattern that leaves nothing.
        // The flag must not turn that into a pass, or a misspelt cell in a CI job would go
        // unnoticed.
        ProgramRun unmatched = run_history(dir, {"check", "--store", store, "--pass-first-entries", "--cell",
                                                 "no such cell"});
        EXPECT_EQ(unmatched.exit_status, 2) << c.name << ": " << unmatched.out;
    }
}

// Counted sweeps: every counted measure of the table, exact, with the range
// of the runs as its interval; series cut at every step beyond the band and
// nowhere else, and the gate on estimated cycles.
TEST(HistoryAdd, CountedSweepsStepExactlyWhereTheWorkChanged)
{
    TempDir dir;
    std::string store = dir.file("h.sqlite");
    std::vector<int> statuses;
    for (int entry = 0; entry < 30; ++entry) {
        // Instructions are 2,000,000 for entries 0 to 18, 2,004,000 for 19 to 23 and 2,020,000
        // from 24 on, which makes a step of 0.2 % and one of about 0.8 %.
        double work = entry >= 24 ? 1.01 : entry >= 19 ? 1.002 : 1.0;
        std::string name = (entry < 10 ? "s0" : "s") + std::to_string(entry);
        double instructions = 2.0e6 * work;
        // Both runs have the same count, so the interval has no width and even a step of 0.2 %
        // stands clear of it.
        std::string sweep_dir = write_test_summary(dir, name,
                                                   {{1000, {70.0, 71.0}, "", {instructions, instructions}}},
                                                   "2026-01-01T00:00:" + name.substr(1) + ".000Z");
        ProgramRun added = run_history(dir,
                                       {"add", sweep_dir, "--store", store, "--check", "--fail-if-slower", "0.5"});
        statuses.push_back(added.exit_status);
    }
    std::vector<int> expected(30, 0);
    // The first entry has nothing to be compared with. The step at entry 19 is 0.2 % and stays
    // under the threshold of 0.5 %, while the one at entry 24 is 1.01 / 1.002 - 1, about 0.8 %,
    // and fails.
    expected[0] = 2;
    expected[24] = 1;
    EXPECT_EQ(statuses, expected);
    // DISTINCT gives the single word only if all thirty entries have this mode; a second mode
    // would be joined to it with a comma.
    EXPECT_EQ(sql_value(store, "SELECT group_concat(DISTINCT mode) FROM entries"), "counted");
    EXPECT_EQ(sql_value(store, "SELECT count(*) FROM measures WHERE kind != 'counted'"), "0");
    ProgramRun exported = run_history(dir, {"export", "--store", store, "--json", "series.json", "--measure",
                                            "instructions"});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    nlohmann::json series = nlohmann::json::parse(sweep::read_file(dir.file("series.json"))).at("series");
    ASSERT_EQ(series.size(), 1u);
    const nlohmann::json &changes = series[0].at("change_points");
    ASSERT_EQ(changes.size(), 2u) << changes.dump();
    EXPECT_EQ(changes[0].at("order"), 20);
    EXPECT_NEAR(changes[0].at("step").get<double>(), 0.002, 1e-9);
    // Orders count from 1, so entry 24 is the 25th. Its step is taken against the segment just
    // before, at 1.002, and not against the start of the series, which would give 0.01.
    EXPECT_EQ(changes[1].at("order"), 25);
    EXPECT_NEAR(changes[1].at("step").get<double>(), 1.01 / 1.002 - 1.0, 1e-9);
}

namespace {

SummarySetup counted_setup(std::uint64_t frames, std::uint64_t warmup = 0, const std::string &ll = "8388608,16,64")
{
    SummarySetup setup;
    // The initialiser goes by position and takes the warm-up before the frames, the reverse of
    // this function's own parameters. Both are integers, so swapping them would compile without
    // complaint.
    setup.counting = sweep::CountedFacts{warmup, frames, 1, "32768,8,64", "32768,8,64", ll, 60};
    return setup;
}

SummarySetup wall_clock_setup(const std::string &hostname, char image = 'b')
{
    SummarySetup setup;
    setup.hostname = hostname;
    // One letter repeated 64 times has the length of a SHA-256 in hex. Messages show the first
    // twelve characters, hence "bbbbbbbbbbbb" in the table below.
    setup.image_sha256 = std::string(64, image);
    return setup;
}

struct SetupChange {
    const char *name;
    // Both have to be of the same kind, counted or wall-clock, because the test decides from
    // before alone which sort of cell it writes for all entries.
    SummarySetup before, after;
    const char *difference;
};

void PrintTo(const SetupChange &c, std::ostream *out)
{
    *out << c.name;
}

class HistorySetups : public ::testing::TestWithParam<SetupChange> {};

} // namespace

// Values measured another way (other frames, caches, machine or image)
// start a series anew instead of failing the gate as the commit's fault, and
// the add, the gate and show say so; an entry measured as before goes back
// to its series and is judged there.
TEST_P(HistorySetups, ASeriesStartsAnewWhereTheSetUpChanges)
{
    const SetupChange &c = GetParam();
    TempDir dir;
    bool counted = c.before.counting.has_value();
    // Adds one entry under the given set-up and judges it at once. A larger work is worse in both
    // kinds: 1.1 raises the instructions to 2,200,000 or lowers the rate to about 4545 fps.
    auto add = [&](int entry, const SummarySetup &setup, double work) {
        SummaryCellSpec cell = counted ? SummaryCellSpec{1000, {70.0, 71.0}, "", {2e6 * work, 2e6 * work}}
                                       : SummaryCellSpec{1000, runs_around(5000.0 / work)};
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry), {cell},
                                                   fmt::format("2026-04-{:02}T11:00:00.000Z", entry + 1), setup);
        return run_history(dir, {"add", sweep_dir, "--store", "h.sqlite", "--check", "--fail-if-slower", "1"});
    };
    // Four entries are enough for a series of either kind to be judged, so when the fifth is not,
    // its set-up is the reason and not the length of the series.
    for (int entry = 0; entry < 4; ++entry)
        add(entry, c.before, 1.0 + 0.0001 * (entry % 2));
    // Measured the other way, the same program counts 10 % more or runs 10 % slower.
    ProgramRun anew = add(4, c.after, 1.1);
    // Status 2 and not 1: the entry is 10 % worse, far beyond the threshold of 1 %, and would fail
    // if it were compared with the four before it.
    EXPECT_EQ(anew.exit_status, 2) << anew.out;
    EXPECT_NE(anew.out.find(std::string("Entry 5 starts its series anew (") + c.difference + ")"),
              std::string::npos)
        << anew.out;
    EXPECT_NE(anew.out.find(std::string("The newest entry starts series anew (") + c.difference + ")"),
              std::string::npos)
        << anew.out;
    // The sixth entry has the set-up of the first four and is judged against them across the
    // fifth. If series were cut simply wherever a set-up changes, this one would start anew too
    // and exit 2.
    ProgramRun back = add(5, c.before, 1.0);
    EXPECT_EQ(back.exit_status, 0) << back.out;
    ProgramRun shown = run_history(dir, {"show", "--store", "h.sqlite"});
    EXPECT_NE(shown.out.find(std::string("starts anew at entry 5: ") + c.difference), std::string::npos)
        << shown.out;
    ASSERT_EQ(run_history(dir, {"report", "--store", "h.sqlite", "-o", "page"}).exit_status, 0);
    std::string page = sweep::read_file(dir.file("page/history.html"));
    EXPECT_NE(page.find(std::string("The series starts anew at entry 5: ") + c.difference), std::string::npos);
}

// The two set-ups of a row differ in one fact alone, so the expected text is that fact's old and
// new value and nothing else.
INSTANTIATE_TEST_SUITE_P(
    Table, HistorySetups,
    ::testing::Values(
        SetupChange{"counted_frames", counted_setup(10), counted_setup(100), "counted frames 10 to 100"},
        SetupChange{"warm_up_frames", counted_setup(10), counted_setup(10, 2), "warm-up frames 0 to 2"},
        SetupChange{"last_level_cache", counted_setup(10), counted_setup(10, 0, "4194304,16,64"),
                    "LL cache 8388608,16,64 to 4194304,16,64"},
        SetupChange{"machine", wall_clock_setup("testhost"), wall_clock_setup("otherhost"),
                    "machine testhost (Test CPU) to otherhost (Test CPU)"},
        SetupChange{"image", wall_clock_setup("testhost", 'b'), wall_clock_setup("testhost", 'c'),
                    "image bbbbbbbbbbbb to cccccccccccc"}),
    [](const ::testing::TestParamInfo<SetupChange> &test) { return std::string(test.param.name); });

// A store of schema version 1 (no set-ups kept) is upgraded on opening from
// the summaries it keeps, summaries of the first version among them.
TEST(HistoryStore, AVersionOneStoreIsUpgradedFromItsSummaries)
{
    TempDir dir;
    std::string store = dir.file("h.sqlite");
    ProgramRun old = run_history(dir, {"add", std::string(FIXTURE_DIR) + "/baseline.json", "--store", store});
    ASSERT_EQ(old.exit_status, 0) << old.err;
    // Entries 2 and 3 differ in their counted frames, 10 and 100. Only their set-ups tell this, so
    // the break shown at entry 3 proves that these were rebuilt.
    for (int entry = 0; entry < 2; ++entry) {
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry),
                                                   {{1000, {70.0, 71.0}, "", {2e6, 2e6}}},
                                                   fmt::format("2026-04-{:02}T11:00:00.000Z", entry + 1),
                                                   counted_setup(entry == 0 ? 10 : 100));
        ASSERT_EQ(run_history(dir, {"add", sweep_dir, "--store", store}).exit_status, 0);
    }
    // Turns the new store back into an old one by removing what later versions added. The
    // summaries stay in the entries table, and they are the only source left for the dropped
    // set-ups and image hashes.
    sql_run(store, "DROP TABLE setups; DROP TABLE acceptances; ALTER TABLE cells DROP COLUMN image_sha256; "
                   "PRAGMA user_version = 1");
    // show is a reading command, yet opening the store is enough to upgrade the file: the queries
    // below find the current version and the rebuilt tables in it.
    ProgramRun shown = run_history(dir, {"show", "--store", store});
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_NE(shown.out.find("starts anew at entry 3: counted frames 10 to 100"), std::string::npos) << shown.out;
    EXPECT_EQ(sql_value(store, "PRAGMA user_version"), std::to_string(sweep::history_schema_version));
    // Entry 1 comes from the stored fixture and is left out here; the two counted sweeps have to
    // get their image hash back from their summaries.
    EXPECT_EQ(sql_value(store, "SELECT count(*) FROM cells WHERE entry > 1 AND image_sha256 = ''"), "0");
    EXPECT_NE(sql_value(store, "SELECT setup FROM setups WHERE entry = 1").find("wall clock"), std::string::npos);
}

// history accept names the step's commit as the store has it (a full hash,
// a prefix of one, a name as given), refuses one no entry has, and keeps the
// acceptance in a store of version 2, which gains the table on opening.
TEST(HistoryAccept, NamesACommitTheStoreHas)
{
    TempDir dir;
    std::string repo = dir.file("repo");
    std::string hash = commit_in(repo, "2026-03-01T10:00:00Z");
    std::string store = dir.file("h.sqlite");
    std::string a = write_test_summary(dir, "a", {{100, runs_around(5000)}}, "2026-03-05T00:00:00.000Z");
    std::string b = write_test_summary(dir, "b", {{100, runs_around(4000)}}, "2026-03-06T00:00:00.000Z");
    // The first sweep is added from inside the repository and takes the full hash of HEAD; the
    // second is added outside it and keeps the name v1.2 as given. The store so holds both kinds
    // of commit names.
    ASSERT_EQ(run_history(dir, {"add", a, "--store", store}, repo).exit_status, 0);
    ASSERT_EQ(run_history(dir, {"add", b, "--store", store, "--commit", "v1.2"}).exit_status, 0);
    // A store of version 2 has no acceptances. The first case below is refused, yet expects a
    // count of "0" and not "", which needs the table to be there: the upgrade comes with the
    // opening, even if the command then fails.
    sql_run(store, "DROP TABLE acceptances; PRAGMA user_version = 2");
    struct Case {
        std::string commit;
        int status;
        std::string said; // on stdout when accepted, else on stderr
    };
    // The refused commit comes first and the full hash second. The last query of the test reads
    // the acceptance with the lowest id and expects it to be the one made with the full hash.
    const Case cases[] = {
        {"nosuch", 2, "nosuch: no entry of " + store + " has that commit"},
        {hash, 0,
         "Accepted the step at commit " + hash.substr(0, 12) +
             " (entry 1) as the level of the cells matching system*"},
        {hash.substr(0, 8), 0, "(entry 1)"},
        {"v1.2", 0, "Accepted the step at commit v1.2 (entry 2)"},
    };
    int kept = 0;
    for (const Case &c : cases) {
        // Run outside the repository, so a prefix of the hash can be resolved only against the
        // commits that the store's entries have.
        ProgramRun run = run_history(dir, {"accept", c.commit, "--store", store, "--cell", "system*"});
        EXPECT_EQ(run.exit_status, c.status) << c.commit << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
        kept += c.status == 0;
        // The count rises by one with each accepted case and stays the same for the refused one,
        // so a refusal writes nothing.
        EXPECT_EQ(sql_value(store, "SELECT count(*) FROM acceptances"), std::to_string(kept)) << c.commit;
    }
    EXPECT_EQ(sql_value(store, "PRAGMA user_version"), std::to_string(sweep::history_schema_version));
    EXPECT_EQ(sql_value(store, "SELECT commit_id || ' ' || cell_pattern FROM acceptances ORDER BY id LIMIT 1"),
              hash + " system*");
}

// Entries take the commit they are added under: add says when one shares
// the commit of the entry before it, warns when its benchmark differs, and
// --commit files a sweep of an earlier commit under it.
TEST(HistoryAdd, SaysWhenEntriesShareACommit)
{
    TempDir dir;
    std::string repo = dir.file("repo");
    std::string old_commit = commit_in(repo, "2026-04-01T10:00:00Z");
    std::string head = commit_in(repo, "2026-04-02T10:00:00Z");
    // The name's digit becomes the last digit of the start time, so names have to be "s" and one
    // digit. The build letter fills the benchmark's digest, which is what makes two sweeps the
    // same build or different ones.
    auto sweep_of = [&](const std::string &name, char build) {
        SummarySetup setup;
        setup.benchmark_sha256 = std::string(64, build);
        return write_test_summary(dir, name, {{100, runs_around(5000)}},
                                  "2026-04-03T11:00:0" + name.substr(1) + ".000Z", setup);
    };
    std::string store = dir.file("h.sqlite");
    ProgramRun first = run_history(dir, {"add", sweep_of("s0", 'a'), "--store", store}, repo);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    // The first and last match are the same place, so "as entry" occurs no more than once. A
    // remark that the commit is shared would hold the phrase a second time, as in "as entry 1
    // has".
    EXPECT_EQ(first.out.find("as entry"), first.out.rfind("as entry")) << first.out;
    // Two sweeps at once, of another build and of that build again.
    ProgramRun both = run_history(dir, {"add", sweep_of("s1", 'c'), sweep_of("s2", 'c'), "--store", store}, repo);
    ASSERT_EQ(both.exit_status, 0) << both.err;
    std::string short_head = head.substr(0, 12);
    EXPECT_NE(both.out.find("warning: entry 2 has commit " + short_head +
                            ", as entry 1 has, but its benchmark "
                            "differs (spritebench cccccccccccc against spritebench aaaaaaaaaaaa)"),
              std::string::npos)
        << both.out;
    EXPECT_NE(both.out.find("--commit REV"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("Entry 3 has commit " + short_head +
                            ", as entry 2 has: a sweep of the same build "
                            "again."),
              std::string::npos)
        << both.out;
    // A sweep of the earlier commit, named: nothing to say.
    ProgramRun earlier = run_history(dir, {"add", sweep_of("s3", 'd'), "--store", store, "--commit", old_commit},
                                     repo);
    ASSERT_EQ(earlier.exit_status, 0) << earlier.err;
    EXPECT_EQ(earlier.out.find("as entry"), earlier.out.rfind("as entry")) << earlier.out;
    EXPECT_EQ(sql_value(store, "SELECT commit_id FROM entries WHERE id = 4"), old_commit);
}

// Two counted cells over twelve entries, one of which steps twice in the
// five of its six measures that scale with the work: show leads each cell
// with estimated cycles in full and puts the other measures a line each
// under their group; the page counts two steps, not ten change points.
TEST(HistoryShow, LeadsWithTheGatedMeasureAndCountsAStepOncePerCell)
{
    TempDir dir;
    for (int entry = 0; entry < 12; ++entry) {
        // The first cell's work is 1.0 for entries 0 to 5, 1.01 for 6 to 8 and 1.02 from 9 on,
        // while the second cell stays the same throughout. Two steps in one cell are therefore the
        // right count.
        double work = entry >= 9 ? 1.02 : entry >= 6 ? 1.01 : 1.0;
        std::string sweep_dir = write_test_summary(dir, "s" + std::to_string(entry),
                                                   {{1000, {70.0, 71.0}, "", {2e6 * work, 2e6 * work}},
                                                    {100, {90.0, 91.0}, "", {1e6, 1e6}}},
                                                   fmt::format("2026-04-{:02}T11:00:00.000Z", entry + 1));
        ASSERT_EQ(run_history(dir, {"add", sweep_dir, "--store", "h.sqlite"}).exit_status, 0);
    }
    ProgramRun shown = run_history(dir, {"show", "--store", "h.sqlite"});
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    // rfind with a start of 0 can match only at the very beginning, so this checks that the output
    // starts with the line.
    EXPECT_EQ(shown.out.rfind("History in h.sqlite: 12 entries, 2 steps in 1 cell.\n", 0), 0u) << shown.out;
    std::vector<std::string> headers;
    // A series shown in full has a header line with " / " between cell and measure. Finding
    // exactly two of them shows that the other measures did not get a header of their own.
    for (const std::string &line : lines_of(shown.out))
        if (line.find(" / ") != std::string::npos)
            headers.push_back(line.substr(0, line.find(" (")));
    EXPECT_EQ(headers, (std::vector<std::string>{"system dummy 640x480 8bpp none 1000 / estimated_cycles",
                                                 "system dummy 640x480 8bpp none 100 / estimated_cycles"}))
        << shown.out;
    // The steps are relative to the level before: 1.01 / 1.0 is +1.000 % and 1.02 / 1.01 is +0.990
    // %. They stand at entries 7 and 10, counted from 1, and the newest value is 2,000,000 * 1.02.
    EXPECT_NE(shown.out.find(
                  "  counted:\n    instructions: newest 2040000.0, steps +1.000 % at 7, +0.990 % at 10\n"),
              std::string::npos)
        << shown.out;
    // A measure that was asked for by name is shown in full under its own header, where it
    // otherwise gets one line in its group.
    ProgramRun asked = run_history(dir, {"show", "--store", "h.sqlite", "--measure", "instructions"});
    EXPECT_NE(asked.out.find("system dummy 640x480 8bpp none 1000 / instructions ("), std::string::npos)
        << asked.out;

    ASSERT_EQ(run_history(dir, {"report", "--store", "h.sqlite", "-o", "page"}).exit_status, 0);
    std::string page = sweep::read_file(dir.file("page/history.html"));
    // Five measures each change at the same two entries, which gives ten change points, but for a
    // reader these are two steps of one cell.
    EXPECT_NE(page.find("2 steps in 1 cell (10 change points across their measures)"), std::string::npos)
        << page.substr(page.find("class=\"lede\""), 200);
    size_t rows = 0;
    // Counts the rows of the first table body. The search starts behind "<tbody>", so header rows
    // are left out, and it ends when the next row lies beyond "</tbody>" or when find returns
    // npos, the largest value there is.
    for (size_t at = page.find("<tbody>"); (at = page.find("<tr>", at + 1)) < page.find("</tbody>");)
        ++rows;
    EXPECT_EQ(rows, 2u);
    // The gated measure heads the row and the others that moved with it are listed in small type,
    // which is how ten change points fit into two rows.
    EXPECT_NE(page.find("<td>estimated_cycles<br><small>with instructions +1.000 %"), std::string::npos);
}
