#pragma once
// Crash-safe file replacement, shared by the save files and anything else that must never be
// left torn: the new bytes go to a staging file, which is synced and renamed over the target,
// and the folder is synced so the rename itself survives a power loss. At every moment the
// target is either the complete old file or the complete new one.
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace platform {

struct WriteResult {
    WriteResult(bool ok_ = true, std::string error_ = {}, bool exists_ = false)
        : ok(ok_), error(std::move(error_)), exists(exists_) {}
    bool ok = true;
    // What went wrong, naming the file being replaced and the step that failed.
    std::string error;
    // The write refused to replace a file that is already there (WriteNewFileAtomically).
    bool exists = false;
    // Set when the new file is in place but the folder could not be synced afterwards: the save
    // has happened (the next read finds it), it may only not survive a power loss. `ok` is true.
    std::string warning;
    explicit operator bool() const { return ok; }
};

// The suffix of this process's staging files: ".<pid>.part". Two games (or the game and the
// developer tool) never share a staging file, and one left by a process that died can be told
// from one still being written.
const std::string& StagingSuffix();
// True when `name` is a staging file of ours (ends in ".part", with or without a process id
// before it) whose writer is no longer running: nothing will ever finish it.
bool IsStaleStagingName(const std::string& name);

// Test hooks: make every folder sync fail with `err` (0 switches it off), as a file system that
// cannot sync would after the rename.
void FailFolderSyncsForTests(int err);

// Replaces `path` with `bytes`. The staging file is `stagingPath`, or `path` + StagingSuffix()
// beside it when empty; it must be on the same file system as `path`, and is removed on failure. A stale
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
