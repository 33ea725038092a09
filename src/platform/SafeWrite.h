#pragma once
// Crash-safe file replacement, shared by the save files and anything else that must never be
// left torn: the new bytes go to a staging file, which is synced and renamed over the target,
// and the folder is synced so the rename itself survives a power loss. At every moment the
// target is either the complete old file or the complete new one.
#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct WriteResult {
    bool ok = true;
    // What went wrong, naming the file being replaced and the step that failed.
    std::string error;
    // The write refused to replace a file that is already there (WriteNewFileAtomically).
    bool exists = false;
    explicit operator bool() const { return ok; }
};

// Replaces `path` with `bytes`. The staging file is `stagingPath`, or `path` + ".part" beside it
// when empty; it must be on the same file system as `path`, and is removed on failure. A stale
// staging file from an interrupted write is overwritten.
WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                const std::string& stagingPath = {});

// Like WriteFileAtomically, but never replaces: when `path` already exists nothing is written and
// the result says `exists`. The complete file appears under `path` in one step (a hard link of
// the synced staging file, or a rename that refuses to replace where links are not supported).
WriteResult WriteNewFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                   const std::string& stagingPath = {});

// Makes renames and new files in `folder` durable. Some file systems cannot sync a folder; that
// is not an error, the rename has still happened.
WriteResult SyncFolder(const std::string& folder);

}  // namespace platform
