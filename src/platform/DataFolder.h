#pragma once
// The persistent data folder: where saves and the preference store live. On desktop it is the
// XDG location SDL reports; tests and the headless runner point it elsewhere.
#include <string>

namespace platform {

// Folder path with a trailing '/'. Created on first use.
const std::string& PersistentDataPath();
void SetPersistentDataPath(const std::string& path);

}  // namespace platform
