#include "platform/SafeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/DurableStorage.h"

namespace platform {
namespace {

std::atomic<int> injectedSyncError{0};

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

// Puts the synced staging file `temp` in place as `path` unless something is there already.
// Returns 0, or the errno of the failure (EEXIST when `path` exists).
int PlaceWithoutReplacing(const std::string& temp, const std::string& path) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    const int err = errno;
    if (err == EEXIST) return err;
    // File systems without hard links (FAT on a memory card, some network shares).
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS) return err;
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Last resort: a check then a rename. Only a writer racing for the same new name could slip
    // between the two, and the game's picture writer is one thread.
    if (::access(path.c_str(), F_OK) == 0) return EEXIST;
    if (::rename(temp.c_str(), path.c_str()) != 0) return errno;
    return 0;
}

// Writes the bytes to the staging file `temp` that will become `path`, synced (WriteAll); the
// failure, with the staging file gone, or nothing when the bytes are there.
std::optional<WriteResult> Stage(const std::string& path, std::span<const uint8_t> bytes,
                                 const std::string& temp) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Failed(path, "creating " + temp, errno);
    std::string step;
    if (const int err = WriteAll(fd, bytes, step); err != 0) {
        ::unlink(temp.c_str());
        return Failed(path, step + " " + temp, err);
    }
    return std::nullopt;
}

}  // namespace

// The new file is in place: a folder that cannot be synced leaves it there all the same, so the
// write is reported done, with a warning for the log.
static WriteResult Landed(const std::string& path) {
    WriteResult done;
    if (WriteResult synced = SyncFolder(FolderOf(path)); !synced)
        done.warning = "saved " + path + ", but " + synced.error;
    return done;
}

const std::string& StagingSuffix() {
    // Worked out again after a fork: a child that writes gets its own id.
    static thread_local std::string suffix;
    static thread_local pid_t forPid = 0;
    if (const pid_t pid = ::getpid(); pid != forPid) {
        forPid = pid;
        suffix = "." + std::to_string(pid) + ".part";
    }
    return suffix;
}

bool IsStaleStagingName(const std::string& name) {
    constexpr std::string_view part = ".part";
    if (name.size() <= part.size() || !name.ends_with(part)) return false;
    const std::string_view stem(name.data(), name.size() - part.size());
    const size_t dot = stem.find_last_of('.');
    if (dot == std::string_view::npos) return true;
    const std::string_view digits = stem.substr(dot + 1);
    long pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // No process id: an earlier build's staging name, left by a run that has ended.
    if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return true;
    if (pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void FailFolderSyncsForTests(int err) {
    injectedSyncError = err;
}

WriteResult SyncFolder(const std::string& folder) {
    if (const int err = injectedSyncError.load(); err != 0) return Failed(folder, "syncing the folder", err);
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
    const std::string temp = stagingPath.empty() ? path + StagingSuffix() : stagingPath;
    if (auto failed = Stage(path, bytes, temp)) return *failed;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Failed(path, "renaming " + temp + " over it", err);
    }
    DurableWriteDone();
    return Landed(path);
}

WriteResult WriteNewFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                   const std::string& stagingPath) {
    if (::access(path.c_str(), F_OK) == 0) return {false, "cannot save " + path + ": it exists", true};
    const std::string temp = stagingPath.empty() ? path + StagingSuffix() : stagingPath;
    if (auto failed = Stage(path, bytes, temp)) return *failed;
    if (const int err = PlaceWithoutReplacing(temp, path); err != 0) {
        ::unlink(temp.c_str());
        WriteResult failed = Failed(path, "putting " + temp + " in place", err);
        failed.exists = err == EEXIST;
        return failed;
    }
    return Landed(path);
}

}  // namespace platform
