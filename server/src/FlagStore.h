#pragma once
// The flag pictures the server publishes, read from the flag folder into memory at start.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// The flag pictures the server publishes: every "<two lower-case letters>.png" file of the flag
// folder, read into memory at start. Requests are answered only from this set, so no request
// ever turns into a file path.
class FlagStore {
public:
    // A missing folder gives an empty store.
    explicit FlagStore(const std::string& folder);

    // The PNG bytes of a name such as "vn.png", or nullptr for any name outside the set.
    const std::string* find(std::string_view fileName) const;
    bool hasCountry(std::string_view lowerCaseCode) const;
    std::size_t size() const { return files_.size(); }

    static bool validName(std::string_view fileName);

private:
    std::map<std::string, std::string, std::less<>> files_;
};
