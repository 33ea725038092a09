#include "engine/SpriteAtlas.h"

#include "engine/AtlasIndex.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<SpriteAtlas>>& Cache() {
    static std::map<std::string, std::shared_ptr<SpriteAtlas>> cache;
    return cache;
}
std::map<std::string, std::shared_ptr<Sprite>>& ImageCache() {
    static std::map<std::string, std::shared_ptr<Sprite>> cache;
    return cache;
}
}  // namespace

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& resourcePath) {
    auto indexFile = Resources::Find(resourcePath + ".atlas.json");
    if (!indexFile) {
        Log::Warning("Atlas " + resourcePath + " not found");
        return nullptr;
    }
    auto text = Resources::ReadFile(*indexFile);
    AtlasIndex index;
    try {
        index = AtlasIndex::Parse(text ? *text : std::string());
    } catch (const std::exception& e) {
        Log::Error("Atlas " + resourcePath + " is malformed: " + e.what());
        return nullptr;
    }
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->path_ = resourcePath;
    const std::string folder = indexFile->substr(0, indexFile->find_last_of('/') + 1);
    for (const auto& page : index.pages) {
        auto tex = Texture::Load(folder + page);
        if (!tex) {
            Log::Error("Atlas " + resourcePath + ": page " + page + " cannot be read");
            return nullptr;
        }
        atlas->pages_.push_back(std::move(tex));
    }
    for (const auto& [name, info] : index.sprites) {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = atlas->pages_.at(static_cast<size_t>(info.page));
        s->region = {static_cast<float>(info.x), static_cast<float>(info.y), static_cast<float>(info.w),
                     static_cast<float>(info.h)};
        s->originalSize = {static_cast<float>(info.ow), static_cast<float>(info.oh)};
        s->trimOffset = {static_cast<float>(info.ox), static_cast<float>(info.oy)};
        s->pivot = {info.px, info.py};
        s->border = info.border;
        s->opaque = info.opaque;
        atlas->sprites_.emplace(name, std::move(s));
    }
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Get(const std::string& resourcePath) {
    auto& cache = Cache();
    auto it = cache.find(resourcePath);
    if (it != cache.end()) return it->second;
    auto atlas = Load(resourcePath);
    cache.emplace(resourcePath, atlas);
    return atlas;
}

void SpriteAtlas::ClearCache() {
    Cache().clear();
    ImageCache().clear();
}

std::shared_ptr<Sprite> SpriteAtlas::FindSprite(const std::string& reference) {
    if (reference.empty()) return nullptr;
    const auto hash = reference.find('#');
    if (hash == std::string::npos) {
        auto& cache = ImageCache();
        if (auto it = cache.find(reference); it != cache.end()) return it->second;
        std::shared_ptr<Sprite> sprite;
        if (auto file = Resources::Find(reference))
            if (auto tex = Texture::Load(*file)) sprite = Sprite::Whole(std::move(tex), reference);
        if (!sprite) Log::Warning("Image " + reference + " not found");
        cache.emplace(reference, sprite);
        return sprite;
    }
    auto atlas = Get(reference.substr(0, hash));
    if (!atlas) return nullptr;
    auto sprite = atlas->GetSprite(std::string_view(reference).substr(hash + 1));
    if (!sprite) Log::Warning("Sprite " + reference + " not found");
    return sprite;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> names;
    for (auto& [n, s] : sprites_) names.push_back(n);
    return names;
}

}  // namespace engine
