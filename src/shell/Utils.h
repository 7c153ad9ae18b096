#pragma once
// Rich-text markup helpers for the text displays.
#include <string>

namespace cascade::Utils {

std::string BoldText(const std::string& text);
std::string ItalicText(const std::string& text);
std::string ResizeText(const std::string& text, int size);
std::string ColorTextByName(const std::string& text, const std::string& name);
std::string ColorTextByHex(const std::string& text, const std::string& hex);

}  // namespace cascade::Utils
