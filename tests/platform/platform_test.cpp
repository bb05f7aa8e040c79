// Our stand-ins for the Windows interfaces: the raw command line and the
// library and module handles.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "startup/command_line.h"
#include "tests/support/fixtures.h"
#include "platform/win32.h"

namespace {

struct RoundTripCase {
    const char *name;
    std::vector<std::string> arguments; // the process's argv
    std::vector<std::string> split;     // what splitting the raw line gives
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripCase.
void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

class RawCommandLine : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RawCommandLine, SplitsBackIntoTheArguments)
{
    const RoundTripCase &c = GetParam();
    ArgumentVector process(c.arguments);
    set_process_arguments(process.argc(), process.argv());

    std::string line = GetCommandLineA();
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    // With a null vector the call only counts. The second call splits the same buffer, so counting
    // must leave the text as it was.
    int count = split_command_line(text.data(), nullptr);
    // One slot beyond the count is for the null that ends an argv: {"p", "", "x", ""} needs five.
    std::vector<char *> vector(static_cast<size_t>(count) + 1);
    ASSERT_EQ(split_command_line(text.data(), vector.data()), count);
    EXPECT_EQ(std::vector<std::string>(vector.begin(), vector.begin() + count), c.split) << "line: " << line;
    EXPECT_EQ(vector[static_cast<size_t>(count)], nullptr);
}

// In the case that cannot be carried, the inner quote before hi closes the quoted "say ", and the
// rest then splits at the blank into hi" and now".
INSTANTIATE_TEST_SUITE_P(
    Table, RawCommandLine,
    testing::Values(
        RoundTripCase{"program_alone", {"spritebench"}, {"spritebench"}},
        RoundTripCase{"path_with_spaces",
                      {"/home/me/My Games/spritebench", "-bpp", "16"},
                      {"/home/me/My Games/spritebench", "-bpp", "16"}},
        RoundTripCase{"spaces_and_tabs",
                      {"p", "a b", "c\td", "  lead", "trail  "},
                      {"p", "a b", "c\td", "  lead", "trail  "}},
        RoundTripCase{"other_whitespace", {"p", "line\nfeed", "v\vf\fr\r"}, {"p", "line\nfeed", "v\vf\fr\r"}},
        RoundTripCase{"empty_arguments", {"p", "", "x", ""}, {"p", "", "x", ""}},
        RoundTripCase{"backslashes",
                      {"p", "C:\\games\\", "\\\\server\\share", "a\\ b"},
                      {"p", "C:\\games\\", "\\\\server\\share", "a\\ b"}},
        RoundTripCase{"high_bytes",
                      {"p", "\x80\xff", "caf\xc3\xa9 au lait", "\xa0"},
                      {"p", "\x80\xff", "caf\xc3\xa9 au lait", "\xa0"}},
        RoundTripCase{"quote_inside_a_word", {"p", "a\"b", "x\""}, {"p", "a\"b", "x\""}},
        // The splitting knows no escapes: these two kinds cannot be carried.
        RoundTripCase{"quote_and_whitespace_cannot_be_carried",
                      {"p", "say \"hi\" now"},
                      {"p", "say ", "hi\"", "now\""}},
        RoundTripCase{"leading_quote_cannot_be_carried", {"p", "\"quoted\"", "\"open"}, {"p", "quoted", "open"}}),
    [](const testing::TestParamInfo<RoundTripCase> &test) { return std::string(test.param.name); });

TEST(Libraries, DirectDrawIsNotFoundAndASystemLibraryIs)
{
    EXPECT_EQ(LoadLibraryA("DDRAW.DLL"), nullptr);
    // The C library is already in this process, so finding it needs no fresh load.
    HMODULE c_library = LoadLibraryA("libc.so.6");
    ASSERT_NE(c_library, nullptr);
    EXPECT_TRUE(FreeLibrary(c_library));
}

// Not even a library named by its path is loaded: no code of it runs.
TEST(Libraries, NoLibraryIsLoadedAnew)
{
    TempDir dir;
    char *previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    HMODULE library = LoadLibraryA(FOREIGN_DDRAW);
    // The marker's name is relative, so look for it before leaving the temporary directory.
    bool ran = file_exists("foreign-code-ran");
    // The working directory belongs to the whole process, so it is restored before the
    // expectations and for later tests.
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_EQ(library, nullptr);
    EXPECT_FALSE(ran);
}

TEST(ModuleHandle, NamesTheRunningProgramAndIsKeptForSdl)
{
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    // Asking again must give the same handle, so callers may compare handles.
    EXPECT_EQ(GetModuleHandleA(nullptr), program);
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);
    SDL_SetModuleHandle(program);
    EXPECT_EQ(kept_module_handle(), program);
}

} // namespace
