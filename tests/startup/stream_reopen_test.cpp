// Tests of the stand-ins that point a stream at a file: a stream either
// writes into the file afterwards or still writes where it wrote before.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/stream_reopen.h"
#include "sweep/files.h"

namespace {

namespace fs = std::filesystem;

std::string read_descriptor(int descriptor)
{
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(descriptor, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    return text;
}

std::string read_file(const fs::path &path)
{
    return sweep::read_file(path.string());
}

// A stream on a pipe plays the standard stream, so the test sees what
// reached the old destination.
class StreamOnPipe : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "stream_reopen_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        ASSERT_EQ(pipe(ends), 0);
        stream = fdopen(ends[1], "w");
        ASSERT_NE(stream, nullptr);
    }

    void TearDown() override
    {
        if (stream != nullptr)
            fclose(stream);
        close(ends[0]);
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    // Closes the stream and gives what reached the pipe.
    std::string close_and_drain()
    {
        fclose(stream);
        stream = nullptr;
        return read_descriptor(ends[0]);
    }

    fs::path directory;
    int ends[2] = {-1, -1};
    FILE *stream = nullptr;
};

TEST_F(StreamOnPipe, FailedReopenKeepsTheOldDestination)
{
    const fs::path unusable[] = {directory, directory / "missing" / "out.txt"};
    fputs("before ", stream);
    for (const fs::path &path : unusable)
        EXPECT_EQ(reopen_standard_stream(path.c_str(), "w", stream), nullptr) << path;
    EXPECT_GE(fputs("after", stream), 0);
    EXPECT_EQ(close_and_drain(), "before after");
}

struct ReopenCase {
    const char *mode;
    const char *file_after;
};

void PrintTo(const ReopenCase &c, std::ostream *os)
{
    *os << c.mode;
}

class ReopenMode : public StreamOnPipe, public testing::WithParamInterface<ReopenCase> {};

// On a file that already holds text, later output lands in the file and
// not on the old destination; "w" truncates first, "a" keeps what was there.
TEST_P(ReopenMode, TakesLaterOutput)
{
    fs::path file = directory / "out.txt";
    std::ofstream(file, std::ios::binary) << "an earlier, longer content ";
    fputs("before", stream);
    EXPECT_EQ(reopen_standard_stream(file.c_str(), GetParam().mode, stream), stream);
    fputs("after", stream);
    EXPECT_EQ(close_and_drain(), "before");
    EXPECT_EQ(read_file(file), GetParam().file_after);
}

INSTANTIATE_TEST_SUITE_P(Table, ReopenMode,
                         testing::Values(ReopenCase{"w", "after"},
                                         ReopenCase{"a", "an earlier, longer content after"}));

TEST_F(StreamOnPipe, TakenOverFileGetsLaterOutput)
{
    fs::path file = directory / "out.txt";
    fputs("before", stream);
    FILE *opened = fopen(file.c_str(), "w");
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(take_over_stream(stream, opened), 0);

    struct stat of_stream, of_file;
    ASSERT_EQ(fstat(fileno(stream), &of_stream), 0);
    ASSERT_EQ(stat(file.c_str(), &of_file), 0);
    EXPECT_EQ(of_stream.st_ino, of_file.st_ino);
    fputs("after", stream);
    EXPECT_EQ(close_and_drain(), "before");
    EXPECT_EQ(read_file(file), "after");
}

// When the stream's descriptor was closed before the file was opened, the
// opened stream holds that very number; closing it must not take the file
// away from the standard stream.
TEST_F(StreamOnPipe, TakeOverOfTheStreamsOwnDescriptorNumber)
{
    fs::path file = directory / "out.txt";
    int number = fileno(stream);
    int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(dup2(descriptor, number), number);
    close(descriptor);
    FILE *opened = fdopen(number, "w");
    ASSERT_NE(opened, nullptr);

    ASSERT_EQ(take_over_stream(stream, opened), 0);
    EXPECT_GE(fputs("kept", stream), 0);
    EXPECT_EQ(fflush(stream), 0);
    EXPECT_EQ(close_and_drain(), "");
    EXPECT_EQ(read_file(file), "kept");
}

} // namespace
