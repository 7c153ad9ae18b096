// The flag pictures the server publishes, read from the flag folder into memory at start.

#include "FlagStore.h"

#include <filesystem>
#include <fstream>
#include <iterator>

FlagStore::FlagStore(const std::string& folder) {
    // With an error code passed, a folder that cannot be opened gives an end iterator instead of
    // throwing, and the loop never runs.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!validName(name) || !entry.is_regular_file(error)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty and is left out too.
        if (in.bad() || bytes.empty()) continue;
        files_.emplace(name, std::move(bytes));
    }
}

bool FlagStore::validName(std::string_view fileName) {
    // The length is checked first, so the indexing and substr(2) stay in range.
    return fileName.size() == 6 && fileName[0] >= 'a' && fileName[0] <= 'z' && fileName[1] >= 'a' &&
           fileName[1] <= 'z' && fileName.substr(2) == ".png";
}

const std::string* FlagStore::find(std::string_view fileName) const {
    if (!validName(fileName)) return nullptr;
    // The map changes only in the constructor, so the returned pointer stays valid while the store
    // lives.
    const auto it = files_.find(fileName);
    return it == files_.end() ? nullptr : &it->second;
}

bool FlagStore::hasCountry(std::string_view lowerCaseCode) const {
    // An upper-case "VN" becomes "VN.png", which validName() rejects.
    return find(std::string(lowerCaseCode) + ".png") != nullptr;
}
