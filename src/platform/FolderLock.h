#pragma once
// An exclusive lock on a folder, held for as long as the object lives (and released by the system when the
// process ends in any way): two processes that would write the same files in the folder cannot both run.
#include <filesystem>
#include <memory>
#include <string>

namespace cascade {

class FolderLock {
public:
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    struct Attempt {
        std::unique_ptr<FolderLock> lock;  // null when not taken
        bool heldElsewhere = false;        // another process holds it
        std::string problem;               // why it was not taken
    };
    // Takes the lock through the file `name` in the folder, which then holds this process's id. Not taken
    // when another process holds it, or when the file cannot be opened (a folder that cannot be written).
    static Attempt acquire(const std::filesystem::path& folder, const std::string& name);

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace cascade
