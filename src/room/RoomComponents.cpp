#include "room/RoomComponents.h"

#include <any>
#include <filesystem>
#include <system_error>
#include <utility>

#include "book/AdsCongratulaPanel.h"
#include "book/BookPanel.h"
#include "book/ItemAdsWindows.h"
#include "data/LocalDataManager.h"
#include "dress/DressPanel.h"
#include "engine/Template.h"
#include "room/RoomCharacters.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"
#include "shell/StartPanel.h"

void RegisterRoomComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<RoomMoveItem>("RoomMoveItem");
    registry.Register<RoomGridRole>("RoomGridRole");
    registry.Register<RoomRole>("RoomRole");
    GameLanuch::sceneResets["RoomData"] = [] { RoomData::ResetInstance(); };
    GameLanuch::sceneResets["RoomItemMgr"] = [] { RoomItemMgr::ResetInstance(); };

    // The dress screen comes here after saving or leaving; the room goes back to it to add a
    // character or edit one.
    DressPanel::openRoomScreen = [] { RoomPanel::Open(); };
    RoomPanel::openDressScreen = [](DressOpenType type, int saveId) {
        PanelController::Instance().Open<DressPanel>({std::any(type), std::any(saveId)});
    };
    RoomPanel::openBook = [] { PanelController::Instance().Open<BookPanel>(); };
    // The start screen's way home: offered once there is a character (or a room) to come back to.
    StartPanel::hasRoom = [] {
        if (!ListSavedCharacters().empty()) return true;
        // A room decorated without characters is a home too: any room's file.
        std::error_code ec;
        for (std::filesystem::directory_iterator it(LocalDataManager::DataPath(""), ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("RoomSave_", 0) == 0 && name.size() > 14 &&
                name.compare(name.size() - 5, 5, ".data") == 0)
                return true;
        }
        return false;
    };
    StartPanel::onMyRoom = [] { RoomPanel::Open(); };
    // The last argument tells the windows the item is a room object.
    RoomPanel::openUnlockWindow = [](std::function<void()> reward, RoomMoveType category, int id) {
        PanelController::Instance().Open<ItemAdsWindows>(
            {std::any(std::move(reward)), std::any(category), std::any(id), std::any(1)});
    };
    RoomPanel::openCongratulation = [](RoomMoveType category, int id, std::function<void()> then) {
        PanelController::Instance().Open<AdsCongratulaPanel>(
            {std::any(category), std::any(id), std::any(1), std::any(std::move(then))});
    };
}
