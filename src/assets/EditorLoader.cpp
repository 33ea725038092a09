/*
 * Supplies FileLoader with the authoring tree's roots and reads each image from disk. Paths built
 * by the base class reach LoadFile through LoadImage, which adds ".png". A missing or unreadable
 * file raises FileNotFoundError, which only the hair light request turns into an empty result.
 */
#include "assets/EditorLoader.h"

#include <filesystem>

#include "engine/Log.h"
#include "engine/Resources.h"

EditorLoader::EditorLoader()
    : FileLoader({kDressRoot, kRoomRoot, "Assets/Frillo/GameAssets/DynamiceUI/Static",
                  "Assets/Frillo/GameAssets/DynamiceUI/Sources/Suit/book"}) {}

SpritePtr EditorLoader::LoadFile(const std::string& relativePath) {
    const std::string full = engine::Resources::Root() + "/" + relativePath;
    std::error_code ec;
    // The error code overload makes a failed file query count as "not a file" instead of throwing
    // a filesystem error.
    if (!std::filesystem::is_regular_file(full, ec))
        throw FileNotFoundError("Could not find file \"" + full + "\"");
    auto tex = engine::Texture::Shared(full);
    if (!tex) throw FileNotFoundError("Could not read file \"" + full + "\"");
    auto sprite = engine::Sprite::Whole(std::move(tex), relativePath);
    sprite->pivot = {0, 0};
    return sprite;
}

SpritePtr EditorLoader::LoadFrameImgSprite(BigEquipType c, const std::string& name) {
    return LoadImage(DressPath(c, "img", name));
}
SpritePtr EditorLoader::LoadHairLightSprite(BigEquipType c, int id) {
    try {
        return LoadImage(DressPath(c, "img", std::to_string(id) + "light"));
    } catch (const FileNotFoundError& e) {
        // Other exception types still pass through to the caller.
        engine::Log::Warning(std::string("art: ") + e.what());
        return nullptr;
    }
}
