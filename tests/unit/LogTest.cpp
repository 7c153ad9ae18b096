#include <gtest/gtest.h>

#include <string>

#include "platform/Log.h"

using namespace cascade;

TEST(LogTest, ControlCharactersAndBytesThatAreNotUtf8AreWrittenEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text, \"quoted\" and C:\\path", "plain text, \"quoted\" and C:\\path"},
        {"1.0\nError: forged", "1.0\\nError: forged"},
        {"tab\there\r", "tab\\there\\r"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"C1 \xc2\x9b"
         "2J",
         "C1 \\u009b2J"},
        {"raw \x9b\xff\xc3", "raw \\x9b\\xff\\xc3"},
        {"overlong \xc0\xaf and surrogate \xed\xa0\x80", "overlong \\xc0\\xaf and surrogate \\xed\\xa0\\x80"},
        {"K\xc3\xb6nig \xe2\x99\xa0 \xf0\x9f\x83\x8f", "K\xc3\xb6nig \xe2\x99\xa0 \xf0\x9f\x83\x8f"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::escaped(c.in), c.out);

    Log::setEchoToStderr(false);
    Log::takeRecent();
    Log::warning("stored \"1.0\nError: forged\"");
    const auto lines = Log::takeRecent();
    Log::setEchoToStderr(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Warning: stored \"1.0\\nError: forged\"");
}
