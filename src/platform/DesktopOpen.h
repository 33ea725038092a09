#pragma once
// Opening a file with the desktop's default handler (the picture the player shares). The handler
// is a program started with the file as its one argument, never through a shell, so no file name
// can become a command. "xdg-open" unless a setting (the game's --open-with) names another.
#include <string>

namespace platform {

void SetOpenCommand(const std::string& program);
// The program used; "xdg-open" when none is set.
std::string OpenCommand();

// Starts the handler for `path` and returns at once; a watcher thread reaps it and logs a failing
// exit. False (with `error` saying why) when the program could not be started.
bool OpenWithDefaultHandler(const std::string& path, std::string& error);

}  // namespace platform
