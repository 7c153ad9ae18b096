// The leaderboard entry as a Redis sorted-set member whose byte order is the board's order.

#include "BoardMember.h"

#include <charconv>

namespace {

constexpr std::uint64_t signBit = std::uint64_t{1} << 63;

void appendHex(std::string& out, std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(digits[(value >> shift) & 0xF]);
}

std::optional<std::uint64_t> readHex(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

void appendText(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

std::optional<std::string> readText(std::string_view& rest) {
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + colon, size);
    if (error != std::errc() || end != rest.data() + colon || size > rest.size() - colon - 1)
        return std::nullopt;
    std::string text(rest.substr(colon + 1, size));
    rest.remove_prefix(colon + 1 + size);
    return text;
}

}  // namespace

std::string BoardMember::orderKey(std::int64_t xu, std::int64_t seq, std::int64_t userId) {
    std::string key;
    key.reserve(orderKeySize);
    appendHex(key, ~(static_cast<std::uint64_t>(xu) ^ signBit));
    appendHex(key, static_cast<std::uint64_t>(seq) ^ signBit);
    appendHex(key, static_cast<std::uint64_t>(userId) ^ signBit);
    return key;
}

std::string BoardMember::encode(const RankIndex::Item& item) {
    std::string member = orderKey(item.xu, item.seq, item.userId);
    appendText(member, item.name);
    appendText(member, item.city);
    appendText(member, item.country);
    return member;
}

std::optional<RankIndex::Item> BoardMember::decode(std::string_view member) {
    if (member.size() < orderKeySize) return std::nullopt;
    const auto xu = readHex(member.substr(0, 16));
    const auto seq = readHex(member.substr(16, 16));
    const auto userId = readHex(member.substr(32, 16));
    if (!xu || !seq || !userId) return std::nullopt;
    RankIndex::Item item;
    item.xu = static_cast<std::int64_t>(~*xu ^ signBit);
    item.seq = static_cast<std::int64_t>(*seq ^ signBit);
    item.userId = static_cast<std::int64_t>(*userId ^ signBit);
    std::string_view rest = member.substr(orderKeySize);
    auto name = readText(rest);
    auto city = name ? readText(rest) : std::nullopt;
    auto country = city ? readText(rest) : std::nullopt;
    if (!country || !rest.empty()) return std::nullopt;
    item.name = std::move(*name);
    item.city = std::move(*city);
    item.country = std::move(*country);
    return item;
}
