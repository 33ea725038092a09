#pragma once
// What this process has open: whether a file the game opened is closed in a program it starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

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

// A stand-in for the share handler: a shell script at `stub` that writes the files it has open
// to `record` (by number, what each is), from a subshell so that the list itself is not among them.
inline void WriteOpenFilesHandler(const std::filesystem::path& stub, const std::filesystem::path& record) {
    std::ofstream(stub) << "#!/bin/sh\n(for f in /proc/$$/fd/*; do printf '%s %s\\n' \"${f##*/}\" "
                           "\"$(readlink \"$f\")\"; done) > '"
                        << record.string() << ".part'\nmv '" << record.string() << ".part' '"
                        << record.string() << "'\n";
    ::chmod(stub.c_str(), 0755);
}

// What that handler wrote, waiting up to ten seconds for it: file number to what it is. Empty
// when the handler did not run.
inline std::map<int, std::string> HandlerOpenFiles(const std::filesystem::path& record) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(record);
    std::map<int, std::string> open;
    int fd = 0;
    for (std::string target; in >> fd && std::getline(in >> std::ws, target);) open[fd] = target;
    return open;
}
