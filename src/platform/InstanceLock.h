#pragma once
// One game per data folder. Two copies on one folder would hand out the same character numbers
// and write over each other's room; the second copy is told so and ends before it touches
// anything. The lock is advisory (flock) on a file in the folder, held as long as the process
// lives: the system lets go of it when the process ends, however it ends.
#include <string>

namespace platform {

inline constexpr const char* kInstanceLockFile = "instance.lock";
// What the second copy tells the player.
inline constexpr const char* kAlreadyRunningMessage =
    "Wardrobe Studio is already running with this data folder";

struct InstanceLock {
    bool held = false;  // this process has the folder
    bool busy = false;  // another process has it
    std::string error;  // why neither could be told (the lock is then not held)
};

// Takes the lock on `folder` (with or without a trailing '/') for the rest of the process's
// life. A folder that cannot take the lock file (read-only) is locked through the file already
// there, else through the folder itself. Taking it again in the same process succeeds.
InstanceLock LockDataFolder(const std::string& folder);

}  // namespace platform
