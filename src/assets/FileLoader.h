#pragma once
// What the two loaders that read one image file per sprite share (EditorLoader: the authoring
// tree's loose PNGs; ResourcesLoader: the image resources): the template cache, the catalogue's
// file layout (root, category folder, "thumb" or "img", id), and no atlas to unload. Each says
// where its roots are and how one image is read.
#include <map>
#include <string>

#include "assets/ILoader.h"

class FileLoader : public ILoader {
public:
    std::map<std::string, TemplatePtr> ResTemplateDict;

    engine::Routine Init() override;
    TemplatePtr LoadTemplate(const std::string& path) override;
    SpritePtr LoadDressThumbSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadhandImgSprite(BigEquipType bigEquipType, int id) override;
    SpritePtr LoadDressCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomCommonSprite(const std::string& name) override;
    SpritePtr LoadRoomThumbSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadRoomImgSprite(RoomMoveType bigEquipType, int id) override;
    SpritePtr LoadBookSprite(int id) override;
    void UnloadUnUsedAtlas() override;
    bool CanUnload() const override { return false; }

protected:
    struct Roots {
        const char* dress;   // category folders of the dress items
        const char* room;    // category folders of the room objects
        const char* shared;  // holds dresscommon and roomcommon
        const char* book;    // the suit book's pictures
    };
    explicit FileLoader(Roots roots) : roots_(roots) {}

    // The image at `path` (a root, folders and a file name without ".png").
    virtual SpritePtr LoadImage(const std::string& path) = 0;
    // `file` in the "img" or "thumb" folder of a dress category.
    std::string DressPath(BigEquipType category, const char* kind, const std::string& file) const;

private:
    Roots roots_;
};
