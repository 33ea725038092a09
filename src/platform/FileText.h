#pragma once
// Whole-file reads and appends for files named by path outside the resources (settings, scripts,
// logs of records). Each is opened close-on-exec, as every file the game opens is: a program the
// game starts (the share handler) inherits none of them.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the file at `path` (a pipe is read to its end); nothing when it is missing,
// unreadable or a folder.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Appends `text` to the file at `path`, creating it when missing. False, with `error` naming the
// file and the reason, when it cannot.
bool AppendToFile(const std::string& path, std::string_view text, std::string& error);
// Replaces the contents of the file at `path` with `text` in place (not crash-safe: for files
// nothing is lost with, such as a test's dump; saves go through SafeWrite.h).
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace platform
