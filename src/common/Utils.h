#pragma once
// Rich-text markup helpers for the text displays, and the grouped number format of scores. The markup helpers
// neither escape nor check what they wrap: text from outside goes through Text::escapeMarkup first.
#include <cstdint>
#include <string>

namespace cascade::Utils {

std::string BoldText(const std::string& text);
std::string ItalicText(const std::string& text);
std::string ResizeText(const std::string& text, int size);
std::string ColorTextByName(const std::string& text, const std::string& name);
std::string ColorTextByHex(const std::string& text, const std::string& hex);

// A whole number in the "en-US" format "N0": groups of three digits separated by ",", no decimals
// (12345 -> "12,345", -1234567 -> "-1,234,567").
std::string FormatN0(int64_t value);

}  // namespace cascade::Utils
