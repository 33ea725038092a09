#include "room/RoomComponents.h"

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
    // The dress screen leads here after a save; a game without it yet starts in the room, so the
    // room can be played and tested on its own.
    if (!StartPanel::onStart) StartPanel::onStart = [] { RoomPanel::Open(); };
}
