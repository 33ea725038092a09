/*
 * Builds a complete small world for each test and takes it down again. SetUp fills the shared
 * tables and the cell registry, installs the loader and the routine host, and only then
 * instantiates the composer, which relies on them. A test calls the composer directly or queues
 * actions that Clicker performs inside the next frame, then reads the result through helpers that
 * look at the node tree and the registry. Nearly all state sits in singletons, so TearDown has to
 * reset them or one test would leak into the next.
 */
#pragma once
// A headless character for the dress tests: a small catalogue of our own (so the tests do not
// depend on the shipped one), a loader whose sprites are named after what was asked for, one
// cell per row, the composer from its real template, and a launch stand-in that hosts the
// deferred steps and performs queued clicks during its Update, as a pointer click would arrive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "dress/RoleItem.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "platform/DataFolder.h"
#include "support/TempFolder.h"

namespace dresstest {

// Sprites named after the request: "2001", "2001light", "16001line", "15002_3".
class NamedLoader : public ILoader {
public:
    // Compared with the whole finished name, so "2001light" can be missing while "2001" itself
    // loads.
    std::vector<std::string> missing;   // names that have no sprite
    std::vector<std::string> onItsWay;  // names whose art has not arrived: asking for them raises
    // Names asked for as animation frames, in order. They are noted before the sprite is made, so
    // a request that returns null or throws is listed too. Tests clear the list themselves when
    // they want only later requests.
    std::vector<std::string> frameRequests;

    // The co_return makes this a coroutine that finishes at once; there is nothing to load
    // beforehand.
    engine::Routine Init() override { co_return; }
    TemplatePtr LoadTemplate(const std::string& path) override { return engine::Template::Get(path); }
    // The category is ignored here and in the other loaders because the ids of the catalogue are
    // unique across categories. The prefix keeps a thumbnail apart from the worn picture of the
    // same id.
    SpritePtr LoadDressThumbSprite(BigEquipType, int id) override {
        return Make("thumb" + std::to_string(id));
    }
    SpritePtr LoadImgSprite(BigEquipType, int id) override { return Make(std::to_string(id)); }
    SpritePtr LoadFrameImgSprite(BigEquipType, const std::string& name) override {
        frameRequests.push_back(name);
        return Make(name);
    }
    SpritePtr LoadhandImgSprite(BigEquipType, int id) override { return Make(std::to_string(id) + "line"); }
    SpritePtr LoadHairLightSprite(BigEquipType, int id) override {
        return Make(std::to_string(id) + "light");
    }
    // The suffix is appended as it is and must not be null, since adding a null pointer to a
    // string is undefined.
    SpritePtr LoadImgLayerSprite(BigEquipType, int id, const char* suffix) override {
        return Make(std::to_string(id) + suffix);
    }
    SpritePtr LoadDressThumbLayerSprite(BigEquipType, int id, const char* suffix) override {
        return Make("thumb" + std::to_string(id) + suffix);
    }
    SpritePtr LoadDressCommonSprite(const std::string& name) override { return Make(name); }
    SpritePtr LoadRoomCommonSprite(const std::string& name) override { return Make(name); }
    SpritePtr LoadRoomThumbSprite(RoomMoveType, int id) override { return Make(std::to_string(id)); }
    SpritePtr LoadRoomImgSprite(RoomMoveType, int id) override { return Make(std::to_string(id)); }
    SpritePtr LoadBookSprite(int id) override { return Make(std::to_string(id)); }
    void UnloadUnUsedAtlas() override {}
    // With makesTinted, items prefetched in a colour come back made up in it as one picture
    // ("9001tinted"), as pages of parts make them; the colours asked for are kept.
    bool makesTinted = false;
    std::vector<TintedItem> tintedAhead;
    // The list of plain ids is not used. Coloured requests are appended, so they add up over
    // several calls.
    void PrefetchWornSprites(const std::vector<int>&, const std::vector<TintedItem>& coloured) override {
        tintedAhead.insert(tintedAhead.end(), coloured.begin(), coloured.end());
    }
    // Gives a picture only if this id was prefetched in exactly this tint and makesTinted is on.
    // An item prefetched in one colour and asked for in another gets null. The result goes through
    // Make, so "9001tinted" can also be listed as missing.
    SpritePtr LoadImgTintedSprite(BigEquipType, int id, engine::Color tint) override {
        for (const TintedItem& t : tintedAhead)
            if (makesTinted && t.id == id && t.tint == tint) return Make(std::to_string(id) + "tinted");
        return nullptr;
    }

private:
    // Names on their way are checked first, so a name in both lists throws instead of returning
    // null. Each call makes a new sprite, which is why tests compare names and not pointers.
    SpritePtr Make(const std::string& name) {
        if (std::find(onItsWay.begin(), onItsWay.end(), name) != onItsWay.end())
            throw std::runtime_error("the art of " + name + " has not arrived");
        if (std::find(missing.begin(), missing.end(), name) != missing.end()) return nullptr;
        auto s = std::make_shared<engine::Sprite>();
        s->name = name;
        s->region = {0, 0, 720, 1280};
        s->originalSize = {720, 1280};
        return s;
    }
};

// The launch stand-in: hosts routines and performs the clicks queued for the coming frame.
class Clicker : public engine::Behaviour {
public:
    std::vector<std::function<void()>> queued;
    std::function<void()> afterClicks;
    void Update() override {
        // The queue is moved out before it is run. A click that queues another one then adds to
        // the next frame's list and does not change the vector being walked.
        auto now = std::move(queued);
        // A moved-from vector is valid but its content is unspecified, so it is emptied
        // explicitly.
        queued.clear();
        for (auto& click : now) click();
        // Runs once after the whole batch and only in a frame that had clicks, still within the
        // same Update.
        if (!now.empty() && afterClicks) afterClicks();
    }
};

// Filled by position in TestCatalogue, so the order of the fields matters. Those with defaults
// come last, which lets the row of a still item end after its layer or colour.
struct Row {
    int id;
    BigEquipType category;
    int slot;
    int layer;
    int colorId = 0;
    AnimType anim = AnimType::None;
    // Counts the plain picture as well: 4 frames mean the plain name and _1 to _3.
    int frames = 0;
    float frameTime = 0;
    int loops = 0;
    float delay = 0;
};

inline std::vector<Row> TestCatalogue() {
    using B = BigEquipType;
    // An id that is a multiple of 1000 becomes its category's "take off" row in AddRow. Rows on
    // one layer, such as 9001 and 9002, replace each other, while 9001 and 10001 share a slot but
    // not a category or layer. The neck items spread from layer -5 to 100 to test the ordering.
    return {
        {1000, B::Body, 1, 20, 1},
        {1001, B::Body, 1, 20, 1},
        {1002, B::Body, 1, 20, 2},
        {2000, B::FrontHair, 2, 60},
        {2001, B::FrontHair, 2, 60},
        {2002, B::FrontHair, 2, 60},
        {3000, B::BackHair, 3, 10},
        {3001, B::BackHair, 3, 10},
        {9000, B::Trosers, 9, 26},
        {9001, B::Trosers, 9, 26},
        {9002, B::Trosers, 9, 26},
        {10000, B::Skirt, 9, 28},
        {10001, B::Skirt, 9, 28},
        {15000, B::HeadDress, 15, 62},
        {15001, B::HeadDress, 15, 62},
        {15003, B::HeadDress, 15, 62},
        {15002, B::HeadDress, 16, 63, 0, AnimType::Restar, 4, 0.1f, 1, 0.5f},
        {16000, B::Package, 20, 44},
        {16001, B::Package, 20, 44},
        {17000, B::Wing, 17, 5},
        {17001, B::Wing, 17, 5, 0, AnimType::Yoyo, 4, 0.1f, 1, 0.5f},
        {17002, B::Wing, 17, 5, 0, AnimType::Restar, 3, 0.1f, 1, 0.2f},
        {18000, B::Neck, 18, 40},
        {18001, B::Neck, 18, -5},
        {18002, B::Neck, 19, 100},
        {18003, B::Neck, 21, 30},
    };
}

class DressSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter gives each test of the run a folder name of its own, so no saved file is
        // seen by another test.
        dataDir_ = testsupport::FreshTempFolder("wardrobe-dress-" + std::to_string(counter_++));
        platform::SetPersistentDataPath(dataDir_.string() + "/");
        // Has to come before the template is instantiated further down, which needs the component
        // types.
        RegisterDressComponents();
        eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(720, 1280, WARDROBE_RES_DIR));
        ASSERT_TRUE(eng->Ok()) << eng->InitError();

        CommonData& common = CommonData::Instance();
        auto global = [&](const char* key, const char* value) {
            common.GlobalTable[key].stringID = key;
            common.GlobalTable[key].param1 = value;
        };
        global("handSmall", "20");
        global("DefaultBodyID", "1001");
        // The keys are the colorId values of the body rows: 1001 gets FFEBE1 and 1002 gets 8C5A3C.
        // Any other colorId has no colour set up here.
        common.BodyColor[1].colorLabel = "FFEBE1";
        common.BodyColor[2].colorLabel = "8C5A3C";
        common.LanguageData[10022].text = "Cutie {0}";
        for (const Row& r : TestCatalogue()) AddRow(r);

        // The raw pointer is taken before ownership moves to LoaderManager. It stays usable until
        // TearDown resets the manager.
        auto loaderOwned = std::make_unique<NamedLoader>();
        loader = loaderOwned.get();
        LoaderManager::Instance().loader = std::move(loaderOwned);

        engine::Node* launch = eng->SceneRoot().CreateChild("Launch");
        clicker = launch->AddComponent<Clicker>();
        // Set before the composer exists, so that a routine it starts already finds a host.
        RoutineHost::Set(clicker);
        engine::Node* canvas = eng->SceneRoot().CreateChild("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto role = engine::Template::Get(DressRole::kRoleTemplate);
        ASSERT_TRUE(role);
        roleNode = role->Instantiate(canvas);
        composer = roleNode->GetComponent<DressRole>();
        ASSERT_TRUE(composer);
        ASSERT_EQ(DressRole::_instance, composer);
    }

    void TearDown() override {
        // The engine goes first, so the nodes and their components are destroyed while the
        // registries and tables still exist.
        eng.reset();
        DressItemMgr::ResetInstance();
        DressData::ResetInstance();
        LoaderManager::ResetInstance();
        CommonData::ResetInstance();
        RoutineHost::Set(nullptr);
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::filesystem::remove_all(dataDir_, ec);
    }

    void AddRow(const Row& r) {
        DressJsonObject row;
        row.ID = r.id;
        row.BigEquipTypeID = r.category;
        row.SmallEquipType = static_cast<int16_t>(r.slot);
        row.layerIndex01 = static_cast<int16_t>(r.layer);
        row.colorId = static_cast<int16_t>(r.colorId);
        row.aminType = r.anim;
        row.num_frames = r.frames;
        row.tim_frames = r.frameTime;
        row.loop_Sum = r.loops;
        row.tim_Delay = r.delay;
        CommonData& common = CommonData::Instance();
        common.DressTableData()[r.id] = row;
        // For example 9000 % 1000 is 0, so 9000 becomes the DeleteID of the trousers category,
        // while 9001 stays an ordinary item. A category without such a row would get no path
        // entry.
        if (r.id % 1000 == 0) {
            PathJsonObject& path = common.DressPath[static_cast<int>(r.category)];
            path.ID = static_cast<int>(r.category);
            path.DeleteID = r.id;
        }
        DressData::Instance().DressAllGridItem()[r.id] = std::make_shared<DressItem>(row);
    }

    DressItem& Cell(int id) { return DressData::Instance().GridItem(id); }
    // Acts at once, outside any frame. Use ClickFrame when a click has to happen during Update.
    void Click(int id) { DressItemMgr::Instance().OnClickDressItem(Cell(id)); }
    // Queues clicks for the next frame's Update and runs that frame.
    void ClickFrame(const std::vector<int>& ids) {
        // All ids of one call run in the same Update, so they count as one step and nothing
        // replaced is destroyed between them. The id 0 stands for clearing everything. Each id is
        // captured by value because the action runs only in RunFrame below.
        for (int id : ids)
            clicker->queued.push_back([this, id] {
                if (id == 0)
                    DressItemMgr::Instance().ClearAll(false);
                else
                    Click(id);
            });
        eng->RunFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng->RunFrame();
    }
    // What a freshly opened screen does, run as the screen runs it.
    void OpenLikeTheScreen() {
        clicker->queued.push_back([] { DressPanel::ClickOpeningCells(DressOpenType::Create); });
        eng->RunFrame();
    }

    std::vector<int> Selection() {
        std::vector<int> ids;
        for (auto& [category, slots] : DressData::Instance().DressThumbItemDict())
            for (auto& [slot, cell] : slots) ids.push_back(cell->m_table.ID);
        // The maps are walked by category and slot, so the ids are sorted to give tests a fixed
        // order to compare with.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<int> Highlighted() {
        std::vector<int> ids;
        // Looks only at the "take off" cell of each category, so a selected ordinary item does not
        // appear here.
        for (const auto& [category, path] : CommonData::Instance().DressPath)
            if (Cell(path.DeleteID).FrameSelected()) ids.push_back(path.DeleteID);
        return ids;
    }
    std::vector<std::string> HolderNames() {
        std::vector<std::string> names;
        // Children are listed in sibling order, which is the drawing order. Holders that have
        // become empty are included.
        for (const auto& child : roleNode->Children()) names.push_back(child->Name());
        return names;
    }
    RoleItem* Layer(int id) {
        auto& dict = DressData::Instance().RoleItemDict();
        // Uses find and not the index operator, since asking about an item that is not worn must
        // not add an entry for it.
        auto it = dict.find(id);
        return it == dict.end() ? nullptr : it->second;
    }
    static engine::Image* OverlayOf(RoleItem* item) {
        // Accepts null, so OverlayOf(Layer(id)) can be written for an item that may not be worn.
        // The overlay is taken to be the first child of the layer object.
        if (!item || item->node()->ChildCount() == 0) return nullptr;
        return item->node()->GetChild(0)->GetComponent<engine::Image>();
    }
    static std::string SpriteName(const engine::Image* image) {
        // An absent image and an image without a sprite give the same text, so a comparison with
        // an expected name fails cleanly instead of crashing.
        return image && image->sprite() ? image->sprite()->name : std::string("<none>");
    }

    std::unique_ptr<engine::Engine> eng;
    // This pointer and the three below are borrowed: LoaderManager owns the loader and the scene
    // owns the nodes. A test that destroys the character must set roleNode and composer again.
    NamedLoader* loader = nullptr;
    Clicker* clicker = nullptr;
    engine::Node* roleNode = nullptr;
    DressRole* composer = nullptr;
    std::filesystem::path dataDir_;
    // Static because a new fixture object is made for each test; an ordinary member would start
    // from 0 each time.
    static inline int counter_ = 0;
};

}  // namespace dresstest
