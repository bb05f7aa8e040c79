// Tests of the command-line splitting: known texts, and properties that hold
// for any text.
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace {

// Checks split_command_line by calling it twice on one writable buffer: a call with a NULL vector
// gives the count, and a second call with a vector sized from that count fills in pointers into
// the text. The table test compares each row's arguments exactly. The property test has no
// expected arguments for its random texts, so it checks that both calls agree and that pointers,
// terminators and writes stay within bounds.
struct SplitCase {
    const char *name;
    std::string text;
    std::vector<std::string> arguments;
};

const SplitCase split_cases[] = {
    {"plain_words", "prog a b", {"prog", "a", "b"}},
    {"quoted_program_path", "\"C:\\My Dir\\prog.exe\" -bpp 16", {"C:\\My Dir\\prog.exe", "-bpp", "16"}},
    {"quote_inside_word", "a\"b c", {"a\"b", "c"}},
    {"closing_quote_ends_argument", "\"a b\"c d", {"a b", "c", "d"}},
    {"unclosed_quote", "\"a b", {"a b"}},
    {"empty_quotes_between_words", "a \"\" b", {"a", "", "b"}},
    {"only_empty_quotes", "\"\"", {""}},
    {"quote_as_last_character", "prog \"", {"prog"}},
    {"empty_text", "", {}},
    {"only_whitespace", " \t\n\v\f\r", {}},
    {"trailing_spaces", "a  ", {"a"}},
    {"two_tabs", "a\t\tb", {"a", "b"}},
    {"every_separator", "a\vb\fc\rd\ne f\tg", {"a", "b", "c", "d", "e", "f", "g"}},
    {"backslash_is_ordinary", "a\\\" b", {"a\\\"", "b"}},
    {"whitespace_kept_inside_quotes", "\" a\tb \"", {" a\tb "}},
    // 0x85 and 0xA0 are spaces in some single-byte locales, not here.
    {"high_bytes_are_word_bytes", "\xA0x\x85 \xFF\x80", {"\xA0x\x85", "\xFF\x80"}},
};

void PrintTo(const SplitCase &row, std::ostream *out)
{
    *out << row.name;
}

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, BothPassesGiveTheArguments)
{
    const SplitCase &row = GetParam();
    std::vector<char> text(row.text.begin(), row.text.end());
    // The range copy leaves out the string's own terminator, so it is added by hand; it also gives
    // the empty text one byte to point at.
    text.push_back('\0');

    int counted = split_command_line(text.data(), NULL);
    // The counting call must not change the text, because the filling call reads the same buffer.
    EXPECT_EQ(std::string(text.data(), row.text.size()), row.text);
    ASSERT_EQ(counted, static_cast<int>(row.arguments.size()));

    // The extra slot is for the closing null pointer. Slots start out non-null, so the nullptr
    // check below passes only if the call wrote it.
    std::vector<char *> vector(static_cast<size_t>(counted) + 1, text.data());
    int filled = split_command_line(text.data(), vector.data());
    ASSERT_EQ(filled, counted);
    size_t arguments = static_cast<size_t>(filled);
    for (size_t i = 0; i < arguments; ++i)
        EXPECT_EQ(std::string(vector[i]), row.arguments[i]) << "argument " << i;
    EXPECT_EQ(vector[arguments], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitTable, testing::ValuesIn(split_cases),
                         [](const testing::TestParamInfo<SplitCase> &test) {
                             // The row name becomes part of the test's name, so it must be unique
                             // and use only letters, digits and underscores.
                             return std::string(test.param.name);
                         });

// Texts of quotes, the six separators, bytes from 0x80 up and ordinary bytes;
// a guard after the terminator shows any write past the text.
TEST(SplitProperty, PassesAgreeAndStayInsideTheText)
{
    const char pieces[] = {'"', ' ', '\t', '\n', '\v', '\f', '\r', 'a', 'Z', '\\', '-', '1'};
    const size_t guard = 16;
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20240601u);
    for (int round = 0; round < 5000; ++round) {
        size_t length = random() % 40;
        std::string original;
        for (size_t i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                original += static_cast<char>(0x80 + random() % 0x80);
            else
                original += pieces[random() % sizeof pieces];
        }
        std::vector<char> text(original.begin(), original.end());
        text.push_back('\0');
        text.insert(text.end(), guard, '#');
        char *begin = text.data();
        char *terminator = begin + length;
        SCOPED_TRACE(testing::PrintToString(original));

        int counted = split_command_line(begin, NULL);
        // The extra byte takes the terminator into the comparison.
        ASSERT_EQ(std::memcmp(begin, original.c_str(), length + 1), 0);

        // With 3 arguments there are 5 slots: 0 to 2 for the arguments, 3 for the null pointer and
        // 4 for a marker that must survive. The marker differs from both the fill value and null,
        // so a write one slot too far shows.
        size_t slots = static_cast<size_t>(counted) + 2;
        std::vector<char *> vector(slots, begin);
        vector[slots - 1] = begin + 1;
        int filled = split_command_line(begin, vector.data());
        ASSERT_EQ(filled, counted);
        size_t arguments = static_cast<size_t>(filled);
        EXPECT_EQ(vector[arguments], nullptr);
        EXPECT_EQ(vector[arguments + 1], begin + 1);
        EXPECT_EQ(std::string(terminator + 1, guard), std::string(guard, '#'));
        EXPECT_EQ(*terminator, '\0');
        // Each argument starts past the previous one's terminator and ends
        // at or before the text's.
        char *first_free = begin;
        for (size_t i = 0; i < arguments; ++i) {
            ASSERT_GE(vector[i], first_free) << "argument " << i;
            char *end = vector[i] + std::strlen(vector[i]);
            ASSERT_LE(end, terminator) << "argument " << i;
            // For "a b" the first argument ends at offset 1, so the second may start at offset 2
            // at the earliest.
            first_free = end + 1;
        }
    }
}

} // namespace
