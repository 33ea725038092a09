#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <map>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

InstanceLock LockDataFolder(const std::string& folder) {
    InstanceLock result;
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    // A browser tab's folder is its own; there is no second process to keep out.
    (void)folder;
    result.held = true;
#else
    const std::string dir = folder.empty() ? std::string("./") : folder.back() == '/' ? folder : folder + "/";
    // Locks this process holds, by folder: they are never let go, and asking again is no conflict.
    static std::map<std::string, int> held;
    if (held.count(dir)) {
        result.held = true;
        return result;
    }
    const std::string file = dir + kInstanceLockFile;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A read-only folder: the lock file of an earlier run, else the folder itself.
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "cannot open " + file + " to lock the data folder: " + std::strerror(errno);
        return result;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            result.busy = true;
        else
            result.error = "cannot lock the data folder " + dir + ": " + std::strerror(err);
        return result;
    }
    held[dir] = fd;
    result.held = true;
#endif
    return result;
}

}  // namespace platform
