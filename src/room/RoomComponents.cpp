#include "room/RoomComponents.h"

#include <any>
#include <utility>

#include "book/AdsCongratulaPanel.h"
#include "book/BookPanel.h"
#include "book/ItemAdsWindows.h"
#include "dress/DressPanel.h"
#include "engine/Template.h"
#include "room/RoomCharacters.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"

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
    // The last argument tells the windows the item is a room object.
    RoomPanel::openUnlockWindow = [](std::function<void()> reward, RoomMoveType category, int id) {
        PanelController::Instance().Open<ItemAdsWindows>({std::any(std::move(reward)), std::any(category), std::any(id), std::any(1)});
    };
    RoomPanel::openCongratulation = [](RoomMoveType category, int id) {
        PanelController::Instance().Open<AdsCongratulaPanel>({std::any(category), std::any(id), std::any(1)});
    };
}
