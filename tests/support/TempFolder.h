#pragma once
// Temporary folders for tests: one place that names, empties and makes them.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// An empty folder under the system's temporary folder, named `name` and this process's id (tests
// run in parallel processes, so no two share one); whatever an earlier run left there is removed.
// The test removes it when it is done.
inline std::filesystem::path FreshTempFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace testsupport
