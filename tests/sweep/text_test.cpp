// A list given as text split into its pieces, as the flag sets, the cache
// geometries and the input script are read.
#include "sweep/text.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *name;
    const char *text;
    std::vector<std::string> pieces;
};

void PrintTo(const SplitCase &c, std::ostream *out)
{
    *out << c.name;
}

class SplitText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, EveryPieceBetweenSeparatorsEmptyOnesKept)
{
    EXPECT_EQ(sweep::split_text(GetParam().text, ','), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitText,
                         ::testing::Values(SplitCase{"empty", "", {""}}, SplitCase{"one", "a", {"a"}},
                                           SplitCase{"two", "a,bc", {"a", "bc"}},
                                           SplitCase{"empty_between", "a,,b", {"a", "", "b"}},
                                           SplitCase{"empty_at_the_ends", ",a,", {"", "a", ""}},
                                           SplitCase{"only_separators", ",,", {"", "", ""}}),
                         [](const ::testing::TestParamInfo<SplitCase> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
