/*
 * Wraps text in rich-text tags by plain concatenation. Nothing is escaped, so tags already in the
 * text are kept and the calls can be nested.
 */
#include "shell/Utils.h"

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
// The tag supplies the # itself, so hex comes without one.
std::string ColorTextByHex(const std::string& text, const std::string& hex) {
    return "<color=#" + hex + ">" + text + "</color>";
}

}  // namespace cascade::Utils
