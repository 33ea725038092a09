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

class SpriteAtlas {
public:
    // Loads an atlas; nullptr (logged) when it is missing or malformed. Not cached.
    static std::shared_ptr<SpriteAtlas> Load(const std::string& resourcePath);
    // Cached load shared by templates and loaders; a missing atlas is cached as missing.
    static std::shared_ptr<SpriteAtlas> Get(const std::string& resourcePath);
    static void ClearCache();
    // "atlas/path#sprite" as templates write it; a bare path names a single image resource.
    static std::shared_ptr<Sprite> FindSprite(const std::string& reference);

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
