// The sweep's one writer on what a user may name as an output: a device or
// a FIFO is written through or refused, never replaced; a link keeps
// leading where it led; and every writer refuses an output that is one of
// its inputs, lies inside one or holds one, or is another output.
#include "sweep/files.h"

#include <filesystem>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "tests/support/fixtures.h"
#include "tests/support/history_support.h"
#include "tests/support/sweep_support.h"

namespace fs = std::filesystem;

namespace {

// Sets up awkward output paths in a scratch directory, attempts a write, and checks both the error
// text and what is on disk afterwards. The WriteFile tests call the writer directly through
// error_of and use kind_at to see whether the path is still the same kind of entry. CompareOutputs
// runs compare inside the test process, which is why it has to change the working directory and
// put it back. The last test starts the sweep program itself for each subcommand and compares a
// snapshot of the whole tree, taken by tree_of, before and after.
mode_t kind_at(const std::string &path)
{
    struct stat status;
    // lstat looks at the entry itself. stat would follow a link and report its target, so a link
    // replaced by a regular file would go unnoticed. The 0 for a failed call equals none of the
    // S_IF kinds the tests expect.
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// Turns the writer's outcome into a string that can be compared: empty when it returned normally,
// otherwise the message of the sweep::Error. Other exceptions are not caught and fail the test.
std::string error_of(const std::string &path, const std::string &content)
{
    try {
        sweep::write_file_atomically(path, content);
    } catch (const sweep::Error &error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(WriteFile, AFifoThatIsReadIsWrittenThroughAndStaysAFifo)
{
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end has to be open before the write, or this would be the case of a FIFO nobody
    // reads. Without O_NONBLOCK this open would itself wait for a writer, and the same thread does
    // the writing later.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The 14 bytes fit in the pipe's buffer, so the write can finish before anything is read,
    // although one thread does both.
    EXPECT_EQ(error_of(fifo, "{\"cells\": []}\n"), "");
    char buffer[64] = {};
    ssize_t got = read(reader, buffer, sizeof buffer - 1);
    close(reader);
    // read gives -1 on failure, which as a size would be enormous; it is turned into 0, and the
    // comparison then fails in the ordinary way.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "{\"cells\": []}\n");
    EXPECT_EQ(kind_at(fifo), static_cast<mode_t>(S_IFIFO));
}

// A copy of /dev/null made in the scratch directory (root only), so that a
// writer that replaced devices could not break the machine's own.
TEST(WriteFile, ACharacterDeviceIsWrittenThroughAndStaysADevice)
{
    TempDir dir;
    std::string null = dir.file("null");
    // 1, 3 is the device number of /dev/null on Linux. Where the node cannot be made, the test is
    // skipped, not failed.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    // The device swallows the text, so there is nothing to read back; the absence of an error and
    // the unchanged kind are all that can be checked.
    EXPECT_EQ(error_of(null, "text"), "");
    EXPECT_EQ(kind_at(null), static_cast<mode_t>(S_IFCHR));
}

TEST(WriteFile, ALinkIsFollowedAndStaysALink)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    write_file(dir.file("real/out.json"), "old");
    // The target is relative to the directory of the link, not to the working directory, so the
    // writer has to resolve it from there. Link and target are in different directories, which
    // shows where the new content ends up.
    fs::create_symlink("real/out.json", dir.file("link.json"));
    EXPECT_EQ(error_of(dir.file("link.json"), "new"), "");
    EXPECT_EQ(kind_at(dir.file("link.json")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(read_file(dir.file("real/out.json")), "new");
    EXPECT_EQ(fs::directory_iterator(dir.file("real"))->path().filename(), "out.json") << "no temporary file left";
}

// What can be neither replaced nor written through is refused with its
// reason, and is left as it was.
TEST(WriteFile, RefusesWhatItMustNotReplace)
{
    struct Case {
        const char *name;
        // Creates the entry at the path that is then written to. The lambdas below capture
        // nothing, so they convert to this plain function pointer.
        void (*make)(const std::string &path);
        const char *reason;
        // What must still be there after the refusal. For the dangling link that is the link
        // itself, which kind_at can see because it does not follow it.
        mode_t kind;
    };
    // An ordinary open for writing on a FIFO without a reader waits until one comes, so a writer
    // that did not look out for this case would hang here instead of failing.
    const Case cases[] = {
        {"fifo_nobody_reads", [](const std::string &path) { mkfifo(path.c_str(), 0600); },
         "is a FIFO that nobody reads", S_IFIFO},
        {"directory", [](const std::string &path) { fs::create_directory(path); }, "is a directory", S_IFDIR},
        {"dangling_link", [](const std::string &path) { fs::create_symlink("nowhere/at/all", path); },
         "is a symbolic link that leads nowhere", S_IFLNK},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string path = dir.file("out");
        c.make(path);
        EXPECT_EQ(error_of(path, "text"), "cannot write " + path + ": " + c.reason) << c.name;
        EXPECT_EQ(kind_at(path), c.kind) << c.name;
    }
}

// compare reads its inputs before it writes, so an output that is an input
// or another output is refused before anything is written.
TEST(CompareOutputs, AnOutputThatIsAnInputOrAnotherOutputIsRefused)
{
    struct Case {
        const char *name;
        const char *json;
        const char *markdown;
        const char *html;
        const char *message;
    };
    // The same file is spelt in different ways: through a link, with a leading ./ and by way of
    // sub/.. . In the third case neither name exists yet, so the two cannot be matched by looking
    // up an existing file; the names themselves have to be resolved.
    const Case cases[] = {
        {"html_over_input", "", "", "in1.json", "--html in1.json is the summary in1.json that compare reads"},
        {"json_over_link_to_input", "link.json", "", "", "--json link.json is the summary in1.json"},
        {"json_and_markdown_one_new_file", "out", "./out", "", "--json and --markdown name one file, ./out"},
        {"markdown_and_html_one_file", "", "in2.md", "sub/../in2.md", "--markdown and --html name one file"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        std::string baseline = read_file(std::string(FIXTURE_DIR) + "/baseline.json");
        write_file(dir.file("in1.json"), baseline);
        write_file(dir.file("in2.json"), read_file(std::string(FIXTURE_DIR) + "/other.json"));
        write_file(dir.file("in2.md"), "notes");
        // sub must exist, since the system resolves sub/../in2.md by passing through it.
        fs::create_directory(dir.file("sub"));
        fs::create_symlink("in1.json", dir.file("link.json"));
        fs::path previous = fs::current_path();
        // The cases use relative names, and the messages are expected to repeat them as given. The
        // working directory belongs to the whole process, so it is restored before the checks and
        // before the scratch directory goes.
        fs::current_path(dir.path);
        sweep::CompareOptions options;
        options.files = {"in1.json", "in2.json"};
        options.json_path = c.json;
        options.markdown_path = c.markdown;
        options.html_path = c.html;
        std::ostringstream out, err;
        // Stays empty if run_compare does not throw; the search for the expected text then fails,
        // so an output that was accepted is reported as well.
        std::string message;
        try {
            sweep::run_compare(options, out, err);
        } catch (const sweep::Error &error) {
            message = error.what();
        }
        fs::current_path(previous);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(out.str(), "") << c.name;
        // Covers the link case too: a write through link.json would have changed the bytes of
        // in1.json.
        EXPECT_EQ(read_file(dir.file("in1.json")), baseline) << c.name;
        EXPECT_EQ(read_file(dir.file("in2.md")), "notes") << c.name;
        EXPECT_FALSE(file_exists(dir.file("out"))) << c.name;
    }
}

namespace {

// Every entry below dir with what it holds: a file's bytes, a link's
// target, "dir" for a directory.
std::map<std::string, std::string> tree_of(const std::string &dir)
{
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
        // Names are kept relative to the directory, as in out/validation.md.
        std::string name = entry.path().lexically_relative(dir).string();
        // The link test comes first because is_directory follows links: a link to a directory
        // would be recorded as "dir", and one to a file as that file's bytes, hiding a link that
        // was replaced by a copy.
        tree[name] = entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                     : entry.is_directory() ? "dir"
                                            : read_file(entry.path().string());
    }
    return tree;
}

} // namespace

// Each writer of the sweep refuses, with status 2 and before it writes or
// removes anything, an output that would destroy what it reads: the
// history store, a shard, a frame-time file, a sweep's or a validation's
// image.
TEST(EveryWriter, RefusesAnOutputThatIsAnInputBeforeTouchingAnything)
{
    TempDir dir;
    std::string summary = write_test_summary(dir, "s", {{100, runs_around(5000.0)}}, "2026-04-01T11:00:00.000Z");
    ASSERT_EQ(run_history(dir, {"add", summary, "--store", "st.sqlite", "--commit", ""}).exit_status, 0);
    fs::create_symlink("st.sqlite", dir.file("alias.json"));
    fs::create_directory(dir.file("rep"));
    // history report writes its page as history.html in the directory given with -o, so a store of
    // that name in rep is what the page would overwrite.
    fs::copy_file(dir.file("st.sqlite"), dir.file("rep/history.html"));
    write_file(dir.file("X.sbf"), frame_log_bytes(5, {100, 100, 100, 100}));
    std::string fake = fake_with_image(dir);
    // Makes two real shards of one sweep, 1/2 in A and 2/2 in B, as inputs for the merge cases.
    // The name is compared with a std::string because == on two char pointers would compare
    // addresses.
    for (const char *shard : {"1", "2"}) {
        ProgramRun run = run_process({SWEEP_EXECUTABLE, "--benchmark", fake, "-d", "8,16", "-r", "system", "-t",
                                      shortest_run, "--runs", "1", "--warmups", "0", "--shard",
                                      std::string(shard) + "/2", "-o", shard == std::string("1") ? "A" : "B"},
                                     {{"FAKE_LOG", dir.file("log")}}, dir.path);
        ASSERT_EQ(run.exit_status, 0) << run.err;
    }
    fs::create_directories(dir.file("out/frame-times"));
    // The images are put where an earlier sweep or validation keeps its own results. With --force
    // those are cleared or replaced, and the image would be lost before it was read.
    fs::copy_file(SPRITE_IMAGE, dir.file("out/frame-times/icon.bmp"));
    fs::copy_file(SPRITE_IMAGE, dir.file("out/validation.md"));
    std::string alt = alt_runtime(dir);

    struct Case {
        std::vector<std::string> arguments;
        const char *message;
    };
    const Case cases[] = {
        {{"history", "export", "--store", "st.sqlite", "--json", "st.sqlite"},
         "--json st.sqlite is the store st.sqlite that history export reads"},
        {{"history", "export", "--store", "st.sqlite", "--csv", "./st.sqlite"}, "--csv ./st.sqlite is the store"},
        {{"history", "export", "--store", "st.sqlite", "--json", "alias.json"}, "--json alias.json is the store"},
        {{"history", "export", "--store", "st.sqlite", "--json", "same.out", "--csv", "./same.out"},
         "--json and --csv name one file, ./same.out"},
        {{"history", "report", "--store", "rep/history.html", "-o", "rep"},
         "the page rep/history.html is the store rep/history.html"},
        {{"merge", "A", "B", "-o", "A", "--force"}, "-o A is the shard A that merge reads"},
        {{"merge", "A", "B", "-o", "B", "--force"}, "-o B is the shard B"},
        {{"merge", "A", "B", "-o", "A/joined"}, "-o A/joined lies inside the shard A"},
        {{"merge", "A", "B", "-o", ".", "--force"}, "-o . holds the shard A"},
        {{"frames", "X.sbf", "-o", "X.sbf"}, "-o X.sbf is the frame-time file X.sbf that frames reads"},
        {{"--benchmark", fake, "--image", "out/frame-times/icon.bmp", "-d", "8", "-n", "1", "-r", "system", "-t",
          shortest_run, "--frame-times", "-o", "out", "--force"},
         "the earlier sweep's out/frame-times holds the image"},
        {{"validate", "--benchmark", fake, "--image", "out/validation.md", "-r", "system,alt=" + alt, "-d", "8",
          "-n", "1", "-o", "out", "--force"},
         "the earlier validation's out/validation.md is the image"},
    };
    // Taken after all the setup, including the alternative runtime, so that any later difference
    // comes from a case. One snapshot serves for all of them, since each must leave the tree as it
    // found it.
    const std::map<std::string, std::string> before = tree_of(dir.path);
    for (const Case &c : cases) {
        std::vector<std::string> argv = {SWEEP_EXECUTABLE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());

        // Runs in the scratch directory because the arguments are relative. The fake benchmark's
        // log lies in the same tree, so a run started before the refusal can show up as a change
        // there.
        ProgramRun run = run_process(argv, {{"FAKE_LOG", dir.file("log")}}, dir.path);
        EXPECT_EQ(run.exit_status, 2) << c.message << ": " << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Compared inside EXPECT_TRUE, so a failure prints only the short message; EXPECT_EQ would
        // print both maps, the bytes of the store and the images included.
        EXPECT_TRUE(tree_of(dir.path) == before) << c.message << ": a file was written or removed";
    }
}
