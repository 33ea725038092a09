#pragma once
// Rendered sprites kept between runs, one file per content key: the trimmed pixels plus where
// they sit on the original canvas.
#include <filesystem>
#include <optional>
#include <string>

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
    // Deletes entries whose key is not in `live`; returns how many went.
    template <class Set>
    int Prune(const Set& live) const;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

template <class Set>
int SpriteCache::Prune(const Set& live) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) return 0;
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".spr") continue;
        if (live.count(p.stem().string())) continue;
        if (fs::remove(p, ec)) ++removed;
    }
    return removed;
}

}  // namespace artpipe
