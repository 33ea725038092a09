#pragma once
// What this process has open: whether a file the game opened is closed in a program it starts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Whether the open file descriptor on `path` is close-on-exec: 1 when it is, 0 when it is not,
// -1 when the process has no such file open.
inline int CloseOnExec(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path want = fs::canonical(path, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) != want || linkError) continue;
        const int flags = ::fcntl(std::atoi(entry.path().filename().c_str()), F_GETFD);
        if (flags >= 0) return (flags & FD_CLOEXEC) ? 1 : 0;
    }
    return -1;
}
