/*
 * Shows save records and preferences as JSON, and turns JSON back into a save record. Dumping
 * decodes the bytes into a record and SaveToJson lays it out; writing goes the other way, through
 * SaveFromJson and the strict readers below, which throw SaveJsonError with the path of the first
 * problem. The two directions must agree on member names and on how null, special floats and list
 * layouts are spelled, or a dumped save can no longer be written back. Commands report problems on
 * standard error and return 1.
 */
#include "SaveCommands.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "data/LocalDataManager.h"
#include "data/RoleColors.h"
#include "data/RoomLooks.h"
#include "platform/NrbfFormat.h"
#include "platform/PrefsStore.h"
#include "platform/SideFile.h"

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// The shortest text that reads back as the same float, as a JSON number.
ordered_json FloatJson(float value) {
    // JSON has no number for these, so they become texts; FloatFrom accepts the same three
    // spellings.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    // to_chars gives the shortest digits that identify the float, and strtod makes a double of
    // those digits. So 0.1f prints as 0.1, where widening it directly would print
    // 0.10000000149011612.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::strtod(std::string(text, end).c_str(), nullptr);
}

ordered_json StringJson(const std::optional<std::string>& s) {
    return s ? ordered_json(*s) : ordered_json(nullptr);
}

// Keeps the stored capacity and version beside the items, so that ListFrom can rebuild the list
// with the same layout and not just the same contents.
template <typename T>
ordered_json LayoutJson(const SaveList<T>& list) {
    return {{"capacity", list.Capacity()}, {"version", list.Version()}};
}

// ---- Reading the JSON back, with the path of every problem ----

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    // Gives texts such as "$.roleData[2]: expected an integer, found string".
    throw SaveJsonError(path + ": " + problem);
}

std::string Member(const std::string& path, const std::string& name) {
    return path + "." + name;
}

// A member that is present but null is returned, not refused; whether null is allowed is up to the
// reader of the value. The reference points into `object` and lasts as long as the document does.
const json& Need(const json& object, const std::string& path, const std::string& name) {
    auto it = object.find(name);
    if (it == object.end()) Fail(Member(path, name), "missing");
    return *it;
}

// Refuses members outside `names`, so a misspelt one is reported and not silently ignored. It does
// not ask for the names to be present, which is left to Need. As it also checks that the value is
// an object, it runs before the members are read.
void OnlyMembers(const json& object, const std::string& path, std::initializer_list<const char*> names) {
    if (!object.is_object()) Fail(path, "expected an object, found " + std::string(object.type_name()));
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* n : names) known = known || key == n;
        if (!known) Fail(Member(path, key), "unknown member");
    }
}

int32_t Int32From(const json& v, const std::string& path) {
    // A number written with a fraction, even 5.0, is a float to the JSON library and is refused.
    if (!v.is_number_integer()) Fail(path, "expected an integer, found " + std::string(v.type_name()));
    // The library keeps non-negative numbers from parsed text as unsigned, so they need a test of
    // their own. Read as signed, 18446744073709551615 would turn into -1 and pass; here it is
    // refused, as is 3000000000, while 2147483647 is accepted.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            Fail(path, v.dump() + " is out of range for a 32-bit integer");
    } else if (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
               v.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        Fail(path, v.dump() + " is out of range for a 32-bit integer");
    }
    return static_cast<int32_t>(v.get<int64_t>());
}

float FloatFrom(const json& v, const std::string& path) {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        Fail(path, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\", found \"" + s + "\"");
    }
    if (!v.is_number()) Fail(path, "expected a number, found " + std::string(v.type_name()));
    const double d = v.get<double>();
    // Checked before the cast, because converting a double beyond the range of float is undefined.
    // 1e39 is refused; a value within range is rounded to the nearest float.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        Fail(path, v.dump() + " is out of range for a 32-bit float");
    return static_cast<float>(d);
}

// Null and "" stay different: null gives no string, "" gives an empty one.
std::optional<std::string> StringFrom(const json& v, const std::string& path) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) Fail(path, "expected a string or null, found " + std::string(v.type_name()));
    return v.get<std::string>();
}

// The stored layout of the list at `name`, when the JSON gives one.
template <typename T>
SaveList<T> ListFrom(std::vector<T> items, const json& root, const std::string& name) {
    const std::string path = "$.lists." + name;
    const auto lists = root.find("lists");
    // Without a stored layout the list is filled through Add, so its capacity and version are what
    // adding the items produces. This lets hand-written JSON leave "lists" out. Both callers run
    // CheckLists first, so "lists" is known to be an object here.
    if (lists == root.end() || !lists->contains(name)) {
        SaveList<T> list;
        for (T& item : items) list.Add(std::move(item));
        return list;
    }
    const json& layout = (*lists)[name];
    OnlyMembers(layout, path, {"capacity", "version"});
    const int32_t capacity = Int32From(Need(layout, path, "capacity"), path + ".capacity");
    const int32_t version = Int32From(Need(layout, path, "version"), path + ".version");
    // The size is compared as a signed 64-bit number, so a negative capacity is refused too, even
    // for an empty list. For example, capacity 2 with 3 items fails, and capacity 4 with 3 items
    // passes.
    if (capacity < static_cast<int64_t>(items.size()))
        Fail(path + ".capacity", std::to_string(capacity) + " is below the " + std::to_string(items.size()) +
                                     " items of the list");
    return SaveList<T>::FromStored(std::move(items), capacity, version);
}

// A record has a single list, so "lists" may hold only that name. "lists" itself is optional.
void CheckLists(const json& root, const std::string& listName, bool listPresent) {
    const auto lists = root.find("lists");
    if (lists == root.end()) return;
    OnlyMembers(*lists, "$.lists", {listName.c_str()});
    // A null list has nowhere to keep a capacity or a version, so a layout for it is a
    // contradiction in the input.
    if (lists->contains(listName) && !listPresent)
        Fail("$.lists." + listName, "a layout for a list that is null");
}

// Every member of the record must be present, while "lists" and the two colour members may be
// missing. The first problem throws, so no half-read record is returned.
LocalRoleData RoleFrom(const json& j) {
    // "colours" and "coloursError" show the colour file beside the record; the record leaves them be.
    OnlyMembers(j, "$",
                {"class", "BodyColor", "HairColor", "NickName", "roleData", "SaveNameID", "lists", "colours",
                 "coloursError"});
    LocalRoleData role;
    role.BodyColor = Int32From(Need(j, "$", "BodyColor"), "$.BodyColor");
    role.HairColor = StringFrom(Need(j, "$", "HairColor"), "$.HairColor");
    role.NickName = StringFrom(Need(j, "$", "NickName"), "$.NickName");
    const json& ids = Need(j, "$", "roleData");
    CheckLists(j, "roleData", !ids.is_null());
    if (!ids.is_null()) {
        if (!ids.is_array())
            Fail("$.roleData", "expected an array or null, found " + std::string(ids.type_name()));
        std::vector<int32_t> items;
        // The index goes into the path, so a bad entry can be found in a long list.
        for (size_t i = 0; i < ids.size(); ++i)
            items.push_back(Int32From(ids[i], "$.roleData[" + std::to_string(i) + "]"));
        role.roleData = ListFrom(std::move(items), j, "roleData");
    }
    role.SaveNameID = Int32From(Need(j, "$", "SaveNameID"), "$.SaveNameID");
    return role;
}

LocalRoomDataItem ItemFrom(const json& j, const std::string& path) {
    OnlyMembers(j, path, {"posX", "posY", "type", "ID", "Text", "SaveNameID"});
    LocalRoomDataItem item;
    item.posX = FloatFrom(Need(j, path, "posX"), path + ".posX");
    item.posY = FloatFrom(Need(j, path, "posY"), path + ".posY");
    // The number is carried over without a check that it names a known type, as SaveToJson writes
    // it as a plain number too.
    item.type = static_cast<RoomMoveType>(Int32From(Need(j, path, "type"), path + ".type"));
    item.ID = Int32From(Need(j, path, "ID"), path + ".ID");
    item.Text = StringFrom(Need(j, path, "Text"), path + ".Text");
    item.SaveNameID = Int32From(Need(j, path, "SaveNameID"), path + ".SaveNameID");
    return item;
}

LocalRoomData RoomFrom(const json& j) {
    OnlyMembers(j, "$", {"class", "BGID", "localRoomDataItems", "SaveNameID", "lists"});
    LocalRoomData room;
    room.BGID = Int32From(Need(j, "$", "BGID"), "$.BGID");
    const json& list = Need(j, "$", "localRoomDataItems");
    CheckLists(j, "localRoomDataItems", !list.is_null());
    // Cleared before the list is read, so null in the JSON gives a room without a list, whatever a
    // new LocalRoomData starts with.
    room.localRoomDataItems.reset();
    if (!list.is_null()) {
        if (!list.is_array())
            Fail("$.localRoomDataItems", "expected an array or null, found " + std::string(list.type_name()));
        std::vector<LocalRoomDataItem> items;
        for (size_t i = 0; i < list.size(); ++i)
            items.push_back(ItemFrom(list[i], "$.localRoomDataItems[" + std::to_string(i) + "]"));
        room.localRoomDataItems = ListFrom(std::move(items), j, "localRoomDataItems");
    }
    room.SaveNameID = Int32From(Need(j, "$", "SaveNameID"), "$.SaveNameID");
    return room;
}

std::string Dump(const ordered_json& j) {
    // Texts in saves and preferences have been through the readers' UTF-8 repair; the handler is
    // for any that were not.
    return j.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// Where every write of the tool goes: the game's own crash-safe replace, so a failed write
// leaves the old file whole.
void WriteSafely(const std::string& file, const std::vector<uint8_t>& bytes) {
    LocalDataManager::WriteFileAt(file, bytes);
}

// Returns the exit code, so a command can report and leave in one statement.
int Problem(const std::string& where, const std::string& what) {
    std::cerr << "wardrobe-tool: " << where << ": " << what << "\n";
    return 1;
}

}  // namespace

// The ordered JSON type keeps members in the order they are assigned here. RoleFrom refuses names
// it does not know, so a member added here must be added there as well.
nlohmann::ordered_json SaveToJson(const LocalRoleData& role) {
    ordered_json j;
    j["class"] = "LocalRoleData";
    j["BodyColor"] = role.BodyColor;
    j["HairColor"] = StringJson(role.HairColor);
    j["NickName"] = StringJson(role.NickName);
    // A missing list is null and an empty one is [], and reading back keeps them apart.
    j["roleData"] = role.roleData ? ordered_json(role.roleData->Items()) : ordered_json(nullptr);
    j["SaveNameID"] = role.SaveNameID;
    // The layout is written just when there is a list, which is what CheckLists demands on the way
    // back.
    if (role.roleData) j["lists"]["roleData"] = LayoutJson(*role.roleData);
    return j;
}

nlohmann::ordered_json SaveToJson(const LocalRoomData& room) {
    ordered_json j;
    j["class"] = "LocalRoomData";
    j["BGID"] = room.BGID;
    if (room.localRoomDataItems) {
        // Starts as an array, since a default JSON value is null and a room with an empty list
        // would look like a room without one.
        ordered_json items = ordered_json::array();
        for (const LocalRoomDataItem& item : *room.localRoomDataItems) {
            ordered_json o;
            o["posX"] = FloatJson(item.posX);
            o["posY"] = FloatJson(item.posY);
            o["type"] = static_cast<int32_t>(item.type);
            o["ID"] = item.ID;
            o["Text"] = StringJson(item.Text);
            o["SaveNameID"] = item.SaveNameID;
            items.push_back(std::move(o));
        }
        j["localRoomDataItems"] = std::move(items);
    } else {
        j["localRoomDataItems"] = nullptr;
    }
    j["SaveNameID"] = room.SaveNameID;
    if (room.localRoomDataItems) j["lists"]["localRoomDataItems"] = LayoutJson(*room.localRoomDataItems);
    return j;
}

// The version comes from the caller, as it is taken from the file's bytes and not from the decoded
// looks. This JSON is for viewing: SaveFromJson does not accept the class "RoomLooks".
nlohmann::ordered_json LooksToJson(const RoomLooks& looks, int version) {
    ordered_json j;
    j["class"] = "RoomLooks";
    j["version"] = version;
    ordered_json items = ordered_json::array();
    for (const RoomObjectLook& l : looks.items)
        items.push_back({{"type", static_cast<int32_t>(l.type)},
                         {"key", l.key},
                         {"scale", FloatJson(l.scale)},
                         {"rotation", FloatJson(l.rotation)},
                         {"flipped", l.flipped}});
    j["items"] = std::move(items);
    return j;
}

// The "class" member picks the reader, and isRoom tells the caller which of the two records was
// filled. A class that is not a string matches neither name and ends in the same error. Problems
// arrive as SaveJsonError.
SaveFromJsonResult SaveFromJson(const nlohmann::json& j) {
    if (!j.is_object()) Fail("$", "expected an object, found " + std::string(j.type_name()));
    const json& cls = Need(j, "$", "class");
    SaveFromJsonResult result;
    if (cls == "LocalRoleData") {
        result.role = RoleFrom(j);
    } else if (cls == "LocalRoomData") {
        result.isRoom = true;
        result.room = RoomFrom(j);
    } else {
        Fail("$.class", "expected \"LocalRoleData\" or \"LocalRoomData\", found " + cls.dump());
    }
    return result;
}

namespace {
// A colour file on its own: its items, and what in it does not count.
int ColoursDump(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::string why;
    std::vector<std::string> dropped;
    // Decoding can succeed while some entries are dropped; those are listed under "leftOut", so
    // the reader sees that the file holds more than its items.
    auto colors = RoleColors::Decode(bytes, &why, &dropped);
    if (!colors) return Problem(file, "not a colour file: " + why);
    nlohmann::ordered_json j;
    j["class"] = "colours";
    j["version"] = RoleColors::kVersion;
    // An explicit object makes a file without usable colours print {} and not null.
    j["items"] = nlohmann::ordered_json::object();
    for (const auto& [id, c] : *colors) j["items"][std::to_string(id)] = c;
    if (!dropped.empty()) j["leftOut"] = dropped;
    std::cout << Dump(j) << "\n";
    return 0;
}
}  // namespace

// The kind of file is found by trying: room looks by content, colours by file name, then the role
// record and the room record. The order matters, since the last two supply the error message when
// nothing fits.
int SaveDumpCommand(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Problem(file, std::string("cannot open: ") + std::strerror(errno));
    const size_t limit = platform::nrbf::Limits{}.maxBytes;
    std::vector<uint8_t> bytes;
    char buffer[65536];
    // The last read usually comes up short and fails, yet has still delivered bytes; testing
    // gcount keeps them. The next round then reads nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each block, so an oversized file is given up at most one 64 KiB block past
        // the limit, without being loaded whole.
        if (bytes.size() > limit)
            return Problem(file, "larger than " + std::to_string(limit) + " bytes, the most a save may hold");
    }
    // Reaching the end also stops the loop, so a real read error has to be told apart from it
    // here.
    if (in.bad()) return Problem(file, "cannot read");

    // The file beside a room's record: how its objects are sized, turned and mirrored.
    if (RoomLooksFile::Looks(bytes)) {
        std::string why;
        auto looks = RoomLooksFile::Decode(bytes, &why);
        if (!looks) return Problem(file, why);
        // Byte 4 supplies the version shown, and is read only after Decode has accepted the file.
        std::cout << Dump(LooksToJson(*looks, bytes[4])) << "\n";
        return 0;
    }
    std::string whyRole, whyRoom;
    if (file.ends_with(RoleColors::kSuffix)) return ColoursDump(file, bytes);
    if (auto role = LocalDataManager::Decode<LocalRoleData>(bytes, &whyRole)) {
        nlohmann::ordered_json j = SaveToJson(*role);
        // A character's colours live beside it: BodySave_7.data has BodySave_7.colours.
        if (file.ends_with(".data")) {
            // Cuts the 5 characters of ".data" and puts the colour suffix in their place.
            const std::string side = file.substr(0, file.size() - 5) + RoleColors::kSuffix;
            const platform::SideFileRead read = platform::ReadSideFile(side, RoleColors::kVersion);
            std::string why = read.error;
            std::optional<ItemColors> colors;
            if (read.document) {
                // The side file arrives as parsed JSON, while RoleColors::Decode takes bytes, so
                // it is turned back into text. `text` must live until Decode returns, because the
                // span only points into it.
                const std::string text = read.document->dump();
                colors = RoleColors::Decode(
                    std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), &why);
            }
            // A missing colour file adds nothing to the output. One that is there but cannot be
            // used adds "coloursError", and the character is still printed with exit code 0.
            if (colors) {
                j["colours"] = nlohmann::ordered_json::object();
                for (const auto& [id, c] : *colors) j["colours"][std::to_string(id)] = c;
            } else if (!read.missing) {
                j["coloursError"] = side + ": " + why;
            }
        }
        std::cout << Dump(j) << "\n";
        return 0;
    }
    if (auto room = LocalDataManager::Decode<LocalRoomData>(bytes, &whyRoom)) {
        std::cout << Dump(SaveToJson(*room)) << "\n";
        return 0;
    }
    // A stream that reads but holds another record says so in both; anything else is the same
    // problem twice (malformed at a byte) or belongs to the record it names.
    if (whyRole.starts_with("the file holds") && whyRoom.starts_with("the file holds"))
        return Problem(
            file, "not a save: " + whyRoom.substr(std::string("the file ").size()) + " (nor LocalRoleData)");
    // When the role reader merely says that the file holds another record, the room reader's
    // message says more about what is wrong; otherwise the role reader's message is shown.
    return Problem(file, whyRole.starts_with("the file holds") ? whyRoom : whyRole);
}

// Parsing, checking and encoding all finish before the file is touched, so bad input leaves an
// existing save as it was.
int SaveWriteCommand(const std::string& file) {
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    json j;
    try {
        j = json::parse(input);
    } catch (const json::parse_error& e) {
        return Problem("standard input", std::string("not JSON: ") + e.what());
    }
    std::vector<uint8_t> bytes;
    try {
        const SaveFromJsonResult record = SaveFromJson(j);
        // Only the record named by isRoom was filled from the input; the other one is just a
        // default.
        bytes = record.isRoom ? LocalDataManager::Encode(record.room) : LocalDataManager::Encode(record.role);
    } catch (const std::exception& e) {
        return Problem("standard input", e.what());
    }
    // A separate block from the one above, so that a failed write is blamed on the file and not on
    // standard input.
    try {
        WriteSafely(file, bytes);
    } catch (const std::exception& e) {
        return Problem(file, e.what());
    }
    return 0;
}

int PrefsDumpCommand(const std::string& dataDir) {
    const std::string file = dataDir + "/" + platform::PrefsStore::kFileName;
    std::vector<platform::PrefsEntry> entries;
    try {
        entries = platform::PrefsStore::Inspect(file);
    } catch (const std::exception& e) {
        std::cerr << "wardrobe-tool: " << e.what() << "\n";
        return 1;
    }
    // An explicit array makes preferences without entries print [] and not null.
    ordered_json out = ordered_json::array();
    for (const platform::PrefsEntry& e : entries) {
        ordered_json o;
        o["key"] = e.key;
        o["kind"] = platform::PrefsKindName(e.kind);
        // The kind says which of the entry's value fields counts. Floats go through FloatJson, so
        // they print in their short form and NaN or infinity stays readable.
        switch (e.kind) {
            case platform::PrefsKind::Int:
                o["value"] = e.intValue;
                break;
            case platform::PrefsKind::Float:
                o["value"] = FloatJson(e.floatValue);
                break;
            case platform::PrefsKind::Text:
                o["value"] = e.textValue;
                break;
        }
        out.push_back(std::move(o));
    }
    std::cout << Dump(out) << "\n";
    return 0;
}
