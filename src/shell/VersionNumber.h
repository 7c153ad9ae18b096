#pragma once
// A dotted version: two to four non-negative whole parts (major, minor, build, revision). Versions compare
// part by part, major first; a missing part counts lower than any present one, so 1.2 < 1.2.0.
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace cascade {

class VersionNumber {
public:
    // The version, or nullopt with a description of what is wrong in error.
    static std::optional<VersionNumber> parse(std::string_view text, std::string& error);

    int partCount() const { return count_; }
    // A part by index; -1 for a missing one.
    int part(int index) const { return index < count_ ? parts_[static_cast<size_t>(index)] : -1; }
    std::string toString() const;

    friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b);
    friend bool operator==(const VersionNumber& a, const VersionNumber& b) { return (a <=> b) == 0; }

private:
    std::array<int, 4> parts_{};
    int count_ = 0;
};

}  // namespace cascade
