#include "platform/SafeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/DurableStorage.h"

namespace platform {
namespace {

WriteResult Failed(const std::string& path, const std::string& step, int err) {
    return {false, "cannot save " + path + ": " + step + ": " + std::strerror(err)};
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes, syncs and closes; the descriptor is closed on every path.
int WriteAll(int fd, std::span<const uint8_t> bytes, std::string& step) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            step = "writing";
            return err;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        step = "syncing";
        return err;
    }
    // Closing can report a deferred write error, so it is checked.
    if (::close(fd) != 0) {
        step = "closing";
        return errno;
    }
    return 0;
}

}  // namespace

WriteResult SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failed(folder, "opening the folder to sync it", errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL && err != EROFS) return Failed(folder, "syncing the folder", err);
    return {};
}

WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const std::string& stagingPath) {
    const std::string temp = stagingPath.empty() ? path + ".part" : stagingPath;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Failed(path, "creating " + temp, errno);
    std::string step;
    if (const int err = WriteAll(fd, bytes, step); err != 0) {
        ::unlink(temp.c_str());
        return Failed(path, step + " " + temp, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Failed(path, "renaming " + temp + " over it", err);
    }
    if (WriteResult synced = SyncFolder(FolderOf(path)); !synced)
        return {false, "saved " + path + ", but " + synced.error};
    DurableWriteDone();
    return {};
}

}  // namespace platform
