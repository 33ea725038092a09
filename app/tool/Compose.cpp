/*
 * Draws dressed characters in a headless engine and turns them into PNG files, a contact sheet, an
 * atlas or a line of JSON. CharacterComposer owns the engine and holds one character at a time;
 * the commands create a composer, drive it and translate failures into exit codes. Item changes
 * are queued on ToolHost and take effect while Frames runs, so a picture is taken after the frames
 * that a change needs. The dress registry, the selection manager and the loader are process-wide
 * singletons, which is why the composer resets them when it goes away.
 */
#include "Compose.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/DressRole.h"
#include "engine/AtlasIndex.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/Text.h"

namespace fs = std::filesystem;

// Stands in for the launch component: hosts the deferred steps of clicks and performs the clicks
// queued for the next frame during its Update, where a pointer click arrives in the game.
class ToolHost : public engine::Behaviour {
public:
    // Steps waiting for the next Update. They run in the order they were pushed.
    std::vector<std::function<void()>> queued;
    void Update() override {
        // The list is moved out before it is walked, so a step that queues another neither
        // disturbs the loop nor runs in the same frame. The clear puts the moved-from vector into
        // a known empty state.
        auto now = std::move(queued);
        queued.clear();
        for (auto& step : now) step();
    }
};

namespace {
constexpr int kCanvasW = 720, kCanvasH = 1280;
}  // namespace

// Failure leaves ok_ false and a text in error_ instead of throwing: when the tables do not load,
// engine_ stays null, so callers must check Ok() before anything else. The tables come before the
// engine, and the loader and the routine host are in place before NewCharacter can instantiate a
// role.
CharacterComposer::CharacterComposer(const std::string& resDir) {
    engine::Resources::SetRoot(resDir);
    try {
        CommonData::Instance().InitCommonTable();
    } catch (const std::exception& e) {
        error_ = e.what();
        return;
    }
    RegisterDressComponents();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(kCanvasW, kCanvasH, resDir));
    ok_ = engine_->Ok();
    if (!ok_) {
        error_ = engine_->InitError();
        return;
    }
    LoaderManager::Instance().loader = std::make_unique<AtlasLoader>();
    // The scene owns the host; host_ and RoutineHost hold plain pointers to it, valid while
    // engine_ lives.
    host_ = engine_->SceneRoot().CreateChild("Launch")->AddComponent<ToolHost>();
    RoutineHost::Set(host_);
    canvas_ = engine_->SceneRoot().CreateChild("Compose");
    canvas_->AddComponent<engine::Canvas>();
    canvas_->AddComponent<engine::CanvasScaler>()->SetReferenceResolution({kCanvasW, kCanvasH});
    // The backdrop is created once and outlives the characters, which come and go beside it under
    // the same canvas. It stays disabled until Capture is asked for a visible background.
    engine::Node* backdrop = canvas_->CreateChild("Backdrop");
    backdrop->SetStretch();
    backdrop->AddComponent<engine::Image>()->SetEnabled(false);
}

CharacterComposer::~CharacterComposer() {
    // The engine goes first, so the scene is torn down while the singletons its components may use
    // still exist. The host died with the scene, so RoutineHost is cleared next, and the shared
    // data is reset last so that another composer starts afresh.
    engine_.reset();
    RoutineHost::Set(nullptr);
    DressData::ResetInstance();
    DressItemMgr::ResetInstance();
    LoaderManager::ResetInstance();
}

void CharacterComposer::NewCharacter() {
    // The old role is destroyed and a frame is run while the old registry is still in place; only
    // then are the cells replaced. Clearing role_ at once makes Role() throw, rather than return a
    // dead object, if the template below fails to load.
    if (role_) {
        engine::Node::Destroy(role_);
        role_ = nullptr;
        Frames(1);
    }
    DressData::ResetInstance();
    auto& cells = DressData::Instance().DressAllGridItem();
    // One cell per table row, keyed by item id. PutOn looks ids up in this map, so an id without a
    // row has no cell.
    for (const auto& [id, row] : CommonData::Instance().DressTableData())
        cells[id] = std::make_shared<DressItem>(row);
    TemplatePtr role = LoaderManager::Instance().loader->LoadTemplate(DressRole::kRoleTemplate);
    if (!role) throw std::runtime_error(std::string("no template ") + DressRole::kRoleTemplate);
    // No frame is run here. The callers run theirs through PutOn or OpenWithDefaultBody.
    role_ = role->Instantiate(canvas_);
}

// The reference is good until the next NewCharacter, which destroys the object behind it, so fetch
// it again for each character.
DressRole& CharacterComposer::Role() {
    DressRole* role = role_ ? role_->GetComponent<DressRole>() : nullptr;
    if (!role) throw std::runtime_error("no character: call NewCharacter first");
    return *role;
}

void CharacterComposer::Frames(int count) {
    for (int i = 0; i < count; ++i) engine_->RunFrame();
}

void CharacterComposer::OpenWithDefaultBody() {
    // All these clicks happen inside one Update, with the body's last. The loop passes over the
    // body category because the default body is clicked in place of its take-off cell.
    host_->queued.push_back([] {
        for (const auto& [category, path] : CommonData::Instance().DressPath)
            if (category != static_cast<int>(BigEquipType::Body))
                DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(path.DeleteID));
        DressItemMgr::Instance().OnClickDressItem(
            DressData::Instance().GridItem(CommonData::Instance().GetGlobalInt("DefaultBodyID")));
    });
    Frames(3);
}

void CharacterComposer::PutOn(const std::vector<int>& ids, std::vector<std::string>& problems) {
    auto& cells = DressData::Instance().DressAllGridItem();
    // Cells are collected in the order of `ids`, and an unknown id is reported without stopping
    // the others.
    std::vector<std::shared_ptr<DressItem>> found;
    for (int id : ids) {
        auto cell = cells.find(id);
        if (cell == cells.end())
            problems.push_back("no dress item " + std::to_string(id));
        else
            found.push_back(cell->second);
    }
    // The list is captured by value, so the queued step holds its own shared pointers and does not
    // depend on this function's locals.
    host_->queued.push_back([found] {
        for (const auto& cell : found) DressItemMgr::Instance().CreateByData(*cell);
    });
    // The loading frame, then the frame in which the new layer objects start.
    Frames(2);
}

void CharacterComposer::Click(int id) {
    // The id is captured by value and looked up when the step runs, in the first of the three
    // frames below.
    host_->queued.push_back([id] {
        if (id == 0)
            DressItemMgr::Instance().ClearAll(false);
        else
            DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id));
    });
    // The frame of the click, the next frame (a replacement shows there) and one for the new
    // layer objects to start.
    Frames(3);
}

std::vector<int> CharacterComposer::Worn() {
    return Role().WornIds();
}

std::vector<int> CharacterComposer::HighlightedTakeOffs() {
    // The result follows the order of DressPath, one possible entry per category, and is empty
    // when no take-off cell is selected.
    std::vector<int> lit;
    for (const auto& [category, path] : CommonData::Instance().DressPath)
        if (DressData::Instance().GridItem(path.DeleteID).FrameSelected()) lit.push_back(path.DeleteID);
    return lit;
}

engine::ImageRGBA CharacterComposer::Capture(int width, int height, engine::Color background) {
    // A background with alpha above 0 is painted by the backdrop inside the scene; with alpha 0
    // the backdrop is switched off so that it cannot cover the transparency. No frame is run here,
    // so pending clicks must have been played out before.
    auto* backdrop = canvas_->Get("Backdrop").GetComponent<engine::Image>();
    backdrop->SetEnabled(background.a > 0);
    backdrop->SetColor(background);
    // At 720 x 1280 the engine's own screen is captured. Another size, such as 360 x 640, is
    // rendered separately and needs the background passed again as its clear colour.
    return width == kCanvasW && height == kCanvasH
               ? engine_->Capture()
               : engine_->RenderToImage(width, height,
                                        background.a > 0 ? background : engine::Color::Clear());
}

engine::ImageRGBA CharacterComposer::Render(const std::vector<int>& ids, const std::string& hairColor,
                                            int width, int height, engine::Color background,
                                            std::vector<std::string>& problems,
                                            const std::map<int, std::string>& colors) {
    // Each call starts from a new character, so nothing worn in an earlier call carries over. The
    // character stays on the canvas afterwards, which lets Lineup photograph it again.
    NewCharacter();
    if (!hairColor.empty()) Role().HairColorID(hairColor);
    PutOn(ids, problems);
    // Item colours are given to worn items, so this must follow PutOn; the extra frame lets the
    // change reach the canvas before the capture.
    if (!colors.empty()) {
        Role().SetItemColors(colors);
        Frames(1);
    }
    // Looks for items that have a row but whose sprite does not load, which would otherwise just
    // be absent from the picture. Ids without a row are passed over here because PutOn has already
    // reported them.
    for (int id : ids)
        if (CommonData::Instance().DressTableData().count(id) &&
            !LoaderManager::Instance().loader->LoadImgSprite(
                CommonData::Instance().DressTableData().at(id).BigEquipTypeID, id))
            problems.push_back("no picture for item " + std::to_string(id));
    return Capture(width, height, background);
}

namespace {
const engine::Color kPaper = engine::Color::FromRGBA8(0xFF, 0xF4, 0xF7);

// Reads ids such as "12,34" into {12, 34}. Empty text succeeds with no ids, while an empty item
// between two commas fails. New ids are appended to `ids`, so the caller supplies an empty list;
// after a failure `ids` may hold part of the input and must be dropped.
bool ParseIdList(const std::string& text, std::vector<int>& ids, std::string& bad) {
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        try {
            // stoi stops at the first character that is not a digit, so "12x" gives 12 with used
            // 2. Comparing that with the item's length of 3 turns it into a failure; the throw
            // shares the handler for text without a number or beyond the range of int.
            size_t used = 0;
            ids.push_back(std::stoi(item, &used));
            if (used != item.size()) throw std::invalid_argument(item);
        } catch (const std::exception&) {
            bad = item;
            return false;
        }
    }
    return true;
}
}  // namespace

// Returns 1 when the engine or the file fails, and also when the picture was written but some item
// had a problem, so a script notices an incomplete character even though the PNG exists.
int ComposeCommand(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                   const std::string& resDir) {
    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    engine::ImageRGBA img = composer.Render(ids, hairColor, kCanvasW, kCanvasH, kPaper, problems);
    for (const auto& p : problems) std::cerr << "wardrobe-tool: " << p << "\n";
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << "\n";
    return problems.empty() ? 0 : 1;
}

// Returns 2 for a click list that cannot be used, 1 for a failure while composing or writing, and
// 0 otherwise. An empty list is allowed and reports the character as it opens.
int OutfitCommand(const std::string& clicks, const std::string& png, const std::string& resDir) {
    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    // Every click is checked before any is applied, so a typo never yields a half-applied outfit.
    std::vector<int> sequence;
    std::stringstream list(clicks);
    const auto& table = CommonData::Instance().DressTableData();
    for (std::string item; std::getline(list, item, ',');) {
        if (item == "clear") {
            // 0 is the value that Click treats as delete-all, so "clear" travels in the same list
            // as the item ids. With an item 101 in the table, "101,clear" becomes {101, 0}.
            sequence.push_back(0);
            continue;
        }
        std::vector<int> one;
        std::string bad;
        // The item has no comma left in it, so a good one gives exactly one id. The size test
        // catches the empty item, which ParseIdList accepts as an empty list.
        if (!ParseIdList(item, one, bad) || one.size() != 1) {
            std::cerr << "wardrobe-tool: outfit: \"" << item << "\" is neither an item id nor \"clear\"\n";
            return 2;
        }
        if (!table.count(one[0])) {
            std::cerr << "wardrobe-tool: outfit: unknown item id " << one[0]
                      << " (no row in Table/deploy_dressup)\n";
            return 2;
        }
        sequence.push_back(one[0]);
    }
    try {
        composer.NewCharacter();
        composer.OpenWithDefaultBody();
        for (int id : sequence) composer.Click(id);
    } catch (const std::exception& e) {
        std::cerr << "wardrobe-tool: outfit: " << e.what() << "\n";
        return 1;
    }
    // Puts a comma before each id but the first: {3, 5} gives "3,5" and an empty list gives "",
    // which leaves a valid empty JSON array.
    auto join = [](const std::vector<int>& ids) {
        std::string s;
        for (size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
        return s;
    };
    // The JSON goes out before the picture is tried, so it is on standard output even when writing
    // the PNG fails. Numbers are the only values in it, so nothing needs escaping.
    std::cout << "{\"worn\":[" << join(composer.Worn()) << "],\"highlighted\":["
              << join(composer.HighlightedTakeOffs()) << "]}\n";
    if (!png.empty()) {
        engine::ImageRGBA img = composer.Capture(kCanvasW, kCanvasH, kPaper);
        if (img.Empty() || !img.SavePng(png)) {
            std::cerr << "wardrobe-tool: cannot write " << png << "\n";
            return 1;
        }
    }
    return 0;
}

namespace {
// The part x0..x1, y0..y1 of a picture.
engine::ImageRGBA Crop(const engine::ImageRGBA& img, int x0, int y0, int x1, int y1) {
    // x1 and y1 are exclusive: 100,200,300,500 gives 200 x 300 pixels of 4 bytes. The box must lie
    // inside the picture and not be empty; nothing is checked here, as ReadLineupView has done so.
    engine::ImageRGBA out{x1 - x0, y1 - y0,
                          std::vector<uint8_t>(static_cast<size_t>((x1 - x0) * (y1 - y0) * 4))};
    // Copies one row at a time, because a row of the source is wider than a row of the result.
    for (int y = y0; y < y1; ++y)
        std::copy_n(img.At(x0, y), static_cast<size_t>(x1 - x0) * 4,
                    &out.rgba[static_cast<size_t>((y - y0) * out.width * 4)]);
    return out;
}
}  // namespace

namespace {
using LineupShots = std::vector<std::pair<std::string, engine::ImageRGBA>>;

// How each character is drawn: the whole figure at half size, or a part of the canvas at full size
// (or larger).
struct LineupView {
    // X0, Y0, X1, Y1 in canvas pixels, with the last two exclusive; empty means the whole figure.
    std::optional<std::array<int, 4>> crop;
    int zoom = 1;
    // The size of one finished picture, which is also the cell size on the sheet. ReadLineupView
    // replaces it when there is a crop.
    int width = 360, height = 640;
};

// Takes --crop X0,Y0,X1,Y1 (that part of the 720 x 1280 canvas at full size, for looking at details)
// and --zoom N (each pixel of the crop drawn N times as large) out of `lists`; false once it has
// said what is wrong.
bool ReadLineupView(std::vector<std::string>& lists, LineupView& view) {
    // The bound asks for a value after the option. A lone "--crop" at the end therefore stays in
    // the list, and Lineup::Add refuses it as not an item id.
    for (size_t i = 0; i + 1 < lists.size(); ++i)
        if (lists[i] == "--crop") {
            std::vector<int> box;
            std::string bad;
            // The count is tested first, so the indexing after it is valid. Requiring X0 < X1 and
            // Y0 < Y1 rules out empty boxes, and together with the four limits keeps the whole box
            // on the canvas.
            if (!ParseIdList(lists[i + 1], box, bad) || box.size() != 4 || box[0] < 0 || box[1] < 0 ||
                box[2] > kCanvasW || box[3] > kCanvasH || box[0] >= box[2] || box[1] >= box[3]) {
                std::cerr << "wardrobe-tool: lineup: --crop takes X0,Y0,X1,Y1 inside 720 x 1280\n";
                return false;
            }
            view.crop = std::array<int, 4>{box[0], box[1], box[2], box[3]};
            // Removes the option and its value, so that what remains is read as characters. The
            // loop ends here because the erase has shifted the indexes.
            lists.erase(lists.begin() + static_cast<long>(i), lists.begin() + static_cast<long>(i) + 2);
            break;
        }
    for (size_t i = 0; i + 1 < lists.size(); ++i)
        if (lists[i] == "--zoom") {
            // atoi gives 0 for text that is not a number, and the range check below refuses 0.
            view.zoom = std::atoi(lists[i + 1].c_str());
            lists.erase(lists.begin() + static_cast<long>(i), lists.begin() + static_cast<long>(i) + 2);
            break;
        }
    if (view.zoom < 1 || view.zoom > 8 || (view.zoom > 1 && !view.crop)) {
        std::cerr << "wardrobe-tool: lineup: --zoom takes 1 to 8, with --crop\n";
        return false;
    }
    // Example: the crop 100,200,300,500 with zoom 2 gives pictures of 400 x 600.
    if (view.crop) {
        view.width = ((*view.crop)[2] - (*view.crop)[0]) * view.zoom;
        view.height = ((*view.crop)[3] - (*view.crop)[1]) * view.zoom;
    }
    return true;
}

// The lineup being drawn: each argument adds its characters, or returns an exit code (2 for an
// argument it cannot read).
class Lineup {
public:
    // The composer is borrowed and must outlive the lineup; the view is copied.
    Lineup(CharacterComposer& composer, const LineupView& view) : composer_(composer), view_(view) {}

    // Arguments are taken in order, and hair= and colours= draw nothing themselves but change what
    // follows them. So "hair=" with no value returns to the default hair, and "colours=" with no
    // value returns type: lists to uncoloured items.
    int Add(const std::string& arg) {
        if (arg.rfind("hair=", 0) == 0) {
            hair_ = arg.substr(5);
        } else if (arg.rfind("colours=", 0) == 0) {
            // colours=K,L,M: the type: lists that follow draw each recolourable item in the K-th,
            // L-th and M-th colour of its palette (and leave out the items that take no colour).
            std::string bad;
            // ParseIdList appends, so the indexes of an earlier colours= are removed first.
            paletteIndexes_.clear();
            if (!ParseIdList(arg.substr(8), paletteIndexes_, bad)) {
                std::cerr << "wardrobe-tool: lineup: not a palette index: \"" << bad << "\"\n";
                return 2;
            }
        } else if (arg == "book") {
            AddSuits();
        } else if (arg.rfind("bodies:", 0) == 0) {
            return AddBodies(arg);
        } else if (arg.rfind("type:", 0) == 0) {
            return AddType(arg);
        } else {
            std::vector<int> ids;
            std::string bad;
            if (!ParseIdList(arg, ids, bad)) {
                std::cerr << "wardrobe-tool: lineup: not an item id: \"" << bad << "\"\n";
                return 2;
            }
            // An argument without a keyword is one character, captioned with its own text.
            Draw(arg, ids);
        }
        return 0;
    }

    const LineupShots& Shots() const { return shots_; }
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    void Draw(const std::string& name, const std::vector<int>& ids, std::map<int, std::string> colours = {}) {
        // Render is called for the character it leaves on the canvas; its returned picture is not
        // used. Shoot takes the one that is kept, so that crop and zoom apply.
        composer_.Render(ids, hair_, view_.width, view_.height, kPaper, problems_, colours);
        shots_.emplace_back(name, Shoot());
    }

    engine::ImageRGBA Shoot() {
        const int w = view_.width, h = view_.height, zoom = view_.zoom;
        if (!view_.crop) return composer_.Capture(w, h, kPaper);
        const auto& c = *view_.crop;
        // The crop is given in canvas pixels, so the canvas is captured at its full size before
        // the part is cut out.
        engine::ImageRGBA part = Crop(composer_.Capture(kCanvasW, kCanvasH, kPaper), c[0], c[1], c[2], c[3]);
        if (zoom == 1) return part;
        engine::ImageRGBA big{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4))};
        // Each target pixel reads the source pixel at its position divided by the zoom, rounded
        // down. With zoom 3, columns 0 to 2 all show source column 0, so pixels become sharp
        // blocks with no blending.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::copy_n(part.At(x / zoom, y / zoom), 4, &big.rgba[(static_cast<size_t>(y) * w + x) * 4]);
        return big;
    }

    // book: every suit of the book, put on as the book puts it on.
    void AddSuits() {
        for (const auto& [id, row] : CommonData::Instance().BookTable) {
            if (row.isSuit != SuitType::Suit) continue;
            composer_.NewCharacter();
            // The suit goes over the default body, so the order is body, suit, then two frames.
            // The hair= and colours= settings are not applied to these pictures.
            composer_.OpenWithDefaultBody();
            composer_.Role().CreateByBook(id);
            composer_.Frames(2);
            shots_.emplace_back("suit " + std::to_string(id), Shoot());
        }
    }

    // bodies:IDS: every body (but its take-off item) wearing the outfit IDS.
    int AddBodies(const std::string& arg) {
        CommonData& data = CommonData::Instance();
        std::vector<int> outfit;
        std::string bad;
        // 7 is the length of "bodies:". An empty rest is accepted and shows the bodies with
        // nothing else on.
        if (!ParseIdList(arg.substr(7), outfit, bad)) {
            std::cerr << "wardrobe-tool: lineup: not an item id: \"" << bad << "\"\n";
            return 2;
        }
        for (const auto& [id, row] : data.DressTableData()) {
            if (row.BigEquipTypeID != BigEquipType::Body || id == data.DressPath.at(1).DeleteID) continue;
            // The body leads the list, so it is put on before the outfit.
            std::vector<int> ids{id};
            ids.insert(ids.end(), outfit.begin(), outfit.end());
            Draw("body " + std::to_string(id), ids);
        }
        return 0;
    }

    // type:N@IDS: every item of big type N (but its take-off item) worn over the outfit IDS, in
    // place of the outfit's own item of that type.
    int AddType(const std::string& arg) {
        CommonData& data = CommonData::Instance();
        const size_t at = arg.find('@');
        std::vector<int> outfit;
        std::string bad;
        int type = 0;
        try {
            size_t used = 0;
            // In "type:12@5,7" the '@' is at 7, so the number is the 2 characters from 5, and used
            // must equal 7 - 5 = 2. Without an '@' the rest of the argument is measured instead,
            // and the check after this block then refuses it.
            type = std::stoi(arg.substr(5, at == std::string::npos ? std::string::npos : at - 5), &used);
            if (used != (at == std::string::npos ? arg.size() : at) - 5) throw std::invalid_argument(arg);
        } catch (const std::exception&) {
            std::cerr << "wardrobe-tool: lineup: \"" << arg << "\" is not type:N@IDS\n";
            return 2;
        }
        if (at == std::string::npos || !ParseIdList(arg.substr(at + 1), outfit, bad)) {
            std::cerr << "wardrobe-tool: lineup: \"" << arg << "\" is not type:N@IDS\n";
            return 2;
        }
        const auto path = data.DressPath.find(type);
        // A type without an entry in DressPath has no take-off item to skip; -1 stands for that.
        const int takeOff = path == data.DressPath.end() ? -1 : path->second.DeleteID;
        const auto& table = data.DressTableData();
        // Ids with no table row are kept on purpose: their type is unknown, and PutOn will report
        // them.
        std::erase_if(outfit, [&](int id) {
            const auto row = table.find(id);
            return row != table.end() && static_cast<int>(row->second.BigEquipTypeID) == type;
        });
        size_t drawn = 0;
        for (const auto& [id, row] : table) {
            if (static_cast<int>(row.BigEquipTypeID) != type || id == takeOff) continue;
            std::vector<int> ids = outfit;
            ids.push_back(id);
            if (paletteIndexes_.empty()) {
                Draw(std::to_string(id), ids);
                ++drawn;
                continue;
            }
            const std::vector<std::string> palette = DressRole::Palette(row);
            // Palette indexes count from 1. With a palette of 5 colours, colours=1,5,9 draws the
            // item twice, in the first and the fifth, and skips the 9. An item with an empty
            // palette is not drawn at all.
            for (int k : paletteIndexes_) {
                if (palette.empty() || k < 1 || k > static_cast<int>(palette.size())) continue;
                const std::string& colour = palette[static_cast<size_t>(k - 1)];
                Draw(std::to_string(id) + " " + colour, ids, {{id, colour}});
                ++drawn;
            }
        }
        // Also reached when the type has items but none of them has a colour at the asked indexes.
        if (drawn == 0) {
            std::cerr << "wardrobe-tool: lineup: no items of type " << type << "\n";
            return 2;
        }
        return 0;
    }

    CharacterComposer& composer_;
    const LineupView view_;
    // In the order drawn, which is the order on the sheet.
    LineupShots shots_;
    std::vector<std::string> problems_;
    std::string hair_;
    // Counted from 1; empty means that type: lists draw each item once, without a chosen colour.
    std::vector<int> paletteIndexes_;
};

// The sheet, laid out in the same engine: the characters as pictures, up to six a row, their names
// underneath.
engine::ImageRGBA LineupSheet(engine::Engine& eng, const LineupShots& shots, int w, int h) {
    const int label = 44;
    // `shots` must not be empty: columns would be 0, and the next line divides by it.
    // LineupCommand returns before that can happen.
    const int columns = std::min<int>(6, static_cast<int>(shots.size()));
    // Rounds up: 8 shots in 6 columns give (8 + 5) / 6 = 2 rows.
    const int rows = static_cast<int>((shots.size() + columns - 1) / columns);
    // 8 shots of 360 x 640 need 2160 x 1368. The screen is not set back afterwards, so all
    // characters must have been captured before the sheet is built.
    eng.SetScreenSize(columns * w, rows * (h + label));
    engine::Node* sheet = eng.SceneRoot().CreateChild("Lineup");
    // The last character's canvas is still in the scene, so the sheet gets a sorting order and a
    // filled background of its own.
    sheet->AddComponent<engine::Canvas>()->SetSortingOrder(10);
    sheet->AddComponent<engine::Image>()->SetColor(engine::Color::FromRGBA8(0xFF, 0xF6, 0xEC));
    for (size_t i = 0; i < shots.size(); ++i) {
        // Shot 7 of a six-column sheet is in column 1 of row 1, so at 360 x 640 its x is 360 and
        // its y is 684.
        const float x = static_cast<float>((static_cast<int>(i) % columns) * w);
        const float y = static_cast<float>((static_cast<int>(i) / columns) * (h + label));
        // Anchors and pivot are all at the top left corner, where positions grow upwards; the
        // distance down the sheet is therefore negated.
        auto place = [&](engine::Node* n, float py, float ph) {
            n->SetAnchors({0, 1}, {0, 1});
            n->SetPivot({0, 1});
            n->SetSizeDelta({static_cast<float>(w), ph});
            n->SetAnchoredPosition({x, -py});
        };
        engine::Node* pic = sheet->CreateChild("shot" + std::to_string(i));
        place(pic, y, static_cast<float>(h));
        pic->AddComponent<engine::Image>()->SetSprite(
            engine::Sprite::Whole(engine::Texture::FromImage(shots[i].second)));
        engine::Node* caption = sheet->CreateChild("name" + std::to_string(i));
        place(caption, y + h, static_cast<float>(label));
        auto* text = caption->AddComponent<engine::Text>();
        text->SetText(shots[i].first);
        text->SetFontSize(26);
        text->SetColor(engine::Color::FromRGBA8(0x5A, 0x38, 0x48));
    }
    return eng.Capture();
}
}  // namespace

// The options are read before the composer exists, so a wrong one costs no engine start. Returns 2
// for arguments that cannot be used and 1 for failures, including a sheet that was written but has
// missing items.
int LineupCommand(std::vector<std::string> lists, const std::string& out, const std::string& resDir) {
    LineupView view;
    if (!ReadLineupView(lists, view)) return 2;
    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    Lineup lineup(composer, view);
    // The first argument that fails ends the command, and no sheet is written.
    for (const std::string& arg : lists)
        if (const int status = lineup.Add(arg)) return status;
    for (const auto& p : lineup.Problems()) std::cerr << "wardrobe-tool: " << p << "\n";
    if (lineup.Shots().empty()) {
        std::cerr << "wardrobe-tool: lineup: nothing to draw\n";
        return 2;
    }
    engine::ImageRGBA img = LineupSheet(composer.Engine(), lineup.Shots(), view.width, view.height);
    if (img.Empty() || !img.SavePng(out)) {
        std::cerr << "wardrobe-tool: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << lineup.Shots().size() << " characters\n";
    return lineup.Problems().empty() ? 0 : 1;
}

int BookPicturesCommand(const std::string& resDir) {
    const fs::path res(resDir);
    const fs::path atlasBase = res / "Atlas/Sources/Suit/book";
    // Inputs: the tables the pictures come from, the character's templates and the dress art's
    // index (which changes with any picture).
    std::string stamp = "book pictures v2\n";
    for (const char* f :
         {"Table/deploy_book.json", "Table/deploy_dressup.json", "Table/total_color.json",
          "Table/global.json", "Table/filepath.json", "Prefabs/Role/Role.json", "Prefabs/Role/RoleItem.json",
          "Prefabs/Role/AddImage.json", "Atlas/Sources/Dress/img/DressImg.atlas.json"}) {
        // A file that cannot be read counts as empty text, so its absence does not stop the
        // command, and its arrival with content later changes the stamp. The hash is compared only
        // with an earlier run of this tool; a library that hashes differently merely causes a
        // rebuild.
        auto text = engine::Resources::ReadFile((res / f).string());
        stamp += std::to_string(std::hash<std::string>{}(text ? *text : std::string())) + "\n";
    }
    const fs::path stampFile = atlasBase.string() + ".stamp";
    // An equal stamp alone is not enough: the atlas index must exist too, so deleting it forces a
    // rebuild.
    if (auto old = engine::Resources::ReadFile(stampFile.string());
        old && *old == stamp && fs::exists(atlasBase.string() + ".atlas.json"))
        return 0;

    CharacterComposer composer(resDir);
    if (!composer.Ok()) {
        std::cerr << "wardrobe-tool: " << composer.Error() << "\n";
        return 1;
    }
    CommonData& data = CommonData::Instance();
    // Pictures are a third of the character canvas; a grid of them fills pages of at most 2048.
    const int w = 240, h = 427, pad = 2, columns = 2048 / (w + pad), rowsPerPage = 2048 / (h + pad);
    std::vector<std::pair<int, engine::ImageRGBA>> pictures;
    std::vector<std::string> problems;
    for (const auto& [id, row] : data.BookTable) {
        if (row.isSuit != SuitType::Suit) continue;
        // A suit that throws is reported and left out, and the others are still drawn; the command
        // then ends with 1.
        try {
            // As the book puts a suit on a new character: the default body, then the suit.
            composer.NewCharacter();
            composer.OpenWithDefaultBody();
            composer.Role().CreateByBook(id);
            composer.Frames(2);
        } catch (const std::exception& e) {
            problems.push_back("suit " + std::to_string(id) + ": " + e.what());
            continue;
        }
        pictures.emplace_back(id, composer.Capture(w, h, engine::Color::Clear()));
    }
    for (const auto& p : problems) std::cerr << "wardrobe-tool: book: " << p << "\n";
    engine::AtlasIndex index;
    // 2048 / 242 = 8 columns and 2048 / 429 = 4 rows make 32 pictures a page. 40 suits need (40 +
    // 31) / 32 = 2 pages.
    const int perPage = columns * rowsPerPage;
    const int pageCount = static_cast<int>((pictures.size() + perPage - 1) / perPage);
    for (int page = 0; page < pageCount; ++page) {
        const int first = page * perPage;
        const int count = std::min(perPage, static_cast<int>(pictures.size()) - first);
        // A page is only as large as its pictures need. With 40 suits the second page holds 8 in
        // one row and measures 1936 x 429, while the full first page measures 1936 x 1716.
        const int cols = std::min(columns, count), rows = (count + columns - 1) / columns;
        engine::ImageRGBA sheet{
            cols * (w + pad), rows * (h + pad),
            std::vector<uint8_t>(static_cast<size_t>(cols * (w + pad) * rows * (h + pad) * 4), 0)};
        for (int i = 0; i < count; ++i) {
            const auto& [id, img] = pictures[first + i];
            // Picture 9 lies in column 1 of row 1, at 242,429. The 2 pixels of padding are to the
            // right of and below each picture, and stay transparent from the zero fill.
            const int x0 = (i % columns) * (w + pad), y0 = (i / columns) * (h + pad);
            for (int y = 0; y < h && y < img.height; ++y)
                std::copy_n(&img.rgba[static_cast<size_t>(y) * img.width * 4], static_cast<size_t>(w) * 4,
                            &sheet.rgba[(static_cast<size_t>(y0 + y) * sheet.width + x0) * 4]);
            engine::AtlasSpriteInfo info;
            // A picture is found by its suit id as text, and its rectangle leaves out the padding.
            info.name = std::to_string(id);
            info.page = page;
            info.x = x0;
            info.y = y0;
            info.w = info.ow = w;
            info.h = info.oh = h;
            index.sprites[info.name] = info;
        }
        const std::string pageName = "book_" + std::to_string(page) + ".png";
        // Pages are pushed in the same order as they are numbered, so a sprite's page number is an
        // index into this list.
        index.pages.push_back(pageName);
        fs::create_directories(atlasBase.parent_path());
        if (!sheet.SavePng((atlasBase.parent_path() / pageName).string())) return 1;
    }
    // The stamp is written last. A page that fails returns above this point, so the stamp is not
    // renewed and the next run builds the pictures again.
    std::ofstream(atlasBase.string() + ".atlas.json") << index.ToJson();
    std::ofstream(stampFile) << stamp;
    std::cout << "book pictures: " << pictures.size() << " on " << pageCount << " page(s)\n";
    return problems.empty() ? 0 : 1;
}
