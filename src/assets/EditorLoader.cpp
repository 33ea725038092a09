/*
 * Reads each sprite from its own PNG file in the authoring tree. The Load methods only build a
 * relative path from category folder and id, then hand it to LoadFile, which checks the file, gets
 * its texture and wraps it in a sprite. A missing file raises FileNotFoundError, except for hair
 * lights, where it becomes a warning and a null sprite.
 */
#include "assets/EditorLoader.h"

#include <filesystem>

#include "assets/AtlasLoader.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Resources.h"

using engine::FormatPattern;

SpritePtr EditorLoader::LoadFile(const std::string& relativePath) {
    const std::string full = engine::Resources::Root() + "/" + relativePath;
    std::error_code ec;
    // The error_code overload reports a file system failure as false instead of throwing its own
    // exception type, so callers have just FileNotFoundError to handle.
    if (!std::filesystem::is_regular_file(full, ec)) throw FileNotFoundError("Could not find file \"" + full + "\"");
    auto tex = engine::Texture::Shared(full);
    // The file exists but gave no texture; it raises the same type as a missing file, with a
    // different message.
    if (!tex) throw FileNotFoundError("Could not read file \"" + full + "\"");
    auto sprite = engine::Sprite::Whole(std::move(tex), relativePath);
    // Puts the origin at the bottom-left corner, so code that places these sprites must not assume
    // a centred pivot.
    sprite->pivot = {0, 0};
    return sprite;
}

engine::Routine EditorLoader::Init() { co_await engine::NextFrame(); }
TemplatePtr EditorLoader::LoadTemplate(const std::string& path) { return LoadTemplateCached(ResTemplateDict, path); }

SpritePtr EditorLoader::LoadDressThumbSprite(BigEquipType c, int id) {
    return LoadFile(FormatPattern("{0}/{1}/thumb/{2}.png", kDressRoot, DressFolder(c), id));
}
SpritePtr EditorLoader::LoadImgSprite(BigEquipType c, int id) {
    return LoadFile(FormatPattern("{0}/{1}/img/{2}.png", kDressRoot, DressFolder(c), id));
}
SpritePtr EditorLoader::LoadFrameImgSprite(BigEquipType c, const std::string& name) {
    return LoadFile(FormatPattern("{0}/{1}/img/{2}.png", kDressRoot, DressFolder(c), name));
}
// The hand line lies beside the main picture: id 12 is read from "12line.png" in the same img
// folder.
SpritePtr EditorLoader::LoadhandImgSprite(BigEquipType c, int id) {
    return LoadFile(FormatPattern("{0}/{1}/img/{2}line.png", kDressRoot, DressFolder(c), id));
}
// A missing light is tolerated, so callers must accept null here. Other exceptions still pass
// through, such as the out-of-range error DressFolder raises for a category without a path entry.
SpritePtr EditorLoader::LoadHairLightSprite(BigEquipType c, int id) {
    try {
        return LoadFile(FormatPattern("{0}/{1}/img/{2}light.png", kDressRoot, DressFolder(c), id));
    } catch (const FileNotFoundError& e) {
        engine::Log::Warning(e.what());
        return nullptr;
    }
}
SpritePtr EditorLoader::LoadDressCommonSprite(const std::string& name) {
    return LoadFile(FormatPattern("{0}/{1}.png", "Assets/Frillo/GameAssets/DynamiceUI/Static/dresscommon", name));
}
SpritePtr EditorLoader::LoadRoomCommonSprite(const std::string& name) {
    return LoadFile(FormatPattern("{0}/{1}.png", "Assets/Frillo/GameAssets/DynamiceUI/Static/roomcommon", name));
}
SpritePtr EditorLoader::LoadRoomThumbSprite(RoomMoveType c, int id) {
    return LoadFile(FormatPattern("{0}/{1}/thumb/{2}.png", kRoomRoot, RoomFolder(c), id));
}
SpritePtr EditorLoader::LoadRoomImgSprite(RoomMoveType c, int id) {
    return LoadFile(FormatPattern("{0}/{1}/img/{2}.png", kRoomRoot, RoomFolder(c), id));
}
SpritePtr EditorLoader::LoadBookSprite(int id) {
    return LoadFile(FormatPattern("{0}/{1}.png", "Assets/Frillo/GameAssets/DynamiceUI/Sources/Suit/book", id));
}
// CanUnload returns false for this loader, so ask it before calling this.
void EditorLoader::UnloadUnUsedAtlas() { throw NotImplementedError(); }
