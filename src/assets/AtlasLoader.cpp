/*
 * Maps catalogue ids and fixed names to an atlas path and a sprite name, then looks the sprite up.
 * Most requests go through GetSpriteFromAtlas, which fills AtlasDict on first use. Worn dress
 * pictures go through GetWornSprite, which asks the part pages first, and the prefetch methods get
 * those pages ready under the same names. AtlasDict and ResTemplateDict hold what was loaded until
 * UnloadUnUsedAtlas empties them.
 */
#include "assets/AtlasLoader.h"

#include <stdexcept>

#include "engine/PartSheet.h"

SpritePtr AtlasLoader::GetSpriteFromAtlas(const std::string& atlasName, const std::string& spriteName) {
    auto it = AtlasDict.find(atlasName);
    // A failed load is stored as a null entry, so later requests for that name throw below without
    // trying to load again.
    if (it == AtlasDict.end()) it = AtlasDict.emplace(atlasName, engine::SpriteAtlas::Get(atlasName)).first;
    if (!it->second)
        throw std::runtime_error("atlas " + atlasName + " is missing (sprite " + spriteName + ")");
    return it->second->GetSprite(spriteName);
}

void AtlasLoader::ForgetMisses() {
    // Only the null entries go, so loaded atlases stay cached. Templates need no such step because
    // LoadTemplateCached does not store failures.
    std::erase_if(AtlasDict, [](const auto& e) { return !e.second; });
    engine::SpriteAtlas::ClearCache();
}

engine::Routine AtlasLoader::Init() {
    co_await engine::NextFrame();
}

// The map belongs to the caller, so each loader keeps its own templates while sharing this lookup.
TemplatePtr LoadTemplateCached(std::map<std::string, TemplatePtr>& cache, const std::string& path) {
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    TemplatePtr t = engine::Template::Load(path);
    // A template that could not be read is tried again next time: a screen that failed to open
    // once may open later.
    if (t) cache.emplace(path, t);
    return t;
}

TemplatePtr AtlasLoader::LoadTemplate(const std::string& path) {
    return LoadTemplateCached(ResTemplateDict, path);
}

SpritePtr AtlasLoader::LoadDressThumbSprite(BigEquipType c, int id) {
    return GetSpriteFromAtlas("Atlas/Sources/Dress/thumb/" + DressFolder(c), std::to_string(id));
}
SpritePtr AtlasLoader::GetWornSprite(const std::string& spriteName) {
    // An empty result from the part pages falls through to the dress atlas, which throws if that
    // atlas is missing.
    if (auto part = engine::PartSheet::Get(kDressImg, spriteName)) return part;
    return GetSpriteFromAtlas(kDressImg, spriteName);
}

SpritePtr AtlasLoader::LoadImgSprite(BigEquipType, int id) {
    return GetWornSprite(std::to_string(id));
}
SpritePtr AtlasLoader::LoadFrameImgSprite(BigEquipType, const std::string& name) {
    return GetWornSprite(name);
}
SpritePtr AtlasLoader::LoadhandImgSprite(BigEquipType, int id) {
    return GetWornSprite(std::to_string(id) + "line");
}
SpritePtr AtlasLoader::LoadHairLightSprite(BigEquipType, int id) {
    return GetWornSprite(std::to_string(id) + "light");
}

void AtlasLoader::PrefetchImgSprites(const std::vector<int>& ids) {
    // The base PrefetchWornSprites calls PrefetchImgSprites, the reverse of this. Removing this
    // class's override of PrefetchWornSprites would make the two call each other without end.
    PrefetchWornSprites(ids, {});
}

namespace {
// Shared by the prefetch and LoadImgTintedSprite so that both ask for the same names and colour:
// id 12 gives "12tint" and "12over".
engine::PartSheet::Tinted TintedParts(int id, engine::Color tint) {
    return {std::to_string(id) + "tint", std::to_string(id) + "over", tint};
}
}  // namespace

void AtlasLoader::PrefetchWornSprites(const std::vector<int>& ids, const std::vector<TintedItem>& coloured) {
    // One request: a second one would first wait for the decoding the first started.
    std::vector<std::string> names;
    // These must match the names the Load methods build: id 7 gives "7", "7line" and "7light".
    for (int id : ids)
        for (const char* suffix : {"", "line", "light"}) names.push_back(std::to_string(id) + suffix);
    std::vector<engine::PartSheet::Tinted> tinted;
    for (const TintedItem& item : coloured) tinted.push_back(TintedParts(item.id, item.tint));
    engine::PartSheet::Prefetch(kDressImg, names, tinted);
}
SpritePtr AtlasLoader::LoadImgTintedSprite(BigEquipType, int id, engine::Color tint) {
    // There is no fall back to the atlas here, unlike GetWornSprite.
    return engine::PartSheet::GetTinted(kDressImg, TintedParts(id, tint));
}
SpritePtr AtlasLoader::LoadImgLayerSprite(BigEquipType, int id, const char* suffix) {
    return GetWornSprite(std::to_string(id) + suffix);
}
SpritePtr AtlasLoader::LoadDressThumbLayerSprite(BigEquipType c, int id, const char* suffix) {
    return GetSpriteFromAtlas("Atlas/Sources/Dress/thumb/" + DressFolder(c), std::to_string(id) + suffix);
}
SpritePtr AtlasLoader::LoadDressCommonSprite(const std::string& name) {
    return GetSpriteFromAtlas("Atlas/Static/dresscommon", name);
}
SpritePtr AtlasLoader::LoadRoomCommonSprite(const std::string& name) {
    return GetSpriteFromAtlas("Atlas/Static/roomcommon", name);
}
SpritePtr AtlasLoader::LoadRoomThumbSprite(RoomMoveType c, int id) {
    return GetSpriteFromAtlas("Atlas/Sources/Background/thumb/" + RoomFolder(c), std::to_string(id));
}
SpritePtr AtlasLoader::LoadRoomImgSprite(RoomMoveType, int id) {
    return GetSpriteFromAtlas(kRoomImg, std::to_string(id));
}
SpritePtr AtlasLoader::LoadBookSprite(int id) {
    return GetSpriteFromAtlas("Atlas/Sources/Suit/book", std::to_string(id));
}

void AtlasLoader::UnloadUnUsedAtlas() {
    // Dropping our references frees every atlas nothing else holds. Sprites still on screen hold
    // their atlas, so the next request for it finds that same atlas in the shared cache instead
    // of loading a second copy.
    AtlasDict.clear();
    // A template someone still holds lives on through its shared pointer, but the next request
    // loads it afresh.
    ResTemplateDict.clear();
    engine::SpriteAtlas::ClearCache();
}
