#pragma once
// Reads and writes the save files: characters and the room, each one MS-NRBF object graph in a
// file under the persistent data folder. Only the game's own record classes are understood; a
// file holding anything else reads as nothing.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/SingleTon.h"
#include "data/LocalRoleData.h"
#include "data/LocalRoomData.h"

template <typename T>
concept SaveRecord = std::same_as<T, LocalRoleData> || std::same_as<T, LocalRoomData>;

class LocalDataManager : public SingleTon<LocalDataManager> {
public:
    // Writes the record to P + "/" + pathName + SaveNameID + ".data" (P the persistent data
    // folder; doubled "/" count as one). The folder must exist. The new file replaces the old one
    // in a single step, so a failed or interrupted save leaves the previous file whole. On failure
    // logs "Write:" and the reason, and returns false.
    template <SaveRecord T>
    bool SaveData(const T& data, const std::string& pathName);

    // Reads P + "/" + pathName. Nothing when the file is missing, unreadable, malformed or holds
    // another kind of record; a file that is there but cannot be read is named in a warning with
    // the reason (a missing one is an ordinary answer, and says nothing).
    template <SaveRecord T>
    std::optional<T> ReadData(const std::string& pathName);

    // The bytes of a save file and back, for tools and tests. Decode gives nothing for a stream
    // that isn't a T, and puts the reason in whyNot when asked.
    template <SaveRecord T>
    static std::vector<uint8_t> Encode(const T& data);
    template <SaveRecord T>
    static std::optional<T> Decode(std::span<const uint8_t> bytes, std::string* whyNot = nullptr);
    // The same through the general NRBF writer and reader (an object graph in between). Encode
    // and Decode write and read the records' own layout directly, and leave every other stream
    // to the general reader; these are what they must agree with, for tests and the fuzzer.
    template <SaveRecord T>
    static std::vector<uint8_t> EncodeGraph(const T& data);
    template <SaveRecord T>
    static std::optional<T> DecodeGraph(std::span<const uint8_t> bytes, std::string* whyNot = nullptr);

    // Writes `bytes` to `path` anywhere (the developer tool's saves) the way SaveData writes a save:
    // staged beside it as ".<name>.part", synced, renamed over it, the folder synced. Throws
    // std::runtime_error naming the step that failed; the old file is then whole.
    static void WriteFileAt(const std::string& path, std::span<const uint8_t> bytes);

    // The character number a file in "BodyDir" answers to: only "BodySave_<n>.data" with n in
    // decimal without leading zeros is a character; anything else is not ours to list or delete.
    static std::optional<int> CharacterNumberOf(std::string_view fileName);
    // The highest number among the character files present (0 when there are none).
    static int HighestCharacterNumber();
    // Removes the staging files that saves of earlier runs left in the staging folder (their
    // writers are gone); returns how many. Call with the data folder's lock held.
    static int RemoveStaleStaging();
    // Small files beside the records, holding what a record cannot (how a room's objects are
    // sized and turned, the colours of a character's clothes): written to P + "/" + relative
    // exactly as a save is written, so a failed or interrupted write leaves the old file whole
    // (false and a "Write:" line then). Reading gives nothing for a missing file, one that is not
    // a plain file, or one larger than `limit`. Removing a file that is not there is no failure.
    static bool SaveSideFile(const std::string& relative, std::span<const uint8_t> bytes);
    static std::optional<std::vector<uint8_t>> ReadSideFile(const std::string& relative, size_t limit);
    static bool RemoveSideFile(const std::string& relative);

    // P + "/" + relative with runs of "/" folded into one.
    static std::string DataPath(const std::string& relative);

    // The library the record classes are written in.
    static constexpr const char* RecordLibrary =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    // Saves are assembled here, in the data folder itself but outside every folder the game
    // lists, then moved into place.
    static constexpr const char* StagingFolder = ".tmp";
};

template <>
std::vector<uint8_t> LocalDataManager::Encode(const LocalRoleData& data);
template <>
std::vector<uint8_t> LocalDataManager::Encode(const LocalRoomData& data);
template <>
std::vector<uint8_t> LocalDataManager::EncodeGraph(const LocalRoleData& data);
template <>
std::vector<uint8_t> LocalDataManager::EncodeGraph(const LocalRoomData& data);
template <>
std::optional<LocalRoleData> LocalDataManager::DecodeGraph(std::span<const uint8_t> bytes,
                                                           std::string* whyNot);
template <>
std::optional<LocalRoomData> LocalDataManager::DecodeGraph(std::span<const uint8_t> bytes,
                                                           std::string* whyNot);
template <>
std::optional<LocalRoleData> LocalDataManager::Decode(std::span<const uint8_t> bytes, std::string* whyNot);
template <>
std::optional<LocalRoomData> LocalDataManager::Decode(std::span<const uint8_t> bytes, std::string* whyNot);

extern template bool LocalDataManager::SaveData(const LocalRoleData&, const std::string&);
extern template bool LocalDataManager::SaveData(const LocalRoomData&, const std::string&);
extern template std::optional<LocalRoleData> LocalDataManager::ReadData(const std::string&);
extern template std::optional<LocalRoomData> LocalDataManager::ReadData(const std::string&);
