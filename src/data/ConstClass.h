#pragma once
// Fixed names and numbers the game shares between its parts: preference keys, save file names and
// the rating delay.
class ConstClass {
public:
    // Preference keys.
    static constexpr const char* BodySaveSum = "BodySaveSum";
    static constexpr const char* RoomPos = "RoomPos";
    static constexpr const char* MusicSwitch = "MusicSwitch";
    static constexpr const char* DressItem = "DressItem";
    static constexpr const char* RoomItem = "RoomItem";
    // The room the player was last in, and (followed by its number: RoomName2) a room's own name.
    static constexpr const char* RoomCurrent = "RoomCurrent";
    static constexpr const char* RoomName = "RoomName";
    // Followed by the book entry's id in decimal: BookAdsID3.
    static constexpr const char* BookAdsID = "BookAdsID";
    // Hints a new player sees once: the dress screen's first-run hint and the tab row's scroll
    // hint (1 once seen).
    static constexpr const char* HintFirstRun = "HintFirstRun";
    static constexpr const char* HintTabScroll = "HintTabScroll";

    // Save files under the persistent data folder.
    static constexpr const char* BodyDir = "/BodyDir";
    static constexpr const char* BodySave = "/BodySave_";
    static constexpr const char* RoomSave = "RoomSave_";
    // Rooms the player can keep, numbered 0 to RoomCount - 1; room 0 is the first game's one room.
    static constexpr int RoomCount = 6;

    // Seconds the player must be away in the store before the rate award is offered.
    static constexpr float RateTime = 5.0f;
};
