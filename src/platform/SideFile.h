#pragma once
// Small versioned JSON documents kept beside a save record, for what the record's fixed layout
// cannot hold (the colours of a character's clothes). One JSON object with an integer "version";
// written (LocalDataManager::SaveSideFile) with the crash-safe replace the saves use; read as
// hostile input: size-limited, never trusted to be well formed, never changed by reading.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// Side files are small; anything larger is not one of ours.
inline constexpr size_t kMaxSideFileBytes = 64 * 1024;

struct SideFileRead {
    // The document, when the file was there and readable as one of ours.
    std::optional<nlohmann::json> document;
    bool missing = false;  // no file at all: not an error, the record simply has nothing beside it
    std::string error;     // why a file that is there could not be taken
};

// Parses `bytes` as a side document of versions 1 to `newestVersion`. Nothing, with the reason in
// `whyNot`, for text that is not JSON, not an object, or lacks a version this game can read.
std::optional<nlohmann::json> ParseSideDocument(std::span<const uint8_t> bytes, int newestVersion,
                                                std::string* whyNot = nullptr);
// The bytes of `document` (an object) with "version" set to `version`.
std::vector<uint8_t> FormatSideDocument(nlohmann::json document, int version);

// Reads and parses the side file at `path` (a regular file of at most kMaxSideFileBytes).
SideFileRead ReadSideFile(const std::string& path, int newestVersion);

}  // namespace platform
