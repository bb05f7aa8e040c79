// Tests of the standard-stream redirection, each case run in a child process
// whose original standard streams are pipes back to the test.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "startup/redirect.h"
#include "sweep/files.h"
#include "sweep/process/process.h"

namespace {

namespace fs = std::filesystem;

enum class Place {
    fresh_directory,
    path_just_fits,     // path + "/stdout.txt" + terminator is 260 bytes
    path_one_too_long,  // one byte more: getcwd works, the suffix does not fit
    path_beyond_buffer, // getcwd itself cannot fill 260 bytes
    removed_directory,  // removed by the child after it moved in
};

enum class Ending { exit_handlers, no_exit_handlers };

// What already carries an output file's name when the run starts.
enum class Before {
    nothing,
    directory,
    link_to_victim, // a symbolic link to "victim.txt" beside it
    dangling_link,  // a symbolic link to "nowhere.txt", which does not exist
    fifo,           // a FIFO that nobody reads
};

struct RedirectCase {
    const char *name;
    Place place;
    const char *stale_stdout; // content of a "stdout.txt" left by an earlier run
    Before stdout_before;
    const char *to_stdout;
    const char *to_stderr;
    Ending ending;
    // Expected: file contents (nullptr: no such file), what reached the
    // original streams, and which path buffers were filled.
    const char *stdout_file;
    const char *stderr_file;
    const char *original_stdout;
    const char *original_stderr;
    bool stdout_redirected;
    bool stderr_redirected;
    Before stderr_before = Before::nothing;
    bool disk_full = false;       // no byte fits into a file (RLIMIT_FSIZE of 0)
    int exit_with = 0;            // the status the child asks exit for
    int status = 0;               // the status it ends with; in original_stderr, {dir} is the directory
    bool stdout_replaced = false; // another empty "stdout.txt" takes the name during the run
};

const RedirectCase redirect_cases[] = {
    {"nothing_written_leaves_no_file", Place::fresh_directory, nullptr, Before::nothing, "", "",
     Ending::exit_handlers, nullptr, nullptr, "", "", true, true},
    {"only_stdout_keeps_stdout_file", Place::fresh_directory, nullptr, Before::nothing,
     "240.50 frames per second\n", "", Ending::exit_handlers, "240.50 frames per second\n", nullptr, "", "", true,
     true},
    {"only_stderr_keeps_stderr_file", Place::fresh_directory, nullptr, Before::nothing, "", "Out of memory!\n",
     Ending::exit_handlers, nullptr, "Out of memory!\n", "", "", true, true},
    {"unfinished_line_is_flushed_at_exit", Place::fresh_directory, nullptr, Before::nothing, "one\ntwo", "three",
     Ending::exit_handlers, "one\ntwo", "three", "", "", true, true},
    {"stale_stdout_truncated_then_removed", Place::fresh_directory, "an earlier run\n", Before::nothing, "", "",
     Ending::exit_handlers, nullptr, nullptr, "", "", true, true},
    {"stale_stdout_truncated_then_rewritten", Place::fresh_directory, "an earlier, longer run\n", Before::nothing,
     "new\n", "", Ending::exit_handlers, "new\n", nullptr, "", "", true, true},
    {"no_exit_handlers_keep_both_files", Place::fresh_directory, nullptr, Before::nothing, "kept\n", "",
     Ending::no_exit_handlers, "kept\n", "", "", "", true, true},
    {"longest_path_that_fits", Place::path_just_fits, nullptr, Before::nothing, "out\n", "err\n",
     Ending::exit_handlers, "out\n", "err\n", "", "", true, true},
    {"path_one_byte_too_long", Place::path_one_too_long, nullptr, Before::nothing, "out\n", "err\n",
     Ending::exit_handlers, nullptr, nullptr, "out\n", "err\n", false, false},
    {"path_beyond_buffer", Place::path_beyond_buffer, nullptr, Before::nothing, "out\n", "err\n",
     Ending::exit_handlers, nullptr, nullptr, "out\n", "err\n", false, false},
    {"removed_working_directory", Place::removed_directory, nullptr, Before::nothing, "out\n", "err\n",
     Ending::exit_handlers, nullptr, nullptr, "out\n", "err\n", false, false},
    {"stdout_file_is_a_directory", Place::fresh_directory, nullptr, Before::directory, "out\n", "err\n",
     Ending::exit_handlers, nullptr, "err\n", "out\n", "", false, true},
    // A name that is not a regular file of ours leaves its stream where it
    // was, and nothing it points to is created, emptied or deleted.
    {"stdout_link_not_followed", Place::fresh_directory, nullptr, Before::link_to_victim, "out\n", "err\n",
     Ending::exit_handlers, nullptr, "err\n", "out\n", "", false, true},
    {"stderr_link_survives_a_quiet_run", Place::fresh_directory, nullptr, Before::nothing, "out\n", "",
     Ending::exit_handlers, "out\n", nullptr, "", "", true, false, Before::link_to_victim},
    {"dangling_link_creates_nothing", Place::fresh_directory, nullptr, Before::dangling_link, "out\n", "",
     Ending::exit_handlers, nullptr, nullptr, "out\n", "", false, true},
    {"fifo_does_not_block", Place::fresh_directory, nullptr, Before::fifo, "out\n", "err\n", Ending::exit_handlers,
     nullptr, "err\n", "out\n", "", false, true},
    // Output that cannot be written: the empty files go as usual, the
    // original standard error says what was lost, and a run that would
    // have ended with 0 ends with 3; a failure's own status stays.
    {"report_lost_on_a_full_disk", Place::fresh_directory, nullptr, Before::nothing, "240.50 frames per second\n",
     "", Ending::exit_handlers, nullptr, nullptr, "",
     "spritebench: the report could not be written to {dir}/stdout.txt\n", true, true, Before::nothing, true, 0,
     3},
    {"message_lost_keeps_the_failure_status", Place::fresh_directory, nullptr, Before::nothing, "",
     "Out of memory!\n", Ending::exit_handlers, nullptr, nullptr, "",
     "spritebench: an error message could not be written to {dir}/stderr.txt\n", true, true, Before::nothing, true,
     2, 2},
    {"nothing_written_nothing_lost", Place::fresh_directory, nullptr, Before::nothing, "", "",
     Ending::exit_handlers, nullptr, nullptr, "", "", true, true, Before::nothing, true, 0, 0},
    // Only the file this run opened is deleted, not another under its name.
    {"file_put_in_its_place_is_kept", Place::fresh_directory, nullptr, Before::nothing, "", "",
     Ending::exit_handlers, "", nullptr, "", "", true, true, Before::nothing, false, 0, 0, true},
};

void PrintTo(const RedirectCase &row, std::ostream *out)
{
    *out << row.name;
}

struct ChildResult {
    sweep::ProcessEnd end;
    std::string original_stdout;
    std::string original_stderr;
    std::string stdout_buffer; // all 260 bytes of stdout_path in the child
    std::string stderr_buffer;
};

std::string read_all(int descriptor)
{
    std::string text;
    char chunk[512];
    ssize_t got;
    while ((got = read(descriptor, chunk, sizeof chunk)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}

std::optional<std::string> read_file(const fs::path &path)
{
    if (!fs::is_regular_file(path))
        return std::nullopt;
    return sweep::read_file(path.string());
}

std::set<std::string> entries_of(const fs::path &directory)
{
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Nested directories under base whose full path is exactly length bytes.
fs::path make_directory_of_length(const std::string &base, size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        size_t room = length - path.size() - 1;
        size_t component = room <= 200 ? room : 100;
        path += "/" + std::string(component, 'd');
        if (mkdir(path.c_str(), 0755) != 0)
            return {};
    }
    return path;
}

/*
 * The child's own end: its original streams are the pipes, it moves into
 * the directory, redirects, reports both path buffers on the report pipe,
 * writes as the case says and ends. It never returns into the test runner.
 */
[[noreturn]] void run_child(const RedirectCase &row, const fs::path &directory, int report_pipe)
{
    if (chdir(directory.c_str()) != 0)
        _exit(91);
    if (row.place == Place::removed_directory && rmdir(directory.c_str()) != 0)
        _exit(92);
    if (row.disk_full) {
        struct rlimit none = {0, 0};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &none) != 0)
            _exit(94);
    }
    redirect_standard_streams();
    on_exit(close_output_files, nullptr);
    if (write(report_pipe, stdout_path, sizeof stdout_path) != sizeof stdout_path ||
        write(report_pipe, stderr_path, sizeof stderr_path) != sizeof stderr_path)
        _exit(93);
    close(report_pipe);
    if (row.stdout_replaced) {
        if (rename("stdout.txt", "ours.txt") != 0 || remove("ours.txt") != 0)
            _exit(95);
        std::ofstream("stdout.txt", std::ios::binary).flush();
    }
    fputs(row.to_stdout, stdout);
    fputs(row.to_stderr, stderr);
    if (row.ending == Ending::no_exit_handlers)
        _exit(row.exit_with);
    exit(row.exit_with);
}

ChildResult run_in_child(const RedirectCase &row, const fs::path &directory)
{
    ChildResult result;
    int report[2];
    if (pipe(report) != 0)
        return result;
    sweep::Launch launch;
    launch.program = "redirecting child";
    launch.out = sweep::Output::capture;
    launch.err = sweep::Output::capture;
    launch.in_child = [] { alarm(20); }; // a child that blocks ends, and the row fails
    launch.instead_of_exec = [&] {
        close(report[0]);
        run_child(row, directory, report[1]);
        return 0;
    };
    sweep::Process child(launch);
    close(report[1]);
    result.end = child.wait();
    result.original_stdout = child.out();
    result.original_stderr = child.err();
    // The buffers are far less than a pipe holds, so the child never
    // blocked on them, and they can be read once it has ended.
    std::string buffers = read_all(report[0]);
    close(report[0]);
    if (buffers.size() == 2 * static_cast<size_t>(output_path_size)) {
        result.stdout_buffer = buffers.substr(0, output_path_size);
        result.stderr_buffer = buffers.substr(output_path_size);
    }
    return result;
}

void expect_buffer(const std::string &buffer, bool filled, const std::string &expected_path, const char *which)
{
    ASSERT_EQ(buffer.size(), static_cast<size_t>(output_path_size)) << which;
    if (filled) {
        EXPECT_EQ(std::string(buffer.c_str()), expected_path) << which;
    } else {
        EXPECT_EQ(buffer, std::string(output_path_size, '\0')) << which << " should stay empty";
    }
}

const char *victim_text = "not ours to empty\n";

// Puts what the row says under name, noting the entries it leaves.
bool make_before(Before before, const fs::path &directory, const char *name, std::set<std::string> &entries)
{
    fs::path path = directory / name;
    switch (before) {
    case Before::nothing:
        return true;
    case Before::directory:
        fs::create_directory(path);
        break;
    case Before::link_to_victim:
        std::ofstream(directory / "victim.txt", std::ios::binary) << victim_text;
        entries.insert("victim.txt");
        fs::create_symlink("victim.txt", path);
        break;
    case Before::dangling_link:
        fs::create_symlink("nowhere.txt", path);
        break;
    case Before::fifo:
        if (mkfifo(path.c_str(), 0644) != 0)
            return false;
        break;
    }
    entries.insert(name);
    return true;
}

void expect_untouched(Before before, const fs::path &path)
{
    switch (before) {
    case Before::nothing:
        break;
    case Before::directory:
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(path))) << path;
        break;
    case Before::link_to_victim:
        EXPECT_TRUE(fs::is_symlink(path)) << path;
        EXPECT_EQ(read_file(path.parent_path() / "victim.txt"), std::string(victim_text));
        break;
    case Before::dangling_link:
        EXPECT_TRUE(fs::is_symlink(path)) << path;
        EXPECT_FALSE(fs::exists(path.parent_path() / "nowhere.txt"));
        break;
    case Before::fifo:
        EXPECT_TRUE(fs::is_fifo(path)) << path;
        break;
    }
}

class RedirectTable : public testing::TestWithParam<RedirectCase> {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "redirect_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        char *resolved = realpath(pattern.c_str(), NULL);
        ASSERT_NE(resolved, nullptr);
        base = resolved;
        free(resolved);
        ASSERT_LT(base.size() + 2, static_cast<size_t>(output_path_size - 12))
            << "temporary directory too long for the path-length cases";
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    fs::path working_directory(Place place)
    {
        switch (place) {
        case Place::fresh_directory:
            return base;
        case Place::path_just_fits:
            return make_directory_of_length(base, output_path_size - 12);
        case Place::path_one_too_long:
            return make_directory_of_length(base, output_path_size - 11);
        case Place::path_beyond_buffer:
            return make_directory_of_length(base, output_path_size + 40);
        case Place::removed_directory:
            fs::create_directory(base + "/gone");
            return base + "/gone";
        }
        return {};
    }

    std::string base;
};

TEST_P(RedirectTable, FilesAndOriginalStreams)
{
    const RedirectCase &row = GetParam();
    fs::path directory = working_directory(row.place);
    ASSERT_FALSE(directory.empty());
    if (row.stale_stdout != nullptr)
        std::ofstream(directory / "stdout.txt", std::ios::binary) << row.stale_stdout;
    std::set<std::string> expected_entries;
    for (auto [before, name] :
         {std::pair{row.stdout_before, "stdout.txt"}, std::pair{row.stderr_before, "stderr.txt"}}) {
        ASSERT_TRUE(make_before(before, directory, name, expected_entries));
    }

    ChildResult result = run_in_child(row, directory);

    ASSERT_TRUE(result.end.exited) << "signal " << result.end.signal;
    ASSERT_EQ(result.end.exit_status, row.status);
    EXPECT_EQ(result.original_stdout, row.original_stdout);
    std::string original_stderr = row.original_stderr;
    if (size_t at = original_stderr.find("{dir}"); at != std::string::npos)
        original_stderr.replace(at, 5, directory.string());
    EXPECT_EQ(result.original_stderr, original_stderr);
    expect_buffer(result.stdout_buffer, row.stdout_redirected, directory.string() + "/stdout.txt", "stdout_path");
    expect_buffer(result.stderr_buffer, row.stderr_redirected, directory.string() + "/stderr.txt", "stderr_path");

    // What lies in the directory afterwards is exactly the expected files
    // (and the directory called "stdout.txt", untouched).
    fs::path checked = row.place == Place::removed_directory ? fs::path(base) : directory;
    if (row.stdout_file != nullptr)
        expected_entries.insert("stdout.txt");
    if (row.stderr_file != nullptr)
        expected_entries.insert("stderr.txt");
    EXPECT_EQ(entries_of(checked), expected_entries);
    expect_untouched(row.stdout_before, directory / "stdout.txt");
    expect_untouched(row.stderr_before, directory / "stderr.txt");
    if (row.stdout_file != nullptr) {
        EXPECT_EQ(read_file(directory / "stdout.txt"), std::string(row.stdout_file));
    }
    if (row.stderr_file != nullptr) {
        EXPECT_EQ(read_file(directory / "stderr.txt"), std::string(row.stderr_file));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RedirectTable, testing::ValuesIn(redirect_cases),
                         [](const testing::TestParamInfo<RedirectCase> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
