#include "Compose.h"

#include <iostream>
#include <map>

#include "assets/AtlasLoader.h"
#include "data/CommonData.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace {
engine::Color ParseColorText(const std::string& text, engine::Color fallback) {
    engine::Color c;
    return engine::TryParseHtmlColor(("#" + text).c_str(), c) ? c : fallback;
}
}  // namespace

int ComposeCharacter(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                     const std::string& resDir) {
    engine::Resources::SetRoot(resDir);
    CommonData& data = CommonData::Instance();
    try {
        data.InitCommonTable();
    } catch (const std::exception& e) {
        std::cerr << "wardrobe-tool: " << e.what() << "\n";
        return 1;
    }
    // The worn pictures by layer: a later id of the same layer replaces an earlier one.
    std::map<int, const DressJsonObject*> layers;
    engine::Color body = engine::Color::White();
    for (int id : ids) {
        auto row = data.DressTableData().find(id);
        if (row == data.DressTableData().end()) {
            std::cerr << "wardrobe-tool: no dress item " << id << "\n";
            return 1;
        }
        if (row->second.BigEquipTypeID == BigEquipType::Body) {
            auto colour = data.BodyColor.find(row->second.colorId);
            if (colour != data.BodyColor.end()) body = ParseColorText(colour->second.colorLabel, body);
        }
        layers[row->second.layerIndex01] = &row->second;
    }
    const engine::Color hair = ParseColorText(hairColor, engine::Color::White());
    const int handSmall = data.GetGlobalInt("handSmall");

    engine::EngineConfig cfg;
    cfg.headless = true;
    cfg.width = 720;
    cfg.height = 1280;
    cfg.audio = false;
    cfg.resourceRoot = resDir;
    engine::Engine eng(cfg);
    if (!eng.Ok()) {
        std::cerr << "wardrobe-tool: " << eng.InitError() << "\n";
        return 1;
    }
    engine::Node* canvas = eng.SceneRoot().CreateChild("Compose");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::Image>()->SetColor(engine::Color::FromRGBA8(0xFF, 0xF4, 0xF7));
    AtlasLoader loader;
    auto add = [&](engine::Node* parent, const std::string& name, SpritePtr sprite, engine::Color tint) {
        engine::Node* n = parent->CreateChild(name);
        auto* img = n->AddComponent<engine::Image>();
        img->SetSprite(std::move(sprite));
        img->SetColor(tint);
        img->SetNativeSize();
        return n;
    };
    int missing = 0;
    for (const auto& [layer, row] : layers) {
        const auto cat = row->BigEquipTypeID;
        SpritePtr pic = loader.LoadImgSprite(cat, row->ID);
        if (!pic) {
            std::cerr << "wardrobe-tool: no picture for item " << row->ID << "\n";
            ++missing;
            continue;
        }
        const bool isHair = cat == BigEquipType::FrontHair || cat == BigEquipType::BackHair;
        engine::Node* holder = canvas->CreateChild(std::to_string(layer));
        engine::Node* item = add(holder, std::to_string(row->ID), pic, isHair ? hair : engine::Color::White());
        if (isHair) {
            if (SpritePtr light = loader.LoadHairLightSprite(cat, row->ID)) add(item, "light", light, engine::Color::White());
        } else if (row->SmallEquipType == handSmall) {
            if (SpritePtr line = loader.LoadhandImgSprite(cat, row->ID)) add(item, "hand", line, body);
        }
    }
    engine::ImageRGBA img = eng.Capture();
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << layers.size() - static_cast<size_t>(missing) << " layers\n";
    return missing == 0 ? 0 : 1;
}
