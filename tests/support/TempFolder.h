#pragma once
// Temporary folders and files for tests: one place that names, empties and makes them.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Where a folder named `name` and this process's id goes under the system's temporary folder
// (tests run in parallel processes, so no two share one). Whatever an earlier run left there is
// removed, and nothing is made: for tests that check the folder is made by the code under test.
inline std::filesystem::path TempFolderPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// An empty folder as above, made. The test removes it when it is done.
inline std::filesystem::path FreshTempFolder(const std::string& name) {
    auto dir = TempFolderPath(name);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file path directly under the system's temporary folder: this process's id, then `name` whole
// ("ws-png.png" becomes "1234-ws-png.png"), so the name still shows in what the code under test
// reports about the file. Whatever an earlier run left there is removed; the test writes the file
// and removes it.
inline std::filesystem::path TempFilePath(const std::string& name) {
    auto file = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(file);
    return file;
}

}  // namespace testsupport
