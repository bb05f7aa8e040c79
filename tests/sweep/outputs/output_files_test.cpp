// The sweep's one writer on what a user may name as an output: a device or
// a FIFO is written through or refused, never replaced; a link keeps
// leading where it led; and compare refuses an output that is one of its
// inputs or another output.
#include "sweep/files.h"

#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sweep/compare/compare.h"
#include "sweep/error.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

mode_t kind_at(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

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
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(error_of(fifo, "{\"cells\": []}\n"), "");
    char buffer[64] = {};
    ssize_t got = read(reader, buffer, sizeof buffer - 1);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "{\"cells\": []}\n");
    EXPECT_EQ(kind_at(fifo), static_cast<mode_t>(S_IFIFO));
}

// A copy of /dev/null made in the scratch directory (root only), so that a
// writer that replaced devices could not break the machine's own.
TEST(WriteFile, ACharacterDeviceIsWrittenThroughAndStaysADevice)
{
    TempDir dir;
    std::string null = dir.file("null");
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root";
    EXPECT_EQ(error_of(null, "text"), "");
    EXPECT_EQ(kind_at(null), static_cast<mode_t>(S_IFCHR));
}

TEST(WriteFile, ALinkIsFollowedAndStaysALink)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    write_file(dir.file("real/out.json"), "old");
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
        void (*make)(const std::string &path);
        const char *reason;
        mode_t kind;
    };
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
        fs::create_directory(dir.file("sub"));
        fs::create_symlink("in1.json", dir.file("link.json"));
        fs::path previous = fs::current_path();
        fs::current_path(dir.path);
        sweep::CompareOptions options;
        options.files = {"in1.json", "in2.json"};
        options.json_path = c.json;
        options.markdown_path = c.markdown;
        options.html_path = c.html;
        std::ostringstream out, err;
        std::string message;
        try {
            sweep::run_compare(options, out, err);
        } catch (const sweep::Error &error) {
            message = error.what();
        }
        fs::current_path(previous);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(out.str(), "") << c.name;
        EXPECT_EQ(read_file(dir.file("in1.json")), baseline) << c.name;
        EXPECT_EQ(read_file(dir.file("in2.md")), "notes") << c.name;
        EXPECT_FALSE(file_exists(dir.file("out"))) << c.name;
    }
}
