#pragma once
// One image resource per sprite, addressed by category folder and id.
#include <string>

#include "assets/FileLoader.h"

class ResourcesLoader : public FileLoader {
public:
    ResourcesLoader();

    SpritePtr LoadFrameImgSprite(BigEquipType bigEquipType, const std::string& name) override;
    SpritePtr LoadHairLightSprite(BigEquipType bigEquipType, int id) override;

    // The image resource at `path` as a sprite, or nothing.
    static SpritePtr LoadSpriteResource(const std::string& path);

protected:
    SpritePtr LoadImage(const std::string& path) override { return LoadSpriteResource(path); }
};
