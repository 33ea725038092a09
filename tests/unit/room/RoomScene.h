/*
 * Builds the base fixture for the room tests, with recorders in place of analytics, adverts and
 * the windows the room would open. SetUp puts these into static hooks of RoomPanel and into the
 * two controllers, all of it state shared across tests, and TearDown empties it again. A test
 * opens the room through PanelController, acts by posting pointer events or calling the managers,
 * and runs frames so that the engine handles them. Results are then read from the room's own
 * singletons, from the recorders' lists, or from the saved file.
 */
#pragma once
// The room screen, headless: the panel test scene (the game's UI root on a 1080 x 1920 screen, the
// shipped tables, resources and atlas loader, a data folder and preference store of its own), the
// room's and dress screen's components, and the hooks the room reaches other screens through
// recorded instead of opening them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsFacade.h"
#include "ads/Analytics.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LanguageManager.h"
#include "data/LocalDataManager.h"
#include "data/PrefsData.h"
#include "dress/DressComponents.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/FontSystem.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "room/RoomCharacters.h"
#include "room/RoomComponents.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/PanelController.h"
#include "unit/shell/PanelTestScene.h"

namespace roomtest {

// The number becomes SaveNameID, the value a saved room object of type Body carries to name its
// character.
inline LocalRoleData Character(int number, std::vector<int32_t> items, const char* name = "Mia") {
    LocalRoleData r;
    r.SaveNameID = number;
    r.BodyColor = 1;
    r.HairColor = "D96E9A";
    r.NickName = name;
    for (int id : items) r.RoleDataIDList().Add(id);
    return r;
}

// Events as "name key=value" for integer properties.
struct Recorder : IAnalytics {
    std::vector<std::string> events;
    void InitAnalytics() override {}
    void SetProperty(const std::string&, const std::any&, PropertyType) override {}
    void EventTrack(const std::string& name) override { events.push_back(name); }
    void EventTrack(const std::string& name, const std::map<std::string, std::any>& values) override {
        std::string line = name;
        // The map hands out its keys sorted, so the line has a fixed form such as "RewardItem
        // Room=30020". A value that is not an int makes any_cast throw.
        for (const auto& [k, v] : values) line += " " + k + "=" + std::to_string(std::any_cast<int>(v));
        events.push_back(line);
    }
};
struct Interstitials : IAds {
    int shown = 0;
    void InitAds() override {}
    // Returns false and drops the callback, so no reward comes from here; tests run pendingReward
    // instead.
    bool PlayStimulateAds(Callback, const std::string&) override { return false; }
    void PlayInsertAds(Callback, const std::string&) override { ++shown; }
    void ShowBanner(int) override {}
    void HideBanner() override {}
    void JumpToPrivacyPolicyView() override {}
    void JumpToUserAgreementView() override {}
};

class RoomScene : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        dataDir = DataDir();
        // SaveCharacter writes into this folder.
        std::filesystem::create_directories(dataDir / "BodyDir");
        RegisterDressComponents();
        RegisterRoomComponents();

        // The hooks capture this fixture, so they must not outlive it; TearDown empties them.
        RoomPanel::openDressScreen = [this](DressOpenType type, int id) {
            dressOpenings.push_back({type, id});
        };
        // The reward is kept, not run, so the test chooses when the video counts as watched.
        // Another locked cell replaces it.
        RoomPanel::openUnlockWindow = [this](std::function<void()> reward, RoomMoveType, int id) {
            unlockWindows.push_back(id);
            pendingReward = std::move(reward);
        };
        // What should follow the window is queued in order, and happens only when a test calls it.
        RoomPanel::openCongratulation = [this](RoomMoveType, int id, std::function<void()> then) {
            congratulations.push_back(id);
            afterCongratulations.push_back(std::move(then));
        };
        analytics = std::make_shared<Recorder>();
        AnalyticsController::Instance().analyticsInstance = analytics;
        ads = std::make_shared<Interstitials>();
        AdsController::Instance().AdsInstance = ads;
    }

    void TearDown() override {
        PanelScene::TearDown();
        RoomPanel::openDressScreen = {};
        RoomPanel::openUnlockWindow = {};
        RoomPanel::openCongratulation = {};
        AnalyticsController::ResetInstance();
        AdsController::ResetInstance();
        // The catalogue and its cells belong to this singleton; dropping it lets the next test
        // build its own.
        RoomData::ResetInstance();
        engine::Log::SetSink({});
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng->RunFrame();
    }
    // Opens the room screen (built behind the loading screen) and returns it.
    RoomPanel* OpenRoom() {
        PanelController::Instance().Open<RoomPanel>();
        Frames(3);
        return PanelController::Instance().Get<RoomPanel>();
    }
    void CloseRoom() {
        PanelController::Instance().Close(RoomPanel::Name());
        // RoomData is gone after this, so references to it or to its cells must be fetched anew
        // once the room is reopened.
        Frames(2);
    }
    void SaveCharacter(const LocalRoleData& r) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(LocalDataManager::Instance().SaveData(r, "/BodyDir/BodySave_"));
    }
    // at() throws for an id that has no cell, so a wrong id fails at once.
    RoomGridItem& Cell(int id) { return *RoomData::Instance().RoomAllGridItem().at(id); }
    engine::Node& Content() { return *RoomPanel::_instance->Content; }
    std::vector<std::string> ContentNames() {
        std::vector<std::string> names;
        // An object being deleted can still be among the children, and is not counted here.
        // ChildCount has no such filter, so tests run a frame before using it.
        for (const auto& c : Content().Children())
            if (!c->IsDestroying()) names.push_back(c->Name());
        return names;
    }
    // Pointer at screen pixels (y down), one frame per event.
    void Press(float x, float y) { Pointer(engine::PointerAction::Down, x, y); }
    void Move(float x, float y) { Pointer(engine::PointerAction::Move, x, y); }
    void Release(float x, float y) { Pointer(engine::PointerAction::Up, x, y); }
    void Pointer(engine::PointerAction a, float x, float y) {
        eng->PostPointer(a, x, y);
        eng->RunFrame();
    }
    void Drag(float x0, float y0, float x1, float y1) {
        Press(x0, y0);
        // Four equal steps: from x 0 to 100 the moves are at 25, 50, 75 and 100. An object starts
        // following at the first one, so it travels 75, not 100.
        for (int i = 1; i <= 4; ++i) Move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        Release(x1, y1);
    }
    // Screen pixel of a node's pivot.
    engine::Vec2 ScreenOf(engine::Node& n) {
        const engine::Vec2 w = n.Position();
        // Node positions count y upwards and pointer events downwards: y 1900 becomes pixel 20.
        // This holds only while the screen is 1920 high.
        return {w.x, 1920 - w.y};
    }
    std::optional<LocalRoomData> SavedRoom() {
        return LocalDataManager::Instance().ReadData<LocalRoomData>("/RoomSave_0.data");
    }

    std::filesystem::path dataDir;
    struct Opening {
        DressOpenType type;
        int id;
    };
    std::vector<Opening> dressOpenings;
    std::vector<int> unlockWindows, congratulations;
    std::vector<std::function<void()>> afterCongratulations;  // what each congratulation runs once closed
    std::shared_ptr<Recorder> analytics;
    std::shared_ptr<Interstitials> ads;
    std::function<void()> pendingReward;
};

}  // namespace roomtest
