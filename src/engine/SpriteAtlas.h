#pragma once
// A packed atlas: page textures plus the sprites cut from them, loaded by resource path
// ("Atlas/Static/dresscommon" reads "<root>/Atlas/Static/dresscommon.atlas.json" and its pages).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Texture.h"

namespace engine {

struct AtlasSpriteInfo;

// The sprite an atlas index describes, cut from `texture` with its trimmed picture at `at`
// (pixels, top left) instead of the index's own place.
std::shared_ptr<Sprite> MakeSprite(const AtlasSpriteInfo& info, std::shared_ptr<Texture> texture, Vec2 at);

class SpriteAtlas : public std::enable_shared_from_this<SpriteAtlas> {
public:
    // Loads an atlas; nullptr (logged) when it is missing or malformed. Its pages come from
    // Texture::Shared, so even a second load of the same atlas shares the pixels.
    static std::shared_ptr<SpriteAtlas> Load(const std::string& resourcePath);
    // The one cache that templates and loaders share: an atlas stays while anything holds it or
    // one of its sprites, and a request while it is alive returns the same atlas. A missing atlas
    // is remembered as missing until ClearCache.
    static std::shared_ptr<SpriteAtlas> Get(const std::string& resourcePath);
    // Forgets the remembered misses and the entries of atlases nobody holds.
    static void ClearCache();
    // Atlases currently alive in the cache (for tests and memory reports).
    static size_t LoadedCount();
    // "atlas/path#sprite" as templates write it; a bare path names a single image resource.
    static std::shared_ptr<Sprite> FindSprite(const std::string& reference);

    // The sprite handle keeps this atlas alive (it shares the atlas's ownership).
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    const std::string& Path() const { return path_; }
    size_t SpriteCount() const { return sprites_.size(); }
    size_t PageCount() const { return pages_.size(); }
    std::vector<std::string> SpriteNames() const;

private:
    std::string path_;
    std::vector<std::shared_ptr<Texture>> pages_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

}  // namespace engine
