/*
 * Guards a folder with an advisory flock on a file inside it. acquire opens the file, tries the
 * lock without waiting and, on success, writes this process's id and hands the descriptor to a
 * FolderLock, whose destructor closes it. A refused attempt reads that id to name the holder in
 * its message.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cascade {

// Closing the descriptor gives up the lock; the file stays behind for the next acquire.
FolderLock::~FolderLock() {
    ::close(fd_);
}

FolderLock::Attempt FolderLock::acquire(const std::filesystem::path& folder, const std::string& name) {
    Attempt attempt;
    const std::filesystem::path file = folder / name;
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor, which would hold
    // the lock beyond this object's life.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        attempt.problem = "cannot open " + file.string() + ": " + std::strerror(errno);
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because pread and close may overwrite errno.
        const int error = errno;
        char holder[32] = {};
        const ssize_t got = ::pread(fd, holder, sizeof holder - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK) {
            attempt.problem = "cannot lock " + file.string() + ": " + std::strerror(error);
            return attempt;
        }
        std::string pid(holder, got > 0 ? static_cast<size_t>(got) : 0);
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        attempt.heldElsewhere = true;
        attempt.problem = "process " + (pid.empty() ? std::string("?") : pid) + " holds " + file.string();
        return attempt;
    }
    // Written only once the lock is held, so a refused process never wipes the holder's id.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Only the message of a refused second process depends on this id; the lock holds either way.
    const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
    static_cast<void>(written);
    attempt.lock.reset(new FolderLock(fd));
    return attempt;
}

}  // namespace cascade
