#pragma once
// Sprites from packed atlases: every dress image in one atlas, every room image in another, the
// thumbnails in one atlas per category. Worn dress pictures come from pages of the parts a
// character wears (engine::PartSheet), so one character does not keep the whole dress atlas.
#include <map>
#include <string>

#include "assets/ILoader.h"
#include "engine/SpriteAtlas.h"

class AtlasLoader : public ILoader {
public:
    std::map<std::string, std::shared_ptr<engine::SpriteAtlas>> AtlasDict;
    std::map<std::string, TemplatePtr> ResTemplateDict;

    engine::Routine Init() override;
    TemplatePtr LoadTemplate(const std::string& path) override;
    SpritePtr LoadDressThumbSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadFrameImgSprite(BigEquipType bigEquipType, const std::string& name) override;
    SpritePtr LoadhandImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadHairLightSprite(BigEquipType bigEquipType, int id) override;
    void PrefetchImgSprites(const std::vector<int>& ids) override;
    SpritePtr LoadImgLayerSprite(BigEquipType bigEquipType, int id, const char* suffix) override;
    void PrefetchWornSprites(const std::vector<int>& ids, const std::vector<TintedItem>& coloured) override;
    SpritePtr LoadImgTintedSprite(BigEquipType bigEquipType, int id, engine::Color tint) override;
    SpritePtr LoadDressThumbLayerSprite(BigEquipType bigEquipType, int id, const char* suffix) override;
    SpritePtr LoadDressCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomThumbSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadRoomImgSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadBookSprite(int id) override;
    void UnloadUnUsedAtlas() override;
    void ForgetMisses() override;

    // The sprite `spriteName` of the atlas at `atlasName`, loading and caching the atlas first.
    // A missing atlas is cached as missing; every request for it raises an error.
    SpritePtr GetSpriteFromAtlas(const std::string& atlasName, const std::string& spriteName);
    // A worn item's picture: from a page of parts packed with the other worn pictures, or from the
    // dress atlas when it was built without parts.
    SpritePtr GetWornSprite(const std::string& spriteName);

    static constexpr const char* kDressImg = "Atlas/Sources/Dress/img/DressImg";
    static constexpr const char* kRoomImg = "Atlas/Sources/Background/img/roomimg";
};

// Shared by the loaders: a template cache that remembers misses.
TemplatePtr LoadTemplateCached(std::map<std::string, TemplatePtr>& cache, const std::string& path);
