/*
 * Starts an outside program on a file and leaves a detached thread to wait for its exit. The
 * program name is shared state behind a mutex; each open works on its own copy, so a later
 * SetOpenCommand affects only later opens.
 */
#include "platform/DesktopOpen.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

#if !defined(_WIN32) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace platform {
namespace {
std::mutex gMutex;
std::string gProgram;
}  // namespace

void SetOpenCommand(const std::string& program) {
    std::lock_guard lock(gMutex);
    gProgram = program;
}

std::string OpenCommand() {
    std::lock_guard lock(gMutex);
    return gProgram.empty() ? std::string("xdg-open") : gProgram;
}

bool OpenWithDefaultHandler(const std::string& path, std::string& error) {
#if !defined(_WIN32) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    if (path.empty() || path.front() != '/') {
        // A relative name starting with '-' would read as an option to the handler.
        error = "not an absolute path: " + path;
        return false;
    }
    const std::string program = OpenCommand();
    // The array must end in null, and its pointers borrow from `program` and `path`, which outlive
    // the spawn call.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so `rc` is read here and not errno.
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    // The handler may outlive this call by far (a viewer stays open); only its exit is watched.
    std::thread([pid, program, path] {
        // The thread holds copies because it outlives the caller's strings. A wait interrupted by
        // a signal is simply repeated.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An exit with code 3 is logged as 3; a handler ended by a signal has no exit code and is
        // logged as -1.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            engine::Log::Warning("share: " + program + " could not open " + path + " (exit status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }).detach();
    return true;
#else
    (void)path;
    error = "this platform has no desktop handler";
    return false;
#endif
}

}  // namespace platform
