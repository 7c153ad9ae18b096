/*
 * Wraps text in markup tags, inserting the text and the attribute values unchanged, and writes
 * whole numbers with their digits grouped in threes.
 */
#include "common/Utils.h"

namespace cascade::Utils {

std::string BoldText(const std::string& text) {
    return "<b>" + text + "</b>";
}
std::string ItalicText(const std::string& text) {
    return "<i>" + text + "</i>";
}
std::string ResizeText(const std::string& text, int size) {
    return "<size=" + std::to_string(size) + ">" + text + "</size>";
}
std::string ColorTextByName(const std::string& text, const std::string& name) {
    return "<color=" + name + ">" + text + "</color>";
}
std::string ColorTextByHex(const std::string& text, const std::string& hex) {
    return "<color=#" + hex + ">" + text + "</color>";
}

std::string FormatN0(int64_t value) {
    // The magnitude as unsigned, so the smallest 64-bit value keeps all its digits.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits still to write, this one included, are a
        // multiple of three: for 12345 that is at i = 2, with 3 left. The i > 0 test keeps 123456
        // from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace cascade::Utils
