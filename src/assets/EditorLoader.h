#pragma once
// Loose PNG files of the authoring tree, each turned into a sprite covering the whole image with its
// pivot at the bottom-left corner.
#include <map>
#include <string>

#include "assets/ILoader.h"

class EditorLoader : public ILoader {
public:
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
    bool CanUnload() const override { return false; }

    // Reads a PNG of the authoring tree (relative to the resources folder); throws a
    // file-not-found error naming it when it is missing.
    static SpritePtr LoadFile(const std::string& relativePath);

    static constexpr const char* kDressRoot = "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress";
    static constexpr const char* kRoomRoot = "Assets/Frillo/GameAssets/DynamiceUI/Sources/Background";
};

class FileNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
