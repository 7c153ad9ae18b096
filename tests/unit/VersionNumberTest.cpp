/*
 * Checks how version texts are read and ordered. Accepted texts go through a local helper that
 * also ties the error text to the result, while refused ones call the parser directly to look at
 * the error.
 */
#include <gtest/gtest.h>

#include "shell/VersionNumber.h"

namespace cascade::test {
namespace {

// Holds for each text parsed through it: the error is empty exactly when there is a value.
std::optional<VersionNumber> parse(const std::string& text) {
    std::string error;
    auto v = VersionNumber::parse(text, error);
    EXPECT_EQ(v.has_value(), error.empty()) << text << ": " << error;
    return v;
}

TEST(VersionNumber, ParsesTwoToFourWholeParts) {
    struct Case {
        const char* text;
        int parts;
    };
    // 2147483647 is the largest signed 32-bit number and must pass; the next test refuses
    // 2147483648.
    for (const Case c : {Case{"1.2", 2}, Case{"1.2.3", 3}, Case{"0.0.0.0", 4}, Case{"10.20.300.4000", 4},
                         Case{"2147483647.0", 2}, Case{"01.2", 2}}) {
        const auto v = parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->partCount(), c.parts) << c.text;
    }
    // Parts are kept as numbers, so a leading zero is lost.
    EXPECT_EQ(parse("01.2")->toString(), "1.2");
}

TEST(VersionNumber, RefusesEveryOtherFormWithADescription) {
    for (const char* text : {"", "1", "1.2.3.4.5", "1..2", ".1", "1.", "1.-2", "1.+2", "a.b", " 1.2", "1.2 ",
                             "1,2", "v1.2", "1.2a", "2147483648.0", "99999999999999999999.1", "1.2\n"}) {
        std::string error;
        EXPECT_FALSE(VersionNumber::parse(text, error)) << '"' << text << '"';
        EXPECT_FALSE(error.empty()) << '"' << text << '"';
    }
}

TEST(VersionNumber, ComparesPartByPartAndAMissingPartCountsLower) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // -1: a < b, 0: equal, 1: a > b
    };
    const Case cases[] = {
        {"1.0.3", "1.0.4", -1}, {"1.0.4", "1.0.4", 0},   {"1.1", "1.0.4", 1},      {"1.2", "1.2.0", -1},
        {"1.2.0", "1.2", 1},    {"1.2.0.0", "1.2.0", 1}, {"2.0", "1.99.99.99", 1}, {"1.10", "1.9", 1},
        {"01.2", "1.2", 0},     {"0.0", "0.0.0.0", -1},
    };
    for (const Case& c : cases) {
        const auto a = parse(c.a), b = parse(c.b);
        ASSERT_TRUE(a && b);
        // The ordering can only be compared with 0, so it is turned into -1, 0 or 1 to match the
        // table and to print.
        const auto order = *a <=> *b;
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace cascade::test
