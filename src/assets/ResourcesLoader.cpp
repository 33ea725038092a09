/*
 * Loads each sprite from an image resource of its own. The Load methods build a path without
 * extension from category folder and id, and LoadSpriteResource adds ".png", finds the file and
 * wraps its texture in a sprite. A missing image gives null rather than an exception, so callers
 * must check the result. Two operations, frame images by name and atlas unloading, are not
 * supported and throw.
 */
#include "assets/ResourcesLoader.h"

#include "assets/AtlasLoader.h"
#include "engine/Format.h"
#include "engine/Resources.h"

using engine::FormatPattern;

namespace {
constexpr const char* kDress = "UI/Sources/Dress";
constexpr const char* kRoom = "UI/Sources/Background";
}  // namespace

// Pass the path without its extension: "UI/Static/roomcommon/door" is looked up as
// "UI/Static/roomcommon/door.png". Null means either that no such resource was found or that its
// texture could not be had.
SpritePtr ResourcesLoader::LoadSpriteResource(const std::string& path) {
    auto file = engine::Resources::Find(path + ".png");
    if (!file) return nullptr;
    auto tex = engine::Texture::Shared(*file);
    return tex ? engine::Sprite::Whole(std::move(tex), path) : nullptr;
}

engine::Routine ResourcesLoader::Init() { co_await engine::NextFrame(); }
// The shared helper also remembers a failed path as null, and nothing in this class empties the
// cache.
TemplatePtr ResourcesLoader::LoadTemplate(const std::string& path) { return LoadTemplateCached(ResTemplateDict, path); }

SpritePtr ResourcesLoader::LoadDressThumbSprite(BigEquipType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}", kDress, DressFolder(c), "thumb", id));
}
SpritePtr ResourcesLoader::LoadImgSprite(BigEquipType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}", kDress, DressFolder(c), "img", id));
}
// Unlike the other lookups this one throws whatever the arguments are, so a null check does not
// cover it.
SpritePtr ResourcesLoader::LoadFrameImgSprite(BigEquipType, const std::string&) { throw NotImplementedError(); }
SpritePtr ResourcesLoader::LoadhandImgSprite(BigEquipType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}{4}", kDress, DressFolder(c), "img", id, "line"));
}
// An item without a light picture simply gives null, with no warning logged.
SpritePtr ResourcesLoader::LoadHairLightSprite(BigEquipType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}{4}", kDress, DressFolder(c), "img", id, "light"));
}
SpritePtr ResourcesLoader::LoadDressCommonSprite(const std::string& name) {
    return LoadSpriteResource(FormatPattern("{0}/{1}", "UI/Static/dresscommon", name));
}
SpritePtr ResourcesLoader::LoadRoomCommonSprite(const std::string& name) {
    return LoadSpriteResource(FormatPattern("{0}/{1}", "UI/Static/roomcommon", name));
}
SpritePtr ResourcesLoader::LoadRoomThumbSprite(RoomMoveType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}", kRoom, RoomFolder(c), "thumb", id));
}
SpritePtr ResourcesLoader::LoadRoomImgSprite(RoomMoveType c, int id) {
    return LoadSpriteResource(FormatPattern("{0}/{1}/{2}/{3}", kRoom, RoomFolder(c), "img", id));
}
SpritePtr ResourcesLoader::LoadBookSprite(int id) { return LoadSpriteResource("UI/Sources/Suit/book/" + std::to_string(id)); }
void ResourcesLoader::UnloadUnUsedAtlas() { throw NotImplementedError(); }
