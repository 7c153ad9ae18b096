/*
 * Reads, prints and orders dotted versions. parse takes the parts from left to right and stops at
 * the first problem, with a message in error and no version; on success error is left untouched.
 * Ordering goes through part(), whose -1 for a missing part needs no special case for versions of
 * different length.
 */
#include "shell/VersionNumber.h"

#include <limits>

namespace cascade {

std::optional<VersionNumber> VersionNumber::parse(std::string_view text, std::string& error) {
    // Messages quote at most 64 characters, so a huge input cannot make a huge message.
    const std::string quoted = "\"" + std::string(text.substr(0, 64)) + (text.size() > 64 ? "...\"" : "\"");
    if (text.empty()) {
        error = "the version text is empty";
        return std::nullopt;
    }
    VersionNumber v;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        // This has to come before the store, as parts_ holds four. It also comes before the empty
        // check, so "1.2.3.4." is reported as having too many parts.
        if (v.count_ == 4) {
            error = quoted + " has more than 4 parts";
            return std::nullopt;
        }
        if (part.empty()) {
            error = quoted + " has an empty part";
            return std::nullopt;
        }
        long long value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') {
                error = quoted + " has a part that is not a non-negative whole number: \"" +
                        std::string(part.substr(0, 64)) + "\"";
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
            // Checking after each digit keeps value within long long however many digits follow.
            if (value > std::numeric_limits<int>::max()) {
                error = quoted + " has a part larger than " + std::to_string(std::numeric_limits<int>::max());
                return std::nullopt;
            }
        }
        v.parts_[static_cast<size_t>(v.count_++)] = static_cast<int>(value);
        if (dot == std::string_view::npos) break;
        // After a trailing dot, start equals the text's length and the next part is empty, so "1."
        // is refused.
        start = dot + 1;
    }
    if (v.count_ < 2) {
        error = quoted + " has 1 part; a version has 2 to 4";
        return std::nullopt;
    }
    return v;
}

std::string VersionNumber::toString() const {
    std::string out;
    // Parts are printed as numbers, so "1.02" comes back as "1.2".
    for (int i = 0; i < count_; ++i) out += (i ? "." : "") + std::to_string(parts_[static_cast<size_t>(i)]);
    return out;
}

std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b) {
    // For 1.2 and 1.2.0 the first two parts tie, and the third compares -1 with 0.
    for (int i = 0; i < 4; ++i)
        if (const auto c = a.part(i) <=> b.part(i); c != 0) return c;
    return std::strong_ordering::equal;
}

}  // namespace cascade
