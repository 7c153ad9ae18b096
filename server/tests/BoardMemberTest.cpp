#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "BoardMember.h"
#include "RankIndex.h"

namespace {

constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
constexpr auto highest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t twoTo53 = std::int64_t{1} << 53;

}  // namespace

// The order keys of the boundary values, digit for digit: what a Redis sorted set compares.
TEST(BoardMemberTest, OrderKeysOfTheBoundaries) {
    struct Case {
        std::int64_t xu, seq, userId;
        const char* key;
    };
    const Case cases[] = {
        {highest, 1, 1,
         "0000000000000000"
         "8000000000000001"
         "8000000000000001"},
        {1, 1, 1,
         "7ffffffffffffffe"
         "8000000000000001"
         "8000000000000001"},
        {0, 1, 1,
         "7fffffffffffffff"
         "8000000000000001"
         "8000000000000001"},
        {-1, 1, 1,
         "8000000000000000"
         "8000000000000001"
         "8000000000000001"},
        {lowest, 1, 1,
         "ffffffffffffffff"
         "8000000000000001"
         "8000000000000001"},
        {0, highest, highest,
         "7fffffffffffffff"
         "ffffffffffffffff"
         "ffffffffffffffff"},
        {twoTo53 + 1, 0, 0,
         "7fdffffffffffffe"
         "8000000000000000"
         "8000000000000000"},
        {0, lowest, lowest,
         "7fffffffffffffff"
         "0000000000000000"
         "0000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardMember::orderKey(c.xu, c.seq, c.userId), c.key)
            << c.xu << " " << c.seq << " " << c.userId;
    }
}

// Every pair of entries built from the boundary values compares as bytes exactly as the board
// orders them (higher XU, then lower seq, then lower user id), and every member decodes back to
// its entry: around 0, around 2^53 (where a double score stops telling integers apart) and at
// both 64-bit extremes.
TEST(BoardMemberTest, ByteOrderIsTheBoardOrderOverTheWholeRange) {
    const std::int64_t scores[] = {lowest, lowest + 1,  -twoTo53 - 1, -twoTo53,    -1,          0,
                                   1,      twoTo53 - 1, twoTo53,      twoTo53 + 1, highest - 1, highest};
    const std::int64_t seqs[] = {1, 2, twoTo53 + 1, highest};
    const std::int64_t ids[] = {1, 2, std::int64_t{1} << 62, highest};
    std::vector<RankIndex::Item> items;
    items.reserve(std::size(scores) * std::size(seqs) * std::size(ids));
    for (const auto xu : scores) {
        for (const auto seq : seqs) {
            for (const auto id : ids) items.push_back({id, xu, seq, "n", "", "Vietnam"});
        }
    }
    std::vector<std::string> members;
    members.reserve(items.size());
    for (const auto& item : items) members.push_back(BoardMember::encode(item));
    for (std::size_t a = 0; a < items.size(); ++a) {
        for (std::size_t b = 0; b < items.size(); ++b) {
            ASSERT_EQ(members[a] < members[b], RankIndex::before(items[a], items[b]))
                << "xu " << items[a].xu << "/" << items[b].xu << " seq " << items[a].seq << "/"
                << items[b].seq << " id " << items[a].userId << "/" << items[b].userId;
        }
        const auto back = BoardMember::decode(members[a]);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->xu, items[a].xu);
        EXPECT_EQ(back->seq, items[a].seq);
        EXPECT_EQ(back->userId, items[a].userId);
    }
}

// NAME is any text: NULs, colons, digits and bytes above 0x7f come back exactly, and the texts
// never change the order, which the key alone decides.
TEST(BoardMemberTest, TextsComeBackExactly) {
    const std::string awkward[] = {"",
                                   std::string("a\0b", 3),
                                   "12:34",
                                   "3:abc",
                                   "Ann|Hanoi|Vietnam|vn.png",
                                   "\xe1\xbb\x87t",
                                   std::string(128, ':')};
    for (const auto& name : awkward) {
        for (const auto& city : awkward) {
            const RankIndex::Item item{42, -7, 9, name, city, name + city};
            const auto back = BoardMember::decode(BoardMember::encode(item));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->name, name);
            EXPECT_EQ(back->city, city);
            EXPECT_EQ(back->country, name + city);
        }
    }
    EXPECT_LT(BoardMember::encode({1, 5, 1, std::string(100, '\xff'), "", ""}),
              BoardMember::encode({2, 5, 1, "", "", ""}));
}

TEST(BoardMemberTest, MalformedMembersAreRefused) {
    const std::string key = BoardMember::orderKey(1, 2, 3);
    for (const std::string& bad :
         {std::string(), key, key + "1:a1:b", key + "1:a1:b1:c1:d",
          key + "5:ab0:0:", key + "x:a0:0:", "G" + key.substr(1) + "0:0:0:", key.substr(0, 47) + "0:0:0:"}) {
        EXPECT_FALSE(BoardMember::decode(bad).has_value()) << bad;
    }
    EXPECT_TRUE(BoardMember::decode(key + "0:0:0:").has_value());
}
