#pragma once
// The persistent data folder: where saves and the preference store live. On the Linux desktop it
// is the per-user XDG data folder; elsewhere the location SDL reports. Tests and the headless
// runner point it elsewhere (--data-dir).
#include <string>

namespace platform {

// Folder path with a trailing '/'. Created on first use.
const std::string& PersistentDataPath();
// Overrides the folder; an empty path goes back to the one the environment gives.
void SetPersistentDataPath(const std::string& path);
// Why the data folder is not a lasting per-user folder, for the player to be told; empty when
// it is one.
const std::string& DataFolderProblem();
// True when the data folder is there but may not be written (a read-only folder or file
// system): saves and settings can be read, and nothing the player changes is kept.
bool DataFolderIsReadOnly();

// The per-user data folder by the XDG rules, with a trailing '/': $XDG_DATA_HOME, else
// $HOME/.local/share, else the account's home from the user database + /.local/share. Unset,
// empty and relative values do not count. Empty when none is left.
[[nodiscard]] std::string UserDataFolder(const char* xdgDataHome, const char* home, const char* accountHome);

struct DataFolderChoice {
    std::string path;     // with a trailing '/'
    std::string problem;  // empty when `path` is the game's folder in the per-user data folder
};
// The game's folder in the per-user data folder. Without a per-user folder: a fresh private
// folder for this run only, and a problem saying so and how to mend it.
[[nodiscard]] DataFolderChoice ChooseDataFolder(const char* xdgDataHome, const char* home,
                                                const char* accountHome);

}  // namespace platform
