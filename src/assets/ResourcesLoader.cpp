/*
 * Reads images through the engine's resource lookup, using paths built by FileLoader. A missing
 * hair light gives an empty sprite here, with no exception.
 */
#include "assets/ResourcesLoader.h"

#include "engine/Resources.h"

ResourcesLoader::ResourcesLoader()
    : FileLoader({"UI/Sources/Dress", "UI/Sources/Background", "UI/Static", "UI/Sources/Suit/book"}) {}

SpritePtr ResourcesLoader::LoadSpriteResource(const std::string& path) {
    auto file = engine::Resources::Find(path + ".png");
    if (!file) return nullptr;
    auto tex = engine::Texture::Shared(*file);
    // Empty both when the resource is not found and when its texture cannot be had.
    return tex ? engine::Sprite::Whole(std::move(tex), path) : nullptr;
}

SpritePtr ResourcesLoader::LoadFrameImgSprite(BigEquipType, const std::string&) {
    throw NotImplementedError();
}
SpritePtr ResourcesLoader::LoadHairLightSprite(BigEquipType c, int id) {
    return LoadImage(DressPath(c, "img", std::to_string(id) + "light"));
}
