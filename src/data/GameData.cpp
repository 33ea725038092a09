#include "data/GameData.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/EventCenter.h"
#include "data/ConstClass.h"
#include "data/LocalDataManager.h"
#include "data/PrefsData.h"

namespace {
PrefsData& Prefs() {
    return PrefsData::Instance();
}
std::string BookKey(int BookID) {
    return ConstClass::BookAdsID + std::to_string(BookID);
}
}  // namespace

int GameData::BodySaveSum() {
    // -1 marks a value not read yet; a missing key reads as 0.
    if (bodySaveSum == -1) bodySaveSum = Prefs().GetInt(ConstClass::BodySaveSum, 0);
    return bodySaveSum;
}

void GameData::SetBodySaveSum(int value) {
    bodySaveSum = value;
    Prefs().SetInt(ConstClass::BodySaveSum, bodySaveSum);
}

int GameData::NewCharacterNumber() {
    // Above the stored counter and above every character file present: a store that was lost,
    // reset or damaged (and moved aside) must not hand out a number a file already carries.
    int highest =
        std::max(Prefs().GetInt(ConstClass::BodySaveSum, 0), LocalDataManager::HighestCharacterNumber());
    if (bodySaveSum != -1) highest = std::max(highest, bodySaveSum);
    if (highest == std::numeric_limits<int>::max())
        throw std::runtime_error("no character number is left above " + std::to_string(highest));
    SetBodySaveSum(highest + 1);
    return highest + 1;
}

int GameData::RoomPos() {
    if (roomPos == -1) roomPos = Prefs().GetInt(ConstClass::RoomPos, 0);
    return roomPos;
}

void GameData::SetRoomPos(int value) {
    // 299 is kept, while 300 becomes 0.
    roomPos = value < 300 ? value : 0;
    Prefs().SetInt(ConstClass::RoomPos, roomPos);
}

int GameData::CurrentRoom() {
    const int room = Prefs().GetInt(ConstClass::RoomCurrent, 0);
    return room >= 0 && room < ConstClass::RoomCount ? room : 0;
}

void GameData::SetCurrentRoom(int room) {
    Prefs().SetInt(ConstClass::RoomCurrent, room);
}

std::string GameData::RoomName(int room) {
    return Prefs().GetString(ConstClass::RoomName + std::to_string(room), "");
}

void GameData::SetRoomName(int room, const std::string& name) {
    Prefs().SetString(ConstClass::RoomName + std::to_string(room), name);
}

bool GameData::MusicSwitch() {
    // Once switched off the copy stays off for the run; while on, the store has the last word.
    if (!musicSwitch) return false;
    // A missing key reads as 0, so music starts switched on.
    musicSwitch = Prefs().GetInt(ConstClass::MusicSwitch, 0) == 0;
    return musicSwitch;
}

void GameData::SetMusicSwitch(bool value) {
    musicSwitch = value;
    Prefs().SetInt(ConstClass::MusicSwitch, value ? 0 : 1);
    // Sent after the copy and the store are updated, so listeners that query the switch see the
    // new value. Listeners must take exactly one bool.
    EventCenter::Broadcast(EventType::Music, value);
}

std::vector<int> GameData::GetDressItem() {
    return Prefs().GetIntList(ConstClass::DressItem);
}
void GameData::SetDressItem(int addValue) {
    // An item is unlocked once: a second reward for it (another video, a late one) adds nothing.
    const std::vector<int> have = GetDressItem();
    if (std::find(have.begin(), have.end(), addValue) != have.end()) return;
    Prefs().SetList(ConstClass::DressItem, addValue);
}

std::vector<int> GameData::GetRoomItem() {
    return Prefs().GetIntList(ConstClass::RoomItem);
}
void GameData::SetRoomItem(int addValue) {
    const std::vector<int> have = GetRoomItem();
    if (std::find(have.begin(), have.end(), addValue) != have.end()) return;
    Prefs().SetList(ConstClass::RoomItem, addValue);
}

int GameData::GetBookSuit(int BookID) {
    return Prefs().GetInt(BookKey(BookID), 0);
}
void GameData::SetBookSuit(int BookID) {
    // Reads the stored count and writes it back one higher; the first call stores 1.
    Prefs().SetInt(BookKey(BookID), GetBookSuit(BookID) + 1);
}

bool GameData::SeenHint(const char* key) {
    return Prefs().GetInt(key, 0) != 0;
}
void GameData::MarkHintSeen(const char* key) {
    Prefs().SetInt(key, 1);
}
