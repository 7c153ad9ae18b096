/*
 * Calls the server's input rules directly, with no server running: text and integer parsing,
 * client addresses, flag file names and the count parameter. Most checks walk a table of inputs
 * beside their expected results and print the input on a mismatch, so a new edge case is usually
 * one more row.
 */
#include <gtest/gtest.h>

#include <string>

#include "AddressRules.h"
#include "ApiError.h"
#include "FlagStore.h"
#include "RequestValidator.h"
#include "TextRules.h"

// The length counts code points, not bytes: the third row is six bytes long but has length 4.
// Invalid text gives nullopt, which keeps it apart from the valid empty text of length 0.
TEST(TextRulesTest, Utf8IsCheckedStrictly) {
    struct Case {
        std::string text;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {"", 0},
        {"plain", 5},
        {"Vi\xE1\xBB\x87t", 4},              // U+1EC7
        {"\xF0\x9F\x82\xA1", 1},             // U+1F0A1, four bytes
        {"\xC0\xAF", std::nullopt},          // overlong '/'
        {"\xE0\x80\xAF", std::nullopt},      // overlong, three bytes
        {"\xED\xA0\x80", std::nullopt},      // surrogate U+D800
        {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
        {"\xE1\xBB", std::nullopt},          // truncated
        {"\x80", std::nullopt},              // stray continuation byte
        {"\xFF", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TextRules::utf8Length(c.text), c.length) << c.text;
}

// Digits that do not fit are told apart from text that is no number: 9223372036854775808 is one
// above INT64_MAX and gives outOfRange, while "+5" gives notAnInteger. Leading zeros do not mean
// octal, so "007" is 7.
TEST(TextRulesTest, IntegersAreStrictDecimalText) {
    struct Case {
        std::string text;
        TextRules::IntegerParse result;
        std::int64_t value;
    };
    using P = TextRules::IntegerParse;
    const Case cases[] = {
        {"0", P::ok, 0},
        {"1234567", P::ok, 1234567},
        {"-42", P::ok, -42},
        {"007", P::ok, 7},
        {"9223372036854775807", P::ok, INT64_MAX},
        {"-9223372036854775808", P::ok, INT64_MIN},
        {"9223372036854775808", P::outOfRange, 0},
        {"-9223372036854775809", P::outOfRange, 0},
        {"99999999999999999999999", P::outOfRange, 0},
        {"", P::notAnInteger, 0},
        {"-", P::notAnInteger, 0},
        {"+5", P::notAnInteger, 0},
        {" 5", P::notAnInteger, 0},
        {"5 ", P::notAnInteger, 0},
        {"1.5", P::notAnInteger, 0},
        {"1e3", P::notAnInteger, 0},
        {"1,000", P::notAnInteger, 0},
        {"--1", P::notAnInteger, 0},
        {"0x10", P::notAnInteger, 0},
    };
    for (const auto& c : cases) {
        std::int64_t value = 0;
        EXPECT_EQ(TextRules::parseInt64(c.text, value), c.result) << c.text;
        // The value counts only after ok. The zeros in the other rows are fillers, and what the
        // parser leaves in the variable is not checked.
        if (c.result == P::ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(AddressRulesTest, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    const AddressRules rules({"127.0.0.1", "10.0.0.0/8", "::1"});
    const auto addr = [](const char* text) { return boost::asio::ip::make_address(text); };
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        {"203.0.113.9", "8.8.8.8", "203.0.113.9"},  // untrusted peer: header ignored
        {"127.0.0.1", "", "127.0.0.1"},             // trusted peer, no header
        {"127.0.0.1", "8.8.8.8", "8.8.8.8"},
        {"127.0.0.1", "1.1.1.1, 8.8.8.8", "8.8.8.8"},   // rightmost untrusted hop
        {"127.0.0.1", "8.8.8.8, 10.1.2.3", "8.8.8.8"},  // a trusted hop vouches for the one before
        {"127.0.0.1", "garbage, 8.8.8.8", "8.8.8.8"},
        {"127.0.0.1", "8.8.8.8, garbage", "127.0.0.1"},  // stops at the first unreadable hop
        {"::ffff:127.0.0.1", "8.8.4.4", "8.8.4.4"},      // mapped IPv4 peer
        {"::1", "2001:4860:4860::8888", "2001:4860:4860::8888"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules.clientAddress(addr(c.peer), c.forwardedFor), addr(c.client))
            << c.peer << " / " << c.forwardedFor;
    }
    // A bad proxy entry fails when the rules are built, before any request depends on them.
    EXPECT_THROW(AddressRules({"not-an-address"}), std::invalid_argument);
}

TEST(AddressRulesTest, IPv6ClientsAreLimitedPerSlash64) {
    const auto key = [](const char* text) {
        return AddressRules::limitKey(boost::asio::ip::make_address(text));
    };
    // Both share the first four groups, 2001:db8:1:2, which are the 64 bits that count. One
    // subscriber commonly holds a whole /64, so a limit per address would hardly bind; the next
    // line differs in the fourth group and gets its own key.
    EXPECT_EQ(key("2001:db8:1:2:aaaa::1"), key("2001:db8:1:2:bbbb::7"));
    EXPECT_NE(key("2001:db8:1:2::1"), key("2001:db8:1:3::1"));
    EXPECT_EQ(key("8.8.8.8"), "8.8.8.8");
    // A mapped address gets the key of its IPv4 form, so a client has one limit whichever way it
    // connects.
    EXPECT_EQ(key("::ffff:8.8.8.8"), "8.8.8.8");
    EXPECT_NE(key("8.8.8.8"), key("8.8.8.9"));
}

TEST(AddressRulesTest, OnlyRoutableAddressesArePublic) {
    for (const char* text : {"8.8.8.8", "14.160.0.1", "2001:4860:4860::8888", "::ffff:8.8.8.8"}) {
        EXPECT_TRUE(AddressRules::isPublic(boost::asio::ip::make_address(text))) << text;
    }
    for (const char* text : {"127.0.0.1", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                             "169.254.1.1", "100.64.0.1", "0.0.0.0", "224.0.0.1", "255.255.255.255", "::1",
                             "::", "fe80::1", "fd00::1", "::ffff:192.168.1.1", "2001:db8::1"}) {
        EXPECT_FALSE(AddressRules::isPublic(boost::asio::ip::make_address(text))) << text;
    }
}

TEST(FlagStoreTest, OnlyTwoLowerCaseLettersDotPngAreNames) {
    for (const char* name : {"vn.png", "us.png"}) EXPECT_TRUE(FlagStore::validName(name)) << name;
    // The name is matched as written, with no decoding or case folding: "vn%2epng" is not read as
    // "vn.png".
    for (const char* name : {"VN.png", "vn.PNG", "vnn.png", "v.png", ".png", "../vn.png", "vn.png/",
                             "_wales.png", "v1.png", "vn.pngx", "vn png", "vn%2epng"}) {
        EXPECT_FALSE(FlagStore::validName(name)) << name;
    }
}

TEST(RequestValidatorTest, CountDefaultsTo100AndIsBounded) {
    EXPECT_EQ(RequestValidator::count(""), 100u);
    EXPECT_EQ(RequestValidator::count("other=1"), 100u);
    EXPECT_EQ(RequestValidator::count("count=1"), 1u);
    EXPECT_EQ(RequestValidator::count("x=2&count=100"), 100u);
    // The bounds themselves, 1 and 100, are accepted above. The last value here does not even fit
    // in 64 bits and must get the same answer as 101.
    for (const char* query : {"count=0", "count=101", "count=-5", "count=99999999999999999999"}) {
        // Caught by hand because the content of the error is checked too; ADD_FAILURE covers the
        // case where nothing is thrown.
        try {
            RequestValidator::count(query);
            ADD_FAILURE() << query;
        } catch (const ApiError& error) {
            EXPECT_EQ(error.details(), "OUT_OF_RANGE") << query;
            EXPECT_EQ(error.field(), "count");
        }
    }
    // A count that is present but empty is an error, unlike an absent one, which gives 100.
    for (const char* query : {"count=", "count=ten", "count=5.0"}) {
        try {
            RequestValidator::count(query);
            ADD_FAILURE() << query;
        } catch (const ApiError& error) {
            EXPECT_EQ(error.details(), "NOT_AN_INTEGER") << query;
        }
    }
}
