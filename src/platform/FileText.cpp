/*
 * Reads and writes whole files through POSIX descriptors, going on after interrupted or partial
 * calls. Both writers share Write and differ only in the open flag: append or truncate.
 */
#include "platform/FileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    // Opening a folder for reading can succeed, so it is turned away here.
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
        std::string bytes;
        // The size is only a hint; the loop goes on until read returns 0, which also suits pipes.
        if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<size_t>(st.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // Bytes read so far are dropped: out stays empty rather than holding part of a file.
            if (n < 0) break;
            if (n == 0) {
                out = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

namespace {
bool Write(const std::string& path, int flags, std::string_view text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // write may take less than asked: if 4 of 10 bytes go through, the next call sends the other
    // 6.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is taken before close, which may change errno.
            error = "cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool AppendToFile(const std::string& path, std::string_view text, std::string& error) {
    return Write(path, O_APPEND, text, error);
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
    return Write(path, O_TRUNC, text, error);
}

}  // namespace platform
