#pragma once
// The leaderboard entry as a Redis sorted-set member whose byte order is the board's order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RankIndex.h"

// A sorted-set member for a leaderboard entry. Every member has the score 0, so Redis orders them
// by their bytes (memcmp); the member starts with an order key of 48 lower-case hex digits that
// sorts exactly as the board does, over the whole signed 64-bit range of each number (a double
// score holds integers exactly only up to 2^53):
//
//   digits  0-15: ~(xu ^ 2^63)      higher xu first
//   digits 16-31: seq ^ 2^63        then lower seq (reached first)
//   digits 32-47: userId ^ 2^63     then lower user id
//
// each as a 64-bit unsigned number in big-endian hex. Flipping the sign bit maps signed order onto
// unsigned order; the complement reverses it. The order key is unique (it holds the user id), so
// what follows it never decides the order: the entry's texts, each as its length in decimal, ':'
// and its bytes (NAME may hold any character, a NUL or a ':' among them).
class BoardMember {
public:
    static constexpr std::size_t orderKeySize = 48;

    static std::string orderKey(std::int64_t xu, std::int64_t seq, std::int64_t userId);
    static std::string encode(const RankIndex::Item& item);
    // Nothing when `member` is not one that encode() makes.
    static std::optional<RankIndex::Item> decode(std::string_view member);
};
