#pragma once
// Checks on client text: UTF-8 well-formedness, control characters, integer syntax.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Checks applied to client text: UTF-8 well-formedness, control characters, integer syntax.
class TextRules {
public:
    enum class IntegerParse { ok, notAnInteger, outOfRange };

    // Number of code points when `text` is well-formed UTF-8 (no overlongs, no surrogates,
    // nothing above U+10FFFF), nothing otherwise.
    static std::optional<std::size_t> utf8Length(std::string_view text);

    // True when `text` holds U+0000..U+001F or U+007F.
    static bool hasControlCharacters(std::string_view text);

    // Decimal text: an optional '-' then one or more ASCII digits, nothing else.
    static IntegerParse parseInt64(std::string_view text, std::int64_t& value);
};
