#include "platform/DesktopOpen.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Log.h"

#if !defined(_WIN32) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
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
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    // The handler is a program of its own: it reads nothing of the game's input, and gets none of
    // the game's open files, whatever opened them (the game opens its own close-on-exec; a library
    // may not). Its output and errors go where the game's do.
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
#endif
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    // The handler may outlive this call by far (a viewer stays open); only its exit is watched.
    std::thread([pid, program, path] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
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
