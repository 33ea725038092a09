#include "Compose.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "assets/AtlasLoader.h"
#include "data/CommonData.h"
#include "engine/AtlasIndex.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {
engine::Color ParseColorText(const std::string& text, engine::Color fallback) {
    engine::Color c;
    return engine::TryParseHtmlColor(("#" + text).c_str(), c) ? c : fallback;
}
constexpr int kCanvasW = 720, kCanvasH = 1280;
}  // namespace

CharacterComposer::CharacterComposer(const std::string& resDir) {
    engine::Resources::SetRoot(resDir);
    try {
        CommonData::Instance().InitCommonTable();
    } catch (const std::exception& e) {
        error_ = e.what();
        return;
    }
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(kCanvasW, kCanvasH, resDir));
    ok_ = engine_->Ok();
    if (!ok_) error_ = engine_->InitError();
}

CharacterComposer::~CharacterComposer() = default;

engine::ImageRGBA CharacterComposer::Render(const std::vector<int>& ids, const std::string& hairColor, int width,
                                            int height, engine::Color background, std::vector<std::string>& problems) {
    CommonData& data = CommonData::Instance();
    // The worn pictures by layer: a later id of the same layer replaces an earlier one.
    std::map<int, const DressJsonObject*> layers;
    engine::Color body = engine::Color::White();
    for (int id : ids) {
        auto row = data.DressTableData().find(id);
        if (row == data.DressTableData().end()) {
            problems.push_back("no dress item " + std::to_string(id));
            continue;
        }
        if (row->second.BigEquipTypeID == BigEquipType::Body) {
            auto colour = data.BodyColor.find(row->second.colorId);
            if (colour != data.BodyColor.end()) body = ParseColorText(colour->second.colorLabel, body);
        }
        layers[row->second.layerIndex01] = &row->second;
    }
    const engine::Color hair = ParseColorText(hairColor, engine::Color::White());
    const int handSmall = data.GetGlobalInt("handSmall");

    engine_->ClearScene();
    engine::Node* canvas = engine_->SceneRoot().CreateChild("Compose");
    canvas->AddComponent<engine::Canvas>();
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution({kCanvasW, kCanvasH});
    if (background.a > 0) canvas->AddComponent<engine::Image>()->SetColor(background);
    AtlasLoader loader;
    auto add = [&](engine::Node* parent, const std::string& name, SpritePtr sprite, engine::Color tint) {
        engine::Node* n = parent->CreateChild(name);
        auto* img = n->AddComponent<engine::Image>();
        img->SetSprite(std::move(sprite));
        img->SetColor(tint);
        img->SetNativeSize();
        return n;
    };
    for (const auto& [layer, row] : layers) {
        const auto cat = row->BigEquipTypeID;
        SpritePtr pic = loader.LoadImgSprite(cat, row->ID);
        if (!pic) {
            problems.push_back("no picture for item " + std::to_string(row->ID));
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
    return width == kCanvasW && height == kCanvasH ? engine_->Capture() : engine_->RenderToImage(width, height, background.a > 0 ? background : engine::Color::Clear());
}

int ComposeCommand(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                   const std::string& resDir) {
    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    engine::ImageRGBA img =
        composer.Render(ids, hairColor, kCanvasW, kCanvasH, engine::Color::FromRGBA8(0xFF, 0xF4, 0xF7), problems);
    for (const auto& p : problems) std::cerr << "wardrobe-tool: " << p << "\n";
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << "\n";
    return problems.empty() ? 0 : 1;
}

int BookPicturesCommand(const std::string& resDir) {
    const fs::path res(resDir);
    const fs::path atlasBase = res / "Atlas/Sources/Suit/book";
    // Inputs: the tables the pictures come from and the dress art's index (which changes with any
    // picture).
    std::string stamp = "book pictures v1\n";
    for (const char* f : {"Table/deploy_book.json", "Table/deploy_dressup.json", "Table/total_color.json",
                          "Table/global.json", "Atlas/Sources/Dress/img/DressImg.atlas.json"}) {
        auto text = engine::Resources::ReadFile((res / f).string());
        stamp += std::to_string(std::hash<std::string>{}(text ? *text : std::string())) + "\n";
    }
    const fs::path stampFile = atlasBase.string() + ".stamp";
    if (auto old = engine::Resources::ReadFile(stampFile.string()); old && *old == stamp &&
                                                                     fs::exists(atlasBase.string() + ".atlas.json"))
        return 0;

    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    CommonData& data = CommonData::Instance();
    const int body = data.GetGlobalInt("DefaultBodyID");
    // Pictures are a third of the character canvas; a grid of them fills pages of at most 2048.
    const int w = 240, h = 427, pad = 2, columns = 2048 / (w + pad), rowsPerPage = 2048 / (h + pad);
    std::vector<std::pair<int, engine::ImageRGBA>> pictures;
    std::vector<std::string> problems;
    for (const auto& [id, row] : data.BookTable) {
        if (row.isSuit != SuitType::Suit) continue;
        std::vector<int> ids{body};
        ids.insert(ids.end(), row.group.suitId.begin(), row.group.suitId.end());
        pictures.emplace_back(id, composer.Render(ids, "9A6A4E", w, h, engine::Color::Clear(), problems));
    }
    for (const auto& p : problems) std::cerr << "wardrobe-tool: book: " << p << "\n";
    engine::AtlasIndex index;
    const int perPage = columns * rowsPerPage;
    const int pageCount = static_cast<int>((pictures.size() + perPage - 1) / perPage);
    for (int page = 0; page < pageCount; ++page) {
        const int first = page * perPage;
        const int count = std::min(perPage, static_cast<int>(pictures.size()) - first);
        const int cols = std::min(columns, count), rows = (count + columns - 1) / columns;
        engine::ImageRGBA sheet{cols * (w + pad), rows * (h + pad),
                                std::vector<uint8_t>(static_cast<size_t>(cols * (w + pad) * rows * (h + pad) * 4), 0)};
        for (int i = 0; i < count; ++i) {
            const auto& [id, img] = pictures[first + i];
            const int x0 = (i % columns) * (w + pad), y0 = (i / columns) * (h + pad);
            for (int y = 0; y < h && y < img.height; ++y)
                std::copy_n(&img.rgba[static_cast<size_t>(y) * img.width * 4], static_cast<size_t>(w) * 4,
                            &sheet.rgba[(static_cast<size_t>(y0 + y) * sheet.width + x0) * 4]);
            engine::AtlasSpriteInfo info;
            info.name = std::to_string(id);
            info.page = page;
            info.x = x0;
            info.y = y0;
            info.w = info.ow = w;
            info.h = info.oh = h;
            index.sprites[info.name] = info;
        }
        const std::string pageName = "book_" + std::to_string(page) + ".png";
        index.pages.push_back(pageName);
        fs::create_directories(atlasBase.parent_path());
        if (!sheet.SavePng((atlasBase.parent_path() / pageName).string())) return 1;
    }
    std::ofstream(atlasBase.string() + ".atlas.json") << index.ToJson();
    std::ofstream(stampFile) << stamp;
    std::cout << "book pictures: " << pictures.size() << " on " << pageCount << " page(s)\n";
    return problems.empty() ? 0 : 1;
}
