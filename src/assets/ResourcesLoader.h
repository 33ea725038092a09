/*
 * Declares the loader that fetches every sprite as a separate image and keeps no sprite cache
 * itself; templates are the one thing it caches. The category and id methods all funnel into the
 * static LoadSpriteResource.
 */
#pragma once
// One image resource per sprite, addressed by category folder and id.
#include <map>
#include <string>

#include "assets/ILoader.h"

class ResourcesLoader : public ILoader {
public:
    // Keyed by template path; a null entry marks a path that failed to load.
    std::map<std::string, TemplatePtr> ResTemplateDict;

    engine::Routine Init() override;
    TemplatePtr LoadTemplate(const std::string& path) override;
    SpritePtr LoadDressThumbSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadFrameImgSprite(BigEquipType bigEquipType, const std::string& name) override;
    SpritePtr LoadhandImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadHairLightSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadDressCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomThumbSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadRoomImgSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadBookSprite(int id) override;
    void UnloadUnUsedAtlas() override;
    // Must stay false while UnloadUnUsedAtlas throws, since callers use this answer to decide
    // whether to call it.
    bool CanUnload() const override { return false; }

    // The image resource at `path` as a sprite, or nothing.
    static SpritePtr LoadSpriteResource(const std::string& path);
};
