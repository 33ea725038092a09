/*
 * Turns sprite references into shared sprite handles and keeps an atlas loaded only while
 * something uses it. FindSprite splits a reference at '#': the first part goes through Get, which
 * consults the cache and falls back to Load, and the rest is looked up by GetSprite; a reference
 * without '#' becomes a sprite over one whole image. The caches hold weak pointers, and two sets
 * remember the paths that failed, so Get and FindSprite do not try those again until ClearCache
 * empties the sets.
 */
#include "engine/SpriteAtlas.h"

#include <algorithm>
#include <set>

#include "engine/AtlasIndex.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {
std::map<std::string, std::weak_ptr<SpriteAtlas>>& Cache() {
    static std::map<std::string, std::weak_ptr<SpriteAtlas>> cache;
    return cache;
}
std::set<std::string>& Missing() {
    static std::set<std::string> missing;
    return missing;
}
std::map<std::string, std::weak_ptr<Sprite>>& ImageCache() {
    static std::map<std::string, std::weak_ptr<Sprite>> cache;
    return cache;
}
std::set<std::string>& MissingImages() {
    static std::set<std::string> missing;
    return missing;
}
// Keeps the trailing slash, so "a/b/x.atlas.json" gives "a/b/" and a page name can be appended
// directly; a bare file name gives an empty folder.
std::string FolderOf(const std::string& file) {
    const auto slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}
}  // namespace

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& resourcePath) {
    auto indexFile = Resources::Find(resourcePath + ".atlas.json");
    if (!indexFile) {
        Log::Warning("art: atlas " + resourcePath + " not found");
        return nullptr;
    }
    auto text = Resources::ReadFile(*indexFile);
    AtlasIndex index;
    try {
        index = AtlasIndex::Parse(text ? *text : std::string());
    } catch (const std::exception& e) {
        Log::Error("art: atlas " + resourcePath + " is malformed: " + e.what());
        return nullptr;
    }
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->path_ = resourcePath;
    const std::string folder = FolderOf(*indexFile);
    // Pages are kept in index order because info.page below is a position in pages_. One
    // unreadable page fails the whole atlas, so no sprite is left without its texture.
    for (const auto& page : index.pages) {
        auto tex = Texture::Shared(folder + page);
        if (!tex) {
            Log::Error("art: atlas " + resourcePath + ": page " + page + " cannot be read");
            return nullptr;
        }
        atlas->pages_.push_back(std::move(tex));
    }
    for (const auto& [name, info] : index.sprites)
        atlas->sprites_.emplace(name, MakeSprite(info, atlas->pages_.at(static_cast<size_t>(info.page)),
                                                 {static_cast<float>(info.x), static_cast<float>(info.y)}));
    return atlas;
}

std::shared_ptr<Sprite> MakeSprite(const AtlasSpriteInfo& info, std::shared_ptr<Texture> texture, Vec2 at) {
    auto s = std::make_shared<Sprite>();
    s->name = info.name;
    s->texture = std::move(texture);
    s->region = {at.x, at.y, static_cast<float>(info.w), static_cast<float>(info.h)};
    s->originalSize = {static_cast<float>(info.ow), static_cast<float>(info.oh)};
    s->trimOffset = {static_cast<float>(info.ox), static_cast<float>(info.oy)};
    s->pivot = {info.px, info.py};
    s->border = info.border;
    s->opaque = info.opaque;
    return s;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Get(const std::string& resourcePath) {
    if (Missing().count(resourcePath)) return nullptr;
    // Stays valid across Load, since std::map does not move its elements. The entry exists before
    // the load succeeds, so the failure branch has to erase it again.
    auto& slot = Cache()[resourcePath];
    if (auto alive = slot.lock()) return alive;
    auto atlas = Load(resourcePath);
    if (!atlas) {
        Cache().erase(resourcePath);
        Missing().insert(resourcePath);
        return nullptr;
    }
    slot = atlas;
    return atlas;
}

void SpriteAtlas::ClearCache() {
    Missing().clear();
    MissingImages().clear();
    std::erase_if(Cache(), [](auto& e) { return e.second.expired(); });
    std::erase_if(ImageCache(), [](auto& e) { return e.second.expired(); });
}

size_t SpriteAtlas::LoadedCount() {
    return static_cast<size_t>(
        std::count_if(Cache().begin(), Cache().end(), [](auto& e) { return !e.second.expired(); }));
}

// "Atlas/Static/common#toast" asks Get for "Atlas/Static/common" and that atlas for "toast". A
// missing atlas or image is reported once and then fails quietly from the remembered set; a sprite
// missing from a loaded atlas is not remembered and warns on each call.
std::shared_ptr<Sprite> SpriteAtlas::FindSprite(const std::string& reference) {
    if (reference.empty()) return nullptr;
    const auto hash = reference.find('#');
    if (hash == std::string::npos) {
        if (MissingImages().count(reference)) return nullptr;
        // Caches the sprite and not just the texture, so callers asking for the same image share
        // one Sprite for as long as one of them holds it.
        auto& slot = ImageCache()[reference];
        if (auto alive = slot.lock()) return alive;
        std::shared_ptr<Sprite> sprite;
        if (auto file = Resources::Find(reference))
            if (auto tex = Texture::Shared(*file)) sprite = Sprite::Whole(std::move(tex), reference);
        if (!sprite) {
            Log::Warning("art: image " + reference + " not found");
            ImageCache().erase(reference);
            MissingImages().insert(reference);
            return nullptr;
        }
        slot = sprite;
        return sprite;
    }
    auto atlas = Get(reference.substr(0, hash));
    if (!atlas) return nullptr;
    auto sprite = atlas->GetSprite(std::string_view(reference).substr(hash + 1));
    if (!sprite) Log::Warning("art: sprite " + reference + " not found");
    return sprite;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    if (it == sprites_.end()) return nullptr;
    // An atlas made by Load is always owned by a shared_ptr; the handle shares that ownership, so
    // a sprite on screen keeps its atlas (and the cache entry) alive.
    auto self = weak_from_this().lock();
    // The aliasing constructor points at the sprite but counts references on the atlas, so holding
    // one sprite keeps all the pages loaded. An atlas that no shared_ptr owns hands out the plain
    // sprite instead.
    return self ? std::shared_ptr<Sprite>(self, it->second.get()) : it->second;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> names;
    for (auto& [n, s] : sprites_) names.push_back(n);
    return names;
}

}  // namespace engine
