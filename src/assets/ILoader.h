#pragma once
// Every sprite and template the game shows is fetched through one loader. Callers name images by
// catalogue category and id, or by a fixed name, never by file. A sprite operation returns nothing
// when the store has no such sprite.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/GameEnums.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/Template.h"
#include "engine/Texture.h"

using SpritePtr = std::shared_ptr<engine::Sprite>;
using TemplatePtr = std::shared_ptr<const engine::Template>;

class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

class ILoader {
public:
    virtual ~ILoader() = default;

    // Runs once when the loader is installed.
    virtual engine::Routine Init() = 0;
    virtual TemplatePtr LoadTemplate(const std::string& path) = 0;
    virtual SpritePtr LoadDressThumbSprite(BigEquipType bigEquipType, int id) = 0;
    virtual SpritePtr LoadImgSprite(BigEquipType bigEquipType, int id) = 0;
    virtual SpritePtr LoadFrameImgSprite(BigEquipType bigEquipType, const std::string& name) = 0;
    virtual SpritePtr LoadhandImgSprite(BigEquipType bigEquipType, int id) = 0;
    virtual SpritePtr LoadHairLightSprite(BigEquipType bigEquipType, int id) = 0;
    // The two pictures of a recolourable item (suffix "tint": its main fill in white and greys, to
    // be tinted; "over": the rest, drawn untinted over it), worn and as a thumbnail. Nothing from
    // a store without them: the item then keeps its own colours.
    virtual SpritePtr LoadImgLayerSprite(BigEquipType /*bigEquipType*/, int /*id*/, const char* /*suffix*/) {
        return nullptr;
    }
    virtual SpritePtr LoadDressThumbLayerSprite(BigEquipType /*bigEquipType*/, int /*id*/,
                                                const char* /*suffix*/) {
        return nullptr;
    }
    // A recolourable item and the colour it will show in.
    struct TintedItem {
        int id = 0;
        engine::Color tint;
    };
    // As PrefetchImgSprites for `ids`, and for `coloured` the items that will show in a colour
    // (instead of their own) as LoadImgTintedSprite gives them, all in one go.
    virtual void PrefetchWornSprites(const std::vector<int>& ids,
                                     const std::vector<TintedItem>& /*coloured*/) {
        PrefetchImgSprites(ids);
    }
    // Recolourable item `id` in colour `tint` as one picture (its tint picture in that colour under
    // its overlay), when it was prefetched in that colour or is still shown in it; nothing
    // otherwise, and the item shows as its two pictures.
    virtual SpritePtr LoadImgTintedSprite(BigEquipType /*bigEquipType*/, int /*id*/, engine::Color /*tint*/) {
        return nullptr;
    }
    // Starts getting the pictures of these dress items (with their hand lines and hair lights)
    // ready in the background, ahead of the Load calls that will ask for them. Nothing by default.
    virtual void PrefetchImgSprites(const std::vector<int>& /*ids*/) {}
    virtual SpritePtr LoadDressCommonSprite(const std::string& name) = 0;
    virtual SpritePtr LoadRoomCommonSprite(const std::string& name) = 0;
    virtual SpritePtr LoadRoomThumbSprite(RoomMoveType bigEquipType, int id) = 0;
    virtual SpritePtr LoadRoomImgSprite(RoomMoveType bigEquipType, int id) = 0;
    virtual SpritePtr LoadBookSprite(int id) = 0;
    virtual void UnloadUnUsedAtlas() = 0;
    // Whether UnloadUnUsedAtlas is supported (the per-image loaders raise an error for it).
    virtual bool CanUnload() const { return true; }
    // Art remembered as missing may have arrived since (in a browser, a package the page fetched
    // after the game started): forgets the misses, so the next request reads again.
    virtual void ForgetMisses() {}
};

// The folder names of the catalogue categories, from the path tables.
std::string DressFolder(BigEquipType category);
std::string RoomFolder(RoomMoveType category);
