#pragma once
// The player's progress kept in the preference store: characters made, where the next room object
// goes, the music switch, advert unlocks and book advert counts. The two counters and the switch
// are cached and read from the store only while they hold their unread state.
#include <string>
#include <vector>

class GameData {
public:
    int BodySaveSum();
    void SetBodySaveSum(int value);
    // The number for a new character, taken for good: one above both "BodySaveSum" and every
    // character file present, with the counter brought up to it. Numbers only grow; one that
    // ends up unused (a failed save) is skipped, never handed out again.
    int NewCharacterNumber();

    int RoomPos();
    // Values of 300 and above start again at 0.
    void SetRoomPos(int value);

    // The room the player was last in (0 when none was chosen, or the stored number is not a
    // room), and a room's own name (empty: it has none and shows its default).
    int CurrentRoom();
    void SetCurrentRoom(int room);
    std::string RoomName(int room);
    void SetRoomName(int room, const std::string& name);

    bool MusicSwitch();
    // Stored inverted (0 = on) and announced on the bus on every assignment, changed or not.
    void SetMusicSwitch(bool value);

    std::vector<int> GetDressItem();
    void SetDressItem(int addValue);
    std::vector<int> GetRoomItem();
    void SetRoomItem(int addValue);

    // Whether the player has seen the hint kept under preference `key`; marking it is durable.
    bool SeenHint(const char* key);
    void MarkHintSeen(const char* key);

    int GetBookSuit(int BookID);
    // One more advert watched towards the book entry.
    void SetBookSuit(int BookID);

private:
    int bodySaveSum = -1;
    int roomPos = -1;
    bool musicSwitch = true;
};
