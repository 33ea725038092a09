#pragma once
// Loose PNG files of the authoring tree, each turned into a sprite covering the whole image with its
// pivot at the bottom-left corner.
#include <stdexcept>
#include <string>

#include "assets/FileLoader.h"

class EditorLoader : public FileLoader {
public:
    EditorLoader();

    SpritePtr LoadFrameImgSprite(BigEquipType bigEquipType, const std::string& name) override;
    SpritePtr LoadHairLightSprite(BigEquipType bigEquipType, int id) override;

    // Reads a PNG of the authoring tree (relative to the resources folder); throws a
    // file-not-found error naming it when it is missing.
    static SpritePtr LoadFile(const std::string& relativePath);

    static constexpr const char* kDressRoot = "Assets/Frillo/GameAssets/DynamiceUI/Sources/Dress";
    static constexpr const char* kRoomRoot = "Assets/Frillo/GameAssets/DynamiceUI/Sources/Background";

protected:
    SpritePtr LoadImage(const std::string& path) override { return LoadFile(path + ".png"); }
};

class FileNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
