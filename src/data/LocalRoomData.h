#pragma once
// A saved room: "RoomSave_<n>.data" for room n (room 0 the first game's one room), holding the
// background and the placed objects. How they are sized and turned lives beside it (RoomLooks.h).
#include <optional>
#include <string>

#include "data/GameEnums.h"
#include "data/LocalData.h"

// One placed object. For a Body the character shown is the file named by SaveNameID.
struct LocalRoomDataItem : LocalData {
    // Position in the room's object layer, in UI units.
    float posX = 0.0f;
    float posY = 0.0f;
    RoomMoveType type{};
    // Room table id; 0 for a Body.
    int32_t ID = 0;
    // What was typed into a Chat bubble; null for the other kinds.
    std::optional<std::string> Text;

    bool operator==(const LocalRoomDataItem&) const = default;
};

struct LocalRoomData : LocalData {
    // Room table id of the background (category Bg).
    int32_t BGID = 0;
    // Placed objects from back to front. A file may hold null here.
    std::optional<SaveList<LocalRoomDataItem>> localRoomDataItems = SaveList<LocalRoomDataItem>();

    bool operator==(const LocalRoomData&) const = default;
};
