// Escaping and number formatting for the sweep's pages.
#include "sweep/render/html_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Pins the exact text that the page helpers produce. A table of input and output pairs drives the
// escaping test, while the number formatters are checked directly with values chosen at rounding
// and sign edges.
struct EscapeCase {
    const char *given;
    const char *expected;
};

class HtmlEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(HtmlEscape, MakesTextSafeInElementsAndQuotedAttributes)
{
    EXPECT_EQ(sweep::html_escape(GetParam().given), GetParam().expected);
}

// Existing entities are escaped again, not passed through. Tab, newline and carriage return
// survive, while other control characters and malformed UTF-8 become U+FFFD (bytes EF BF BD). C0
// BC is an overlong form of "<" and gives one replacement for each byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlEscape,
    testing::Values(EscapeCase{"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
                    EscapeCase{"a & b", "a &amp; b"}, EscapeCase{"&lt;", "&amp;lt;"},
                    EscapeCase{"\" onload=\"x", "&quot; onload=&quot;x"}, EscapeCase{"it's", "it&#39;s"},
                    EscapeCase{"tab\tand\nlines\r", "tab\tand\nlines\r"},
                    EscapeCase{"bell\a and escape \x1b[31m", "bell\xEF\xBF\xBD and escape \xEF\xBF\xBD[31m"},
                    EscapeCase{"delete\x7f", "delete\xEF\xBF\xBD"}, EscapeCase{"größer als – 3", "größer als – 3"},
                    EscapeCase{"bad \xff byte, cut \xc3", "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD"},
                    EscapeCase{"overlong \xc0\xbc", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"}, EscapeCase{"", ""}));

TEST(PageNumbers, FixedDecimalsWithoutNegativeZeroOrNonNumbers)
{
    EXPECT_EQ(sweep::format_fixed(3.14159, 2), "3.14");
    // Rounding gives minus zero, whose sign has to be dropped.
    EXPECT_EQ(sweep::format_fixed(-0.04, 1), "0.0");
    // -1.25 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ(sweep::format_fixed(-1.25, 1), "-1.2");
    EXPECT_EQ(sweep::format_fixed(NAN, 1), "–");
    EXPECT_EQ(sweep::format_fixed(INFINITY, 1), "–");
    EXPECT_EQ(sweep::format_rate(17627.4), "17627");
    EXPECT_EQ(sweep::format_rate(458.04), "458.0");
    EXPECT_EQ(sweep::tick_label(10000.0), "10000");
    EXPECT_EQ(sweep::tick_label(2.5), "2.5");
    EXPECT_EQ(sweep::tick_label(-0.0), "0");
    EXPECT_EQ(sweep::svg_coordinate(12.345), "12.3");
    EXPECT_EQ(sweep::format_significant(0.057538, 3), "0.0575");
    EXPECT_EQ(sweep::format_significant(0.53, 3), "0.530");
    EXPECT_EQ(sweep::format_significant(11.52, 3), "11.5");
    // Digits before the decimal point are kept even beyond the three asked for: 1234, not 1230.
    EXPECT_EQ(sweep::format_significant(1234.5, 3), "1234");
    EXPECT_EQ(sweep::format_significant(0.0, 3), "0");
}

} // namespace
