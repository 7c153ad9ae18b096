// Checks on client text: UTF-8 well-formedness, control characters, integer syntax.

#include "TextRules.h"

#include <charconv>

// Judges raw client bytes without changing them: one walk decodes UTF-8 and counts code points,
// one looks for control bytes, and one turns decimal text into a 64-bit integer. The three share
// no state and do not call each other. Empty text counts as 0 code points, holds no control
// character, and is notAnInteger.
std::optional<std::size_t> TextRules::utf8Length(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            codePoint = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            codePoint = lead & 0x07u;
        } else {
            // Continuation bytes land here, and so do 0xC0 and 0xC1, which could only start
            // overlong two-byte forms.
            return std::nullopt;
        }
        // i < n, so the subtraction cannot wrap; a sequence cut short is refused before text[i +
        // k] reads past the end.
        if (n - i - 1 < extra) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Overlong three- and four-byte forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000) ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
            return std::nullopt;
        }
        i += extra + 1;
        ++count;
    }
    return count;
}

bool TextRules::hasControlCharacters(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

TextRules::IntegerParse TextRules::parseInt64(std::string_view text, std::int64_t& value) {
    const std::size_t digitsStart = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (text.size() == digitsStart) return IntegerParse::notAnInteger;
    for (std::size_t i = digitsStart; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return IntegerParse::notAnInteger;
    }
    // The syntax is settled by now, so what can still fail is the range: 9223372036854775808 gives
    // outOfRange and leaves value untouched.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return IntegerParse::outOfRange;
    if (error != std::errc() || end != text.data() + text.size()) return IntegerParse::notAnInteger;
    return IntegerParse::ok;
}
