/*
 * Maps extensionless resource paths to files below one changeable root folder. resolve tries the
 * exact file first and falls back on listFolder, whose sorted result makes the choice repeatable.
 */
#include "platform/Assets.h"

#include <algorithm>

namespace cascade::Assets {
namespace {
std::filesystem::path& rootRef() {
    static std::filesystem::path r = "assets";
    return r;
}
}  // namespace

void setRoot(const std::filesystem::path& root) {
    rootRef() = root;
}
const std::filesystem::path& root() {
    return rootRef();
}

std::vector<std::string> listFolder(const std::string& resourceFolder, const std::string& extension) {
    std::vector<std::string> out;
    std::error_code ec;
    const auto dir = root() / resourceFolder;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == extension)
            out.push_back(resourceFolder + "/" + entry.path().stem().string());
    }
    // Directory order is unspecified. The sort compares text, so "10" comes before "2".
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::filesystem::path> resolve(const std::string& resourcePath, const std::string& extension) {
    std::error_code ec;
    auto file = root() / (resourcePath + extension);
    if (std::filesystem::is_regular_file(file, ec)) return file;
    const auto inFolder = listFolder(resourcePath, extension);
    if (!inFolder.empty()) return root() / (inFolder.front() + extension);
    return std::nullopt;
}

}  // namespace cascade::Assets
