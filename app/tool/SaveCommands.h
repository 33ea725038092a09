#pragma once
// Save files and the preference store as JSON, for tests and for looking into a player's data.
#include <string>

#include <nlohmann/json.hpp>

#include "data/LocalRoleData.h"
#include "data/LocalRoomData.h"
#include "data/RoomLooks.h"

// A save as JSON: {"class": "LocalRoleData" or "LocalRoomData", every member by its name, lists as
// arrays (null when the file holds none), room items as objects, "type" as its number}. Floats
// that JSON can't hold are the strings "NaN", "Infinity" and "-Infinity". The backing array's
// length and the change counter of each list go under "lists" so a file written back from the
// JSON has the same bytes; without them a list is laid out as if its items were added one by one.
nlohmann::ordered_json SaveToJson(const LocalRoleData& role);
nlohmann::ordered_json SaveToJson(const LocalRoomData& room);
// The file beside a room's record ("RoomSave_<n>.looks"): {"class": "RoomLooks", "version", "items":
// [{"type", "key", "scale", "rotation", "flipped"}, ...]}, one item per object of the record.
nlohmann::ordered_json LooksToJson(const RoomLooks& looks, int version);

// Either record, from the JSON above. Throws SaveJsonError naming the JSON path of the problem.
struct SaveFromJsonResult {
    bool isRoom = false;
    LocalRoleData role;
    LocalRoomData room;
};
SaveFromJsonResult SaveFromJson(const nlohmann::json& json);

struct SaveJsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

//   save dump FILE     the save file (or a room's looks file) as JSON on standard output
//   save write FILE    the JSON on standard input written to FILE with the crash-safe write
//   prefs dump DIR     the preference store of a data folder, read-only
// 0 on success, 1 for bad input (named on standard error; nothing is changed).
int SaveDumpCommand(const std::string& file);
int SaveWriteCommand(const std::string& file);
int PrefsDumpCommand(const std::string& dataDir);
