/*
 * Builds an image path from a root, the category folder and the id, then leaves the reading to the
 * derived class's LoadImage. What a missing image does, an exception or an empty result, is
 * therefore decided there. Templates go through the cache shared with AtlasLoader.
 */
#include "assets/FileLoader.h"

#include "assets/AtlasLoader.h"
#include "engine/Format.h"

using engine::FormatPattern;

engine::Routine FileLoader::Init() {
    co_await engine::NextFrame();
}
TemplatePtr FileLoader::LoadTemplate(const std::string& path) {
    return LoadTemplateCached(ResTemplateDict, path);
}

std::string FileLoader::DressPath(BigEquipType c, const char* kind, const std::string& file) const {
    // Dress item 12 with kind "img" gives "<dress root>/<category>/img/12". The extension is left
    // off because LoadImage adds it. Roots holds plain pointers, so the root strings must outlive
    // the loader.
    return FormatPattern("{0}/{1}/{2}/{3}", roots_.dress, DressFolder(c), kind, file);
}

SpritePtr FileLoader::LoadDressThumbSprite(BigEquipType c, int id) {
    return LoadImage(DressPath(c, "thumb", std::to_string(id)));
}
SpritePtr FileLoader::LoadImgSprite(BigEquipType c, int id) {
    return LoadImage(DressPath(c, "img", std::to_string(id)));
}
SpritePtr FileLoader::LoadhandImgSprite(BigEquipType c, int id) {
    return LoadImage(DressPath(c, "img", std::to_string(id) + "line"));
}
SpritePtr FileLoader::LoadDressCommonSprite(const std::string& name) {
    return LoadImage(FormatPattern("{0}/dresscommon/{1}", roots_.shared, name));
}
SpritePtr FileLoader::LoadRoomCommonSprite(const std::string& name) {
    return LoadImage(FormatPattern("{0}/roomcommon/{1}", roots_.shared, name));
}
SpritePtr FileLoader::LoadRoomThumbSprite(RoomMoveType c, int id) {
    return LoadImage(FormatPattern("{0}/{1}/thumb/{2}", roots_.room, RoomFolder(c), id));
}
SpritePtr FileLoader::LoadRoomImgSprite(RoomMoveType c, int id) {
    return LoadImage(FormatPattern("{0}/{1}/img/{2}", roots_.room, RoomFolder(c), id));
}
SpritePtr FileLoader::LoadBookSprite(int id) {
    return LoadImage(FormatPattern("{0}/{1}", roots_.book, id));
}
void FileLoader::UnloadUnUsedAtlas() {
    // Callers must test CanUnload first, which returns false for these loaders.
    throw NotImplementedError();
}
