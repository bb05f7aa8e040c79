// The history store on SQLite: schema, checks on opening, transactions.
#include "sweep/history/store.h"

#include <initializer_list>
#include <map>

#include <sqlite3.h>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// Version 3. Any change of these tables is a new version: readers refuse a
// store whose user_version they do not know. Version 1 had no set-ups and
// no image of cells, version 2 no acceptances. The set-ups have a table of their own: a column after
// the summary would be read through its overflow pages.
const char *const schema_sql = R"sql(
CREATE TABLE entries (
    id INTEGER PRIMARY KEY,
    summary_sha256 TEXT NOT NULL UNIQUE,
    commit_id TEXT NOT NULL,
    commit_time TEXT NOT NULL,
    label TEXT NOT NULL,
    added TEXT NOT NULL,
    started TEXT NOT NULL,
    machine TEXT NOT NULL,
    mode TEXT NOT NULL CHECK (mode IN ('counted', 'wall-clock')),
    source TEXT NOT NULL,
    summary TEXT NOT NULL
);
CREATE TABLE setups (
    entry INTEGER PRIMARY KEY REFERENCES entries (id),
    setup TEXT NOT NULL
);
CREATE TABLE benchmarks (
    entry INTEGER NOT NULL REFERENCES entries (id),
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    PRIMARY KEY (entry, name)
);
CREATE TABLE cells (
    entry INTEGER NOT NULL REFERENCES entries (id),
    cell TEXT NOT NULL,
    status TEXT NOT NULL,
    image_sha256 TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (entry, cell)
);
CREATE TABLE measures (
    entry INTEGER NOT NULL,
    cell TEXT NOT NULL,
    measure TEXT NOT NULL,
    unit TEXT NOT NULL,
    larger_is_better INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('wall-clock', 'paired', 'counted')),
    value REAL NOT NULL,
    low REAL NOT NULL,
    high REAL NOT NULL,
    runs INTEGER NOT NULL,
    PRIMARY KEY (entry, cell, measure),
    FOREIGN KEY (entry, cell) REFERENCES cells (entry, cell)
);
)sql";

// The steps users accepted as levels (version 3).
const char *const acceptances_sql = "CREATE TABLE acceptances (id INTEGER PRIMARY KEY, commit_id TEXT NOT NULL, "
                                    "cell_pattern TEXT NOT NULL, measure TEXT NOT NULL, accepted TEXT NOT NULL)";

// How long a writer waits for another's transaction before giving up.
const int busy_timeout_ms = 60000;

// A prepared statement, finalized however the scope is left.
class Statement {
public:
    // A statement that does not prepare keeps SQLite's reason: the next one
    // prepared on the connection clears it there.
    Statement(sqlite3 *db, const char *sql)
    {
        // The length of -1 has SQLite read the text up to its terminating zero.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db);
            statement_ = nullptr;
        }
    }
    // Finalizing a null statement does nothing, so one that did not prepare needs no case of its
    // own.
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ready() const { return statement_ != nullptr; }
    const std::string &error() const { return error_; }
    Statement &bind(int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary such as the
        // result of setup_text may be gone by the time the statement steps. Parameters count from
        // 1.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An int or a bool converts equally well to long long and to double, so callers cast it to
    // long long to choose this overload.
    Statement &bind(int index, long long number)
    {
        sqlite3_bind_int64(statement_, index, number);
        return *this;
    }
    Statement &bind(int index, double number)
    {
        sqlite3_bind_double(statement_, index, number);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(statement_); }
    void reset()
    {
        // A statement that has stepped must be reset before it takes new values. Clearing the
        // bindings as well makes a parameter that is not bound again NULL, not the value of the
        // row before.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    std::string text(int column) const
    {
        // Columns count from 0, unlike parameters. An SQL NULL comes back as a null pointer and is
        // read as an empty string. The text is fetched before its byte count, so that the count is
        // that of the UTF-8 form.
        const unsigned char *value = sqlite3_column_text(statement_, column);
        return value ? std::string(reinterpret_cast<const char *>(value),
                                   static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    long long integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double number(int column) const { return sqlite3_column_double(statement_, column); }

private:
    sqlite3_stmt *statement_ = nullptr;
    std::string error_;
};

/*
 * A query of this version's tables that does not prepare on a store that
 * passed the checks on opening means tables not as this version made them:
 * damaged, or changed by hand.
 */
void require_prepared(const std::string &path, std::initializer_list<const Statement *> statements)
{
    for (const Statement *statement : statements) {
        if (!statement->ready())
            throw Error(path + ": a damaged history store (" + statement->error() + ")");
    }
}

// Runs a query for the single number in its first row. A return of 0 means something only when
// status is SQLITE_OK: a query that does not prepare, fails or yields no row returns 0 too, with
// another status.
long long pragma_number(sqlite3 *db, const char *pragma, int *status)
{
    Statement statement(db, pragma);
    if (!statement.ready()) {
        *status = sqlite3_errcode(db);
        return 0;
    }
    int step = statement.step();
    *status = step == SQLITE_ROW ? SQLITE_OK : step;
    return step == SQLITE_ROW ? statement.integer(0) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Opening

HistoryStore::HistoryStore(const std::string &path, Access access) : path_(path)
{
    std::string problem = file_problem(path);
    if (problem == "does not exist" && access == Access::read)
        throw Error(path + ": no history store there (history add makes one)");
    // A missing file gets past this check only when writing, where SQLITE_OPEN_CREATE below makes
    // it.
    if (!problem.empty() && problem != "does not exist")
        throw Error(path + ": not a history store (it " + problem + ")");
    // Readers open for writing too where they may, so that SQLite can roll
    // back what a killed writer left in its journal.
    int flags = SQLITE_OPEN_READWRITE | (access == Access::write ? SQLITE_OPEN_CREATE : 0);
    int status = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (status != SQLITE_OK && access == Access::read) {
        // SQLite normally hands out a connection even when opening fails, so it has to be closed
        // before db_ is used for the second attempt.
        sqlite3_close(db_);
        db_ = nullptr;
        status = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    if (status != SQLITE_OK) {
        // The message belongs to the connection and is copied before that is closed. There is no
        // connection at all when SQLite could not allocate one.
        std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(path + ": cannot open the history store: " + reason);
    }
    // Set before the first transaction, so that the BEGIN IMMEDIATE in check_schema already waits
    // up to a minute for another writer.
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    sqlite3_extended_result_codes(db_, 1);
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here. By then the transaction in check_schema has been rolled back by its own
    // destructor.
    try {
        execute("PRAGMA foreign_keys = ON");
        check_schema(access == Access::write);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

HistoryStore::~HistoryStore()
{
    sqlite3_close(db_);
}

// Always throws. It reads the connection's latest error, so it has to be called straight after the
// call that failed, before another SQLite call replaces the code and message.
void HistoryStore::fail(const std::string &doing) const
{
    // Extended result codes are on, and their low byte is the primary code.
    int code = sqlite3_errcode(db_) & 0xff;
    if (code == SQLITE_NOTADB)
        throw Error(path_ + ": not a history store (not an SQLite database)");
    throw Error(path_ + ": cannot " + doing + ": " + sqlite3_errmsg(db_));
}

void HistoryStore::execute(const std::string &sql) const
{
    // sqlite3_exec runs several statements separated by semicolons, which lets schema_sql go
    // through in one call; it stops at the first that fails.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("read the history store");
}

// A transaction, begun on construction and rolled back on every way out
// of its scope but commit().
class HistoryStore::Transaction {
public:
    // If the BEGIN throws, the object was never constructed and its destructor does not run, so
    // nothing is rolled back that was not begun.
    Transaction(const HistoryStore &store, const char *begin) : store_(store) { store_.execute(begin); }
    ~Transaction()
    {
        // Called directly and not through execute, which could throw while another exception is
        // already leaving the scope. The result is ignored because SQLite may have rolled back by
        // itself after some errors.
        if (open_)
            sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        store_.execute("COMMIT");
        // Reached only when COMMIT succeeded; after a failed one open_ is still true and the
        // destructor rolls back.
        open_ = false;
    }

private:
    const HistoryStore &store_;
    bool open_ = true;
};

/*
 * Inside one transaction, so that two writers making a new store at once
 * do not both create it: a database with no tables and no application id
 * becomes a store of this version, anything else must be one already.
 */
void HistoryStore::check_schema(bool may_create)
{
    // A writer takes the write lock at once: the second of two waits here and then finds the
    // tables the first one made. A reader begins without that lock.
    Transaction transaction(*this, may_create ? "BEGIN IMMEDIATE" : "BEGIN");
    int status = SQLITE_OK;
    long long application = pragma_number(db_, "PRAGMA application_id", &status);
    if (status != SQLITE_OK)
        fail("read the history store");
    long long version = pragma_number(db_, "PRAGMA user_version", &status);
    if (status != SQLITE_OK)
        fail("read the history store");
    long long tables = pragma_number(db_, "SELECT count(*) FROM sqlite_master", &status);
    if (status != SQLITE_OK)
        fail("read the history store");
    // All three are 0 in a new database. One that has tables but neither number set is not taken
    // as new and goes on to the check of the application id.
    if (application == 0 && version == 0 && tables == 0) {
        if (!may_create)
            throw Error(path_ + ": not a history store (an empty database)");
        execute(schema_sql);
        execute(acceptances_sql);
        execute("PRAGMA application_id = " + std::to_string(history_application_id));
        execute("PRAGMA user_version = " + std::to_string(history_schema_version));
    } else if (application != history_application_id) {
        throw Error(path_ + ": not a history store (an SQLite database of something else)");
    } else if (version == 1) {
        // This step goes first because add_acceptances writes the new version number: a version 1
        // store reaches the current version in one transaction. It happens for readers too, when
        // the file can be written.
        upgrade_from_version_1();
        add_acceptances();
    } else if (version == 2 && sqlite3_db_readonly(db_, "main") == 1) {
        // The table cannot be made in a read-only store, so the flag tells acceptances() to return
        // none without asking for it.
        has_acceptances_ = false;
    } else if (version == 2) {
        add_acceptances();
    } else if (version != history_schema_version) {
        throw Error(path_ + ": a history store of schema version " + std::to_string(version) +
                    ", where this spritebench-sweep reads version " + std::to_string(history_schema_version));
    }
    transaction.commit();
}

/*
 * Version 1 kept no set-up of entries and no image of cells: both are taken
 * from the summary each entry keeps, in the transaction of the opening.
 */
void HistoryStore::upgrade_from_version_1()
{
    // Checked before anything is written, so that the user learns why write access is needed
    // instead of seeing a failed CREATE TABLE.
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw Error(path_ + ": a history store of schema version 1, which this spritebench-sweep upgrades to " +
                    std::to_string(history_schema_version) + " on opening; it needs write access for that");
    execute("CREATE TABLE setups (entry INTEGER PRIMARY KEY REFERENCES entries (id), setup TEXT NOT NULL)");
    // SQLite adds a NOT NULL column only with a default that is not NULL; cells already stored
    // read as having an empty hash.
    execute("ALTER TABLE cells ADD COLUMN image_sha256 TEXT NOT NULL DEFAULT ''");
    // These are prepared only after the two changes above, because the INSERT and the UPDATE name
    // the new table and column.
    Statement rows(db_, "SELECT id, source, summary FROM entries");
    Statement setup(db_, "INSERT INTO setups (entry, setup) VALUES (?, ?)");
    Statement image(db_, "UPDATE cells SET image_sha256 = ? WHERE entry = ? AND cell = ?");
    require_prepared(path_, {&rows, &setup, &image});
    auto done = [&](Statement &statement) {
        // The step is checked before the reset, while the connection still holds the error that
        // fail reports.
        if (statement.step() != SQLITE_DONE)
            fail("upgrade the history store");
        statement.reset();
    };
    int step;
    while ((step = rows.step()) == SQLITE_ROW) {
        long long id = rows.integer(0);
        SweepEntry entry;
        try {
            entry = entry_from_text(rows.text(1), rows.text(2));
        } catch (const Error &) {
            // Such an entry gets no row in setups, for which entries() reads '[]', and its cells
            // keep the empty image hash.
            continue; // read when it was added: a summary of a version no longer read keeps no set-up
        }
        setup.bind(1, id).bind(2, setup_text(entry.setup));
        done(setup);
        for (const CellValues &cell : entry.cells) {
            // A cell of the summary without a row in cells matches nothing, and the UPDATE still
            // ends with SQLITE_DONE.
            image.bind(1, cell.image_sha256).bind(2, id).bind(3, cell.cell);
            done(image);
        }
    }
    if (step != SQLITE_DONE)
        fail("upgrade the history store");
}

// Version 2 had no acceptances: the table starts empty.
void HistoryStore::add_acceptances()
{
    execute(acceptances_sql);
    // The version changes in the same transaction as the table, so no store claims the version
    // without having the table.
    execute("PRAGMA user_version = " + std::to_string(history_schema_version));
}

// ---------------------------------------------------------------------------
// Writing

std::vector<AddOutcome> HistoryStore::add(const std::vector<SweepEntry> &entries, const CommitInfo &commit,
                                          const std::string &label, const std::string &added)
{
    std::vector<AddOutcome> outcomes;
    // The write lock is held from before the lookup, so no other writer can add the same summary
    // between the SELECT and the INSERT. A failure on one sweep leaves none of the batch stored.
    // The statements are declared after the transaction and so are finalized before it rolls back.
    Transaction transaction(*this, "BEGIN IMMEDIATE");
    Statement known(db_, "SELECT id FROM entries WHERE summary_sha256 = ?");
    Statement entry(db_, "INSERT INTO entries (summary_sha256, commit_id, commit_time, label, added, started, "
                         "machine, mode, source, summary) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement setup(db_, "INSERT INTO setups (entry, setup) VALUES (?, ?)");
    Statement benchmark(db_, "INSERT INTO benchmarks (entry, name, path, sha256) VALUES (?, ?, ?, ?)");
    Statement cell(db_, "INSERT INTO cells (entry, cell, status, image_sha256) VALUES (?, ?, ?, ?)");
    Statement measure(db_, "INSERT INTO measures (entry, cell, measure, unit, larger_is_better, kind, "
                           "value, low, high, runs) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    require_prepared(path_, {&known, &entry, &setup, &benchmark, &cell, &measure});
    auto done = [&](Statement &statement) {
        if (statement.step() != SQLITE_DONE)
            fail("write the history store");
        statement.reset();
    };
    for (const SweepEntry &sweep : entries) {
        known.bind(1, sweep.summary_sha256);
        int found = known.step();
        // A summary already stored keeps its commit and label; the outcome gives the existing id
        // and false. This also catches a summary that occurs twice in entries, since the
        // connection sees its own inserts.
        if (found == SQLITE_ROW) {
            outcomes.push_back({known.integer(0), false});
            known.reset();
            continue;
        }
        if (found != SQLITE_DONE)
            fail("read the history store");
        known.reset();
        entry.bind(1, sweep.summary_sha256).bind(2, commit.id).bind(3, commit.time).bind(4, label);
        entry.bind(5, added).bind(6, sweep.started).bind(7, sweep.machine).bind(8, sweep.mode);
        entry.bind(9, sweep.source).bind(10, sweep.summary_text);
        done(entry);
        // Read straight after the insert into entries, because the inserts into the other tables
        // change the last rowid. As an INTEGER PRIMARY KEY, id is that rowid.
        long long id = sqlite3_last_insert_rowid(db_);
        setup.bind(1, id).bind(2, setup_text(sweep.setup));
        done(setup);
        for (const Benchmark &item : sweep.benchmarks) {
            benchmark.bind(1, id).bind(2, item.name).bind(3, item.path).bind(4, item.sha256);
            done(benchmark);
        }
        for (const CellValues &values : sweep.cells) {
            // The cell's row comes before its measures, whose foreign key is checked as each one
            // is inserted.
            cell.bind(1, id).bind(2, values.cell).bind(3, values.status).bind(4, values.image_sha256);
            done(cell);
            for (const MeasureValue &value : values.measures) {
                measure.bind(1, id).bind(2, values.cell).bind(3, value.name).bind(4, value.unit);
                measure.bind(5, static_cast<long long>(value.larger_is_better));
                // The CHECK on kind admits just 'wall-clock', 'paired' and 'counted'; another text
                // fails the insert and with it the whole add.
                measure.bind(6, std::string(measure_kind(value)));
                measure.bind(7, value.value).bind(8, value.low).bind(9, value.high);
                measure.bind(10, static_cast<long long>(value.runs));
                done(measure);
            }
        }
        outcomes.push_back({id, true});
    }
    transaction.commit();
    return outcomes;
}

void HistoryStore::accept(const Acceptance &acceptance)
{
    // A single INSERT is a transaction of its own in SQLite, so none is begun here. Nothing in the
    // table is unique but the id, so accepting the same step twice stores two rows.
    Statement insert(db_,
                     "INSERT INTO acceptances (commit_id, cell_pattern, measure, accepted) VALUES (?, ?, ?, ?)");
    require_prepared(path_, {&insert});
    insert.bind(1, acceptance.commit).bind(2, acceptance.cell_pattern).bind(3, acceptance.measure);
    insert.bind(4, acceptance.accepted);
    if (insert.step() != SQLITE_DONE)
        fail("write the history store");
}

// ---------------------------------------------------------------------------
// Reading

std::vector<Acceptance> HistoryStore::acceptances() const
{
    std::vector<Acceptance> found;
    // Without the table the query would not prepare, and the store would be reported as damaged.
    if (!has_acceptances_)
        return found;
    Statement rows(db_, "SELECT commit_id, cell_pattern, measure, accepted FROM acceptances ORDER BY id");
    require_prepared(path_, {&rows});
    int step;
    while ((step = rows.step()) == SQLITE_ROW)
        found.push_back({rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
    if (step != SQLITE_DONE)
        fail("read the history store");
    return found;
}

std::vector<CellValues> HistoryStore::cells_of(long long entry) const
{
    std::vector<CellValues> cells;
    // The rowid follows the order in which add inserted the cells, that of the sweep. An entry
    // that is not there gives an empty list, and the measures are left empty in any case.
    Statement rows(db_, "SELECT cell, status, image_sha256 FROM cells WHERE entry = ? ORDER BY rowid");
    require_prepared(path_, {&rows});
    rows.bind(1, entry);
    int step;
    while ((step = rows.step()) == SQLITE_ROW)
        cells.push_back({rows.text(0), rows.text(1), {}, rows.text(2)});
    if (step != SQLITE_DONE)
        fail("read the history store");
    return cells;
}

std::vector<StoredEntry> HistoryStore::entries(Detail detail) const
{
    std::vector<StoredEntry> entries;
    // One transaction around the four queries makes them see the same state of the store, even if
    // a writer adds an entry in between.
    Transaction transaction(*this, "BEGIN");
    // The LEFT JOIN keeps entries without a row in setups, which an upgrade from version 1 can
    // leave; an inner join would drop them.
    Statement rows(db_, "SELECT id, commit_id, commit_time, label, added, started, machine, mode, source, "
                        "summary_sha256, coalesce(setup, '[]') FROM entries LEFT JOIN setups ON entry = id "
                        "ORDER BY id");
    Statement benchmarks(db_, "SELECT entry, name, path, sha256 FROM benchmarks ORDER BY entry, rowid");
    Statement cells(db_, "SELECT entry, cell, status, image_sha256 FROM cells ORDER BY entry, rowid");
    Statement measures(db_, "SELECT entry, cell, measure, unit, larger_is_better, kind, value, low, high, "
                            "runs FROM measures ORDER BY entry, rowid");
    require_prepared(path_, {&rows, &benchmarks, &cells, &measures});
    // From an entry's id to its position in entries, for the rows of the other tables.
    std::map<long long, size_t> index;
    int step;
    while ((step = rows.step()) == SQLITE_ROW) {
        StoredEntry entry;
        entry.id = rows.integer(0);
        entry.commit = {rows.text(1), rows.text(2)};
        entry.label = rows.text(3);
        entry.added = rows.text(4);
        entry.started = rows.text(5);
        entry.machine = rows.text(6);
        entry.mode = rows.text(7);
        entry.source = rows.text(8);
        entry.summary_sha256 = rows.text(9);
        entry.setup = setup_from_text(rows.text(10));
        index[entry.id] = entries.size();
        entries.push_back(entry);
    }
    if (step != SQLITE_DONE)
        fail("read the history store");
    while ((step = benchmarks.step()) == SQLITE_ROW) {
        auto found = index.find(benchmarks.integer(0));
        if (found != index.end())
            entries[found->second].benchmarks.push_back(
                {benchmarks.text(1), benchmarks.text(2), benchmarks.text(3)});
    }
    if (step != SQLITE_DONE)
        fail("read the history store");
    // Heads carry their benchmarks but no cells; the cells and measures queries are prepared and
    // never stepped.
    if (detail == Detail::heads) {
        transaction.commit();
        return entries;
    }
    std::map<std::pair<long long, std::string>, CellValues *> cell_of;
    while ((step = cells.step()) == SQLITE_ROW) {
        auto found = index.find(cells.integer(0));
        if (found == index.end())
            continue;
        std::vector<CellValues> &list = entries[found->second].cells;
        list.push_back({cells.text(1), cells.text(2), {}, cells.text(3)});
    }
    if (step != SQLITE_DONE)
        fail("read the history store");
    // The pointers are taken only once every cell has been read, because a push_back could move a
    // list's elements. From here on, neither entries nor a cells list may grow until the measures
    // are in.
    for (StoredEntry &entry : entries) {
        for (CellValues &values : entry.cells)
            cell_of[{entry.id, values.cell}] = &values;
    }
    while ((step = measures.step()) == SQLITE_ROW) {
        auto found = cell_of.find({measures.integer(0), measures.text(1)});
        if (found == cell_of.end())
            continue;
        MeasureValue value;
        value.name = measures.text(2);
        value.unit = measures.text(3);
        value.larger_is_better = measures.integer(4) != 0;
        // The kind is turned back into two flags: 'wall-clock' leaves both false.
        value.counted = measures.text(5) == "counted";
        value.paired = measures.text(5) == "paired";
        value.value = measures.number(6);
        value.low = measures.number(7);
        value.high = measures.number(8);
        value.runs = static_cast<int>(measures.integer(9));
        found->second->measures.push_back(value);
    }
    if (step != SQLITE_DONE)
        fail("read the history store");
    transaction.commit();
    return entries;
}

} // namespace sweep
