// wardrobe-tool: developer commands that use the game's own code.
//
//   wardrobe-tool sheet ATLAS OUT.png [--res DIR]   contact sheet of every sprite of an atlas
//   wardrobe-tool trees [--res DIR]                 per-sprite image trees for the other loaders
//   wardrobe-tool compose IDS OUT.png [--hair RRGGBB] [--res DIR]
//                                                   a character from comma-separated dress item ids
//   wardrobe-tool outfit CLICKS [--png OUT.png] [--res DIR]
//                                                   cell clicks on a new character: what it wears
//                                                   and which take-off cells are lit, as JSON
//   wardrobe-tool lineup OUT.png LIST... [--res DIR] a sheet of characters (id lists, "book",
//                                                   "bodies:IDS", "type:N@IDS")
//   wardrobe-tool contact OUT.png COLUMNS WIDTH FILE[=LABEL]...
//                                                   screenshots side by side, each scaled to WIDTH
//                                                   and labelled (review sheets)
//   wardrobe-tool book [--res DIR]                  the suit book's pictures, composed from the table
//   wardrobe-tool tables check [DIR]                every rule the game relies on in a built
//                                                   resources folder (default: the game's)
//   wardrobe-tool save dump FILE                    a save file as JSON
//   wardrobe-tool save write FILE                   that JSON from standard input back to a file
//   wardrobe-tool prefs dump DATA_DIR               the preference store as JSON, read-only
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Compose.h"
#include "SaveCommands.h"
#include "TablesCheck.h"
#include "Trees.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"
#include "engine/Text.h"
#include "engine/Texture.h"

namespace {

int Usage() {
    std::cerr << "usage: wardrobe-tool sheet ATLAS OUT.png [--res DIR]\n"
                 "       wardrobe-tool trees [--res DIR]\n"
                 "       wardrobe-tool compose IDS OUT.png [--hair RRGGBB] [--res DIR]\n"
                 "       wardrobe-tool outfit CLICKS [--png OUT.png] [--res DIR]\n"
                 "       wardrobe-tool lineup OUT.png LIST... [--res DIR]\n"
                 "       wardrobe-tool contact OUT.png COLUMNS WIDTH FILE[=LABEL]...\n"
                 "       wardrobe-tool book [--res DIR]\n"
                 "       wardrobe-tool tables check [DIR]\n"
                 "       wardrobe-tool save dump FILE | save write FILE < JSON\n"
                 "       wardrobe-tool prefs dump DATA_DIR\n"
                 "  ATLAS is an atlas resource path, e.g. Atlas/Static/dresscommon\n";
    return 2;
}

// Draws every sprite of the atlas in a grid of equal cells, each fitted into its cell with its name
// underneath, on a checkerboard so transparent edges show.
int Sheet(const std::string& atlasPath, const std::string& out, const std::string& res) {
    engine::Resources::SetRoot(res);
    auto atlas = engine::SpriteAtlas::Load(atlasPath);
    if (!atlas) {
        std::cerr << "wardrobe-tool: no atlas " << atlasPath << " under " << res << "\n";
        return 1;
    }
    const auto names = atlas->SpriteNames();
    const int cell = 240, label = 40, columns = std::max(1, std::min<int>(6, static_cast<int>(names.size())));
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    const int width = columns * cell, height = std::max(1, rows) * (cell + label);

    engine::Engine eng(engine::EngineConfig::Headless(width, height, res));
    if (!eng.Ok()) {
        std::cerr << "wardrobe-tool: " << eng.InitError() << "\n";
        return 1;
    }
    engine::Node* canvas = eng.SceneRoot().CreateChild("Sheet");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::Image>()->SetColor(engine::Color::FromRGBA8(0xFF, 0xF6, 0xEC));
    for (size_t i = 0; i < names.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const float x = static_cast<float>(col * cell), yTop = static_cast<float>(row * (cell + label));
        auto place = [&](engine::Node* n, float px, float py, float w, float h) {
            n->SetAnchors({0, 1}, {0, 1});
            n->SetPivot({0, 1});
            n->SetSizeDelta({w, h});
            n->SetAnchoredPosition({px, -py});
        };
        engine::Node* back = canvas->CreateChild("cell" + names[i]);
        place(back, x + 6, yTop + 6, cell - 12.f, cell - 12.f);
        back->AddComponent<engine::Image>()->SetColor(((col + row) % 2)
                                                          ? engine::Color::FromRGBA8(0xEE, 0xE4, 0xF2)
                                                          : engine::Color::FromRGBA8(0xE4, 0xEE, 0xF2));
        engine::Node* pic = canvas->CreateChild(names[i]);
        place(pic, x + 16, yTop + 16, cell - 32.f, cell - 32.f);
        auto* img = pic->AddComponent<engine::Image>();
        img->SetSprite(atlas->GetSprite(names[i]));
        img->SetPreserveAspect(true);
        engine::Node* caption = canvas->CreateChild("name" + names[i]);
        place(caption, x, yTop + cell, static_cast<float>(cell), static_cast<float>(label));
        auto* text = caption->AddComponent<engine::Text>();
        const auto s = atlas->GetSprite(names[i]);
        text->SetText(names[i] + "  " + std::to_string(static_cast<int>(s->originalSize.x)) + "×" +
                      std::to_string(static_cast<int>(s->originalSize.y)));
        text->SetFontSize(20);
        text->SetColor(engine::Color::FromRGBA8(0x5A, 0x38, 0x48));
    }
    engine::ImageRGBA img = eng.Capture();
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << names.size() << " sprites on " << atlas->PageCount() << " page(s)\n";
    return 0;
}

// Screenshots in a grid, each scaled to one width (heights follow, rows as tall as their tallest),
// with its label underneath: one sheet shows a screen at every size or in every language.
int Contact(const std::string& out, int columns, int width, const std::vector<std::string>& items,
            const std::string& res) {
    struct Shot {
        std::string label;
        engine::ImageRGBA image;
        int height = 0;
    };
    std::vector<Shot> shots;
    for (const std::string& item : items) {
        const auto eq = item.find('=');
        const std::string file = item.substr(0, eq);
        Shot s{eq == std::string::npos ? file.substr(file.find_last_of('/') + 1) : item.substr(eq + 1),
               engine::ImageRGBA::LoadPng(file)};
        if (s.image.Empty()) {
            std::cerr << "wardrobe-tool: cannot read picture " << file << "\n";
            return 1;
        }
        s.height = static_cast<int>(std::lround(static_cast<double>(s.image.height) * width / s.image.width));
        shots.push_back(std::move(s));
    }
    const int label = 48, gap = 16;
    columns = std::max(1, std::min<int>(columns, static_cast<int>(shots.size())));
    std::vector<int> rowTop{gap};
    for (size_t i = 0; i < shots.size(); i += static_cast<size_t>(columns)) {
        int tallest = 0;
        for (size_t j = i; j < std::min(shots.size(), i + static_cast<size_t>(columns)); ++j)
            tallest = std::max(tallest, shots[j].height);
        rowTop.push_back(rowTop.back() + tallest + label + gap);
    }
    const int sheetW = columns * (width + gap) + gap, sheetH = rowTop.back();
    engine::Engine eng(engine::EngineConfig::Headless(sheetW, sheetH, res));
    if (!eng.Ok()) {
        std::cerr << "wardrobe-tool: " << eng.InitError() << "\n";
        return 1;
    }
    engine::Node* sheet = eng.SceneRoot().CreateChild("Contact");
    sheet->AddComponent<engine::Canvas>();
    sheet->AddComponent<engine::Image>()->SetColor(engine::Color::FromRGBA8(0x4A, 0x3A, 0x44));
    for (size_t i = 0; i < shots.size(); ++i) {
        const float x = static_cast<float>(gap + static_cast<int>(i) % columns * (width + gap));
        const float y = static_cast<float>(rowTop[i / static_cast<size_t>(columns)]);
        auto place = [&](engine::Node* n, float py, float ph) {
            n->SetAnchors({0, 1}, {0, 1});
            n->SetPivot({0, 1});
            n->SetSizeDelta({static_cast<float>(width), ph});
            n->SetAnchoredPosition({x, -py});
        };
        engine::Node* pic = sheet->CreateChild("shot" + std::to_string(i));
        place(pic, y, static_cast<float>(shots[i].height));
        pic->AddComponent<engine::Image>()->SetSprite(
            engine::Sprite::Whole(engine::Texture::FromImage(shots[i].image)));
        engine::Node* caption = sheet->CreateChild("label" + std::to_string(i));
        place(caption, y + static_cast<float>(shots[i].height), static_cast<float>(label));
        auto* text = caption->AddComponent<engine::Text>();
        text->SetText(shots[i].label);
        text->SetFontSize(26);
        text->SetColor(engine::Color::FromRGBA8(0xFF, 0xF6, 0xEC));
    }
    engine::ImageRGBA img = eng.Capture();
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << shots.size() << " pictures\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string res = WARDROBE_DEFAULT_RES;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--res") {
            res = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    if (args.empty()) return Usage();
    if (args.size() == 3 && args[0] == "sheet") return Sheet(args[1], args[2], res);
    if (args.size() == 1 && args[0] == "trees") return BuildLoaderTrees(res);
    if (args.size() == 1 && args[0] == "book") return BookPicturesCommand(res);
    if (args[0] == "contact" && args.size() >= 5) {
        int columns = 0, width = 0;
        try {
            columns = std::stoi(args[2]);
            width = std::stoi(args[3]);
        } catch (const std::exception&) {
            return Usage();
        }
        if (columns < 1 || width < 16 || width > 4096) return Usage();
        return Contact(args[1], columns, width, std::vector<std::string>(args.begin() + 4, args.end()), res);
    }
    if (args[0] == "tables" && args.size() >= 2 && args[1] == "check" && args.size() <= 3)
        return TablesCheckCommand(args.size() == 3 ? args[2] : res);
    if (args[0] == "outfit") {
        std::string png;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--png") {
                png = args[i + 1];
                args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
                break;
            }
        if (args.size() != 2) return Usage();
        return OutfitCommand(args[1], png, res);
    }
    if (args[0] == "lineup" && args.size() >= 3)
        return LineupCommand(std::vector<std::string>(args.begin() + 2, args.end()), args[1], res);
    if (args.size() == 3 && args[0] == "save" && args[1] == "dump") return SaveDumpCommand(args[2]);
    if (args.size() == 3 && args[0] == "save" && args[1] == "write") return SaveWriteCommand(args[2]);
    if (args.size() == 3 && args[0] == "prefs" && args[1] == "dump") return PrefsDumpCommand(args[2]);
    if (args[0] == "compose") {
        std::string hair = "9A6A4E";
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--hair") {
                hair = args[i + 1];
                args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
                break;
            }
        if (args.size() != 3) return Usage();
        std::vector<int> ids;
        std::stringstream list(args[1]);
        for (std::string item; std::getline(list, item, ',');) {
            try {
                ids.push_back(std::stoi(item));
            } catch (const std::exception&) {
                std::cerr << "wardrobe-tool: not an item id: \"" << item << "\"\n";
                return 2;
            }
        }
        return ComposeCommand(ids, hair, args[2], res);
    }
    return Usage();
}
