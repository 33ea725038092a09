#pragma once
// What the art pipeline keeps between runs, one file per content key: rendered sprites (the
// trimmed pixels plus where they sit on the original canvas) and encoded output files (the bytes
// of a page or picture, under the digest of what it was made from). The folder may be shared by
// several builds (and source trees): entries are written whole under a temporary name and
// renamed, a damaged or missing entry is only a miss, and pruning leaves alone what another
// build may still want (see Prune).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "artpipe/Image.h"

namespace artpipe {

struct RenderedSprite {
    int ow = 0, oh = 0;  // original canvas
    Rect trim;           // trimmed rect on that canvas
    Image pixels;        // trim.w x trim.h
};

class SpriteCache {
public:
    explicit SpriteCache(std::filesystem::path folder);

    std::filesystem::path PathOf(const std::string& key) const;
    bool Has(const std::string& key) const;
    // Nothing for a missing or damaged entry; the caller renders again.
    std::optional<RenderedSprite> Load(const std::string& key) const;
    // Throws std::runtime_error when the entry cannot be written.
    void Store(const std::string& key, const RenderedSprite& sprite) const;
    // See PruneEntries.
    template <class Set>
    int Prune(const Set& live, std::chrono::hours keepUnused) const;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Encoded output files by the digest of their inputs. An entry also records the versions of the
// encoders that made it, so a new zstd or libpng encodes again instead of serving old bytes.
class EncodedCache {
public:
    explicit EncodedCache(std::filesystem::path folder);

    // The bytes kept for `digest`; nothing for a missing, damaged or other-version entry.
    std::optional<std::string> Load(const std::string& digest) const;
    // Throws std::runtime_error when the entry cannot be written.
    void Store(const std::string& digest, std::string_view bytes) const;
    // See PruneEntries.
    template <class Set>
    int Prune(const Set& live, std::chrono::hours keepUnused) const;

private:
    std::filesystem::path PathOf(const std::string& digest) const;
    std::filesystem::path folder_;
};

// Writes `bytes` to `path` through a temporary file of this process and thread, so that
// concurrent writers of one entry (threads, or two builds sharing the folder) each leave a
// complete copy. Throws std::runtime_error on failure.
void WriteEntry(const std::filesystem::path& path, std::string_view bytes);

// Entries (files with extension `ext` in `folder`) whose key is in `live` are marked as used now;
// the others are deleted once they have gone unused for `keepUnused`, since another build sharing
// the folder may still ask for them. Returns how many went.
template <class Set>
int PruneEntries(const std::filesystem::path& folder, const std::string& ext, const Set& live,
                 std::chrono::hours keepUnused) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ext) continue;
        if (live.count(p.stem().string())) {
            fs::last_write_time(p, now, ec);
            continue;
        }
        const auto written = fs::last_write_time(p, ec);
        if (!ec && now - written >= keepUnused && fs::remove(p, ec)) ++removed;
    }
    return removed;
}

template <class Set>
int SpriteCache::Prune(const Set& live, std::chrono::hours keepUnused) const {
    return PruneEntries(folder_, ".spr", live, keepUnused);
}

template <class Set>
int EncodedCache::Prune(const Set& live, std::chrono::hours keepUnused) const {
    return PruneEntries(folder_, ".enc", live, keepUnused);
}

}  // namespace artpipe
