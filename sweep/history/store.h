// The history store: an SQLite database of sweeps, one entry per summary,
// with the commit it measured, every cell's measures and the whole
// summary.json. Its schema is written out in sweep/README.md ("The history
// store") and versioned by SQLite's user_version.
#ifndef SPRITEBENCH_SWEEP_HISTORY_STORE_H
#define SPRITEBENCH_SWEEP_HISTORY_STORE_H

#include <string>
#include <vector>

#include "sweep/history/entry.h"

struct sqlite3;

namespace sweep {

// SQLite's application_id of a store ("SBHS") and the schema it holds.
constexpr int history_application_id = 0x53424853;
constexpr int history_schema_version = 3;

// The commit an entry measured: the full hash and the committer's date as
// ISO 8601 UTC from git, or a name as given with no date.
struct CommitInfo {
    std::string id;
    std::string time;
};

struct StoredEntry {
    long long id = 0; // in the order added
    CommitInfo commit;
    std::string label;
    std::string added; // when it was added, ISO 8601 UTC
    std::string started;
    std::string machine;
    std::string mode;
    std::string source;
    std::string summary_sha256;
    std::vector<SetupFact> setup;
    std::vector<Benchmark> benchmarks;
    std::vector<CellValues> cells;
};

// A step a user accepted as the new level: from the entry of this commit
// on, the cells matching the pattern ("" for all) in this measure ("" for
// all) are judged against the entries since.
struct Acceptance {
    std::string commit;
    std::string cell_pattern;
    std::string measure;
    std::string accepted; // when, ISO 8601 UTC
};

struct AddOutcome {
    long long id = 0;
    bool added = false; // false: the same summary was there already, as entry id
};

class HistoryStore {
public:
    /*
     * Opens the store at path. For writing it is made when missing; for
     * reading a missing one is refused. A file that is not a store (not
     * SQLite, or another program's database) or a store of another schema
     * version is refused with one line, and left as it was; a store of
     * version 1 is upgraded, which needs write access; one of version 2 is
     * upgraded where it may be written, and read as it is (with no
     * acceptances) where not.
     */
    enum class Access { read, write };
    HistoryStore(const std::string &path, Access access);
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;
    ~HistoryStore();

    /*
     * Adds the sweeps in one transaction: all of them land or, if the
     * process dies or a write fails on the way, none. A summary already in
     * the store (the same bytes) is not added again. Concurrent adders wait
     * for each other's transactions.
     */
    std::vector<AddOutcome> add(const std::vector<SweepEntry> &entries, const CommitInfo &commit,
                                const std::string &label, const std::string &added);

    // Every entry with its cells and measures, in the order added, read in
    // one transaction; with Detail::heads, without cells and measures (what
    // an add looks at, at the cost of the entries alone).
    enum class Detail { heads, all };
    std::vector<StoredEntry> entries(Detail detail = Detail::all) const;

    // Keeps an acceptance, in a transaction of its own.
    void accept(const Acceptance &acceptance);
    // Every acceptance, in the order made.
    std::vector<Acceptance> acceptances() const;

    // The cells of one entry with their images, without measures.
    std::vector<CellValues> cells_of(long long entry) const;

    const std::string &path() const { return path_; }

private:
    class Transaction;
    void execute(const std::string &sql) const;
    void check_schema(bool may_create);
    void upgrade_from_version_1();
    void add_acceptances();
    [[noreturn]] void fail(const std::string &doing) const;

    std::string path_;
    sqlite3 *db_ = nullptr;
    bool has_acceptances_ = true; // false: a version 2 store read as it is
};

} // namespace sweep

#endif
