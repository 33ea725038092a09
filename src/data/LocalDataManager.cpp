#include "data/LocalDataManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/NrbfReader.h"
#include "platform/NrbfWriter.h"
#include "platform/SafeWrite.h"

namespace nrbf = platform::nrbf;

namespace {

// ---- Record classes as the original serializer names and lays them out ----

const std::string kLibrary = LocalDataManager::RecordLibrary;
const std::string kListPrefix = "System.Collections.Generic.List`1";
const std::string kInt32Name =
    "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

std::string ListName(const std::string& element) {
    return kListPrefix + "[[" + element + "]]";
}

nrbf::TypeRef Int32Type() {
    return nrbf::TypeRef::Primitive(nrbf::PrimitiveType::Int32);
}
nrbf::TypeRef SingleType() {
    return nrbf::TypeRef::Primitive(nrbf::PrimitiveType::Single);
}

struct Classes {
    std::shared_ptr<nrbf::ClassDef> role, room, item, moveType, intList, itemList;

    Classes() {
        using nrbf::TypeRef;
        const std::string intListName = ListName(kInt32Name);
        const std::string itemListName = ListName("LocalRoomDataItem, " + kLibrary);
        intList = std::make_shared<nrbf::ClassDef>(
            nrbf::ClassDef{intListName,
                           "",
                           false,
                           {{"_items", TypeRef::PrimitiveArray(nrbf::PrimitiveType::Int32)},
                            {"_size", Int32Type()},
                            {"_version", Int32Type()}}});
        itemList = std::make_shared<nrbf::ClassDef>(
            nrbf::ClassDef{itemListName,
                           "",
                           false,
                           {{"_items", TypeRef::Class("LocalRoomDataItem[]", kLibrary)},
                            {"_size", Int32Type()},
                            {"_version", Int32Type()}}});
        role = std::make_shared<nrbf::ClassDef>(nrbf::ClassDef{"LocalRoleData",
                                                               kLibrary,
                                                               false,
                                                               {{"BodyColor", Int32Type()},
                                                                {"HairColor", TypeRef::String()},
                                                                {"NickName", TypeRef::String()},
                                                                {"roleData", TypeRef::Class(intListName, "")},
                                                                {"SaveNameID", Int32Type()}}});
        room = std::make_shared<nrbf::ClassDef>(
            nrbf::ClassDef{"LocalRoomData",
                           kLibrary,
                           false,
                           {{"BGID", Int32Type()},
                            {"localRoomDataItems", TypeRef::Class(itemListName, "")},
                            {"SaveNameID", Int32Type()}}});
        moveType = std::make_shared<nrbf::ClassDef>(
            nrbf::ClassDef{"RoomMoveType", kLibrary, true, {{"value__", Int32Type()}}});
        item = std::make_shared<nrbf::ClassDef>(
            nrbf::ClassDef{"LocalRoomDataItem",
                           kLibrary,
                           false,
                           {{"posX", SingleType()},
                            {"posY", SingleType()},
                            {"type", TypeRef::Class("RoomMoveType", kLibrary)},
                            {"ID", Int32Type()},
                            {"Text", TypeRef::String()},
                            {"SaveNameID", Int32Type()}}});
    }
};

const Classes& SaveClasses() {
    static const Classes classes;
    return classes;
}

std::shared_ptr<nrbf::OutObject> NewObject(const std::shared_ptr<nrbf::ClassDef>& cls) {
    auto o = std::make_shared<nrbf::OutObject>();
    o->cls = cls;
    return o;
}

// A list object: the backing array is as long as the capacity, slots past the count empty.
template <typename T, typename ToValue>
nrbf::OutValue ListValue(const std::optional<SaveList<T>>& list, const std::shared_ptr<nrbf::ClassDef>& cls,
                         nrbf::TypeRef element, nrbf::OutValue empty, ToValue toValue) {
    if (!list) return nrbf::OutValue::Null();
    auto array = std::make_shared<nrbf::OutArray>();
    array->element = std::move(element);
    array->items.reserve(list->Capacity());
    for (const T& v : *list) array->items.push_back(toValue(v));
    array->items.resize(list->Capacity(), empty);
    auto o = NewObject(cls);
    o->values = {nrbf::OutValue::Arr(array), nrbf::OutValue::Int32(list->Count()),
                 nrbf::OutValue::Int32(list->Version())};
    return nrbf::OutValue::Obj(o);
}

nrbf::OutValue ItemValue(const LocalRoomDataItem& item) {
    const Classes& c = SaveClasses();
    auto type = NewObject(c.moveType);
    type->values = {nrbf::OutValue::Int32(static_cast<int32_t>(item.type))};
    auto o = NewObject(c.item);
    o->values = {nrbf::OutValue::Single(item.posX), nrbf::OutValue::Single(item.posY),
                 nrbf::OutValue::Obj(type),         nrbf::OutValue::Int32(item.ID),
                 nrbf::OutValue::Str(item.Text),    nrbf::OutValue::Int32(item.SaveNameID)};
    return nrbf::OutValue::Obj(o);
}

// ---- Mapping a decoded graph back onto the records ----

struct NotOurs : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Reject(const std::string& why) {
    throw NotOurs(why);
}

const nrbf::Value& MemberOf(const nrbf::Node& object, std::string_view name) {
    const nrbf::Value* v = object.Member(name);
    if (!v) Reject(object.ClassName() + " has no member " + std::string(name));
    return *v;
}

int32_t Int32Of(const nrbf::Node& object, std::string_view name) {
    auto v = MemberOf(object, name).AsInt32();
    if (!v) Reject(object.ClassName() + "." + std::string(name) + " is not an Int32");
    return *v;
}

float SingleOf(const nrbf::Node& object, std::string_view name) {
    auto v = MemberOf(object, name).AsSingle();
    if (!v) Reject(object.ClassName() + "." + std::string(name) + " is not a Single");
    return *v;
}

std::optional<std::string> StringOf(const nrbf::Node& object, std::string_view name) {
    const nrbf::Value& v = MemberOf(object, name);
    if (v.IsNull()) return std::nullopt;
    if (const std::string* s = v.AsString()) return *s;
    Reject(object.ClassName() + "." + std::string(name) + " is not a string");
}

// The object a value holds if it is of the named class; null for a null value.
const nrbf::Node* ObjectOf(const nrbf::Value& v, const std::string& className, const std::string& where) {
    if (v.IsNull()) return nullptr;
    if (v.kind != nrbf::Value::Kind::Node || !v.node->IsObject() || v.node->ClassName() != className)
        Reject(where + " is not a " + className);
    return v.node;
}

struct StoredList {
    const nrbf::Node* items;
    int32_t size;
    int32_t version;
};

std::optional<StoredList> ListOf(const nrbf::Node& owner, std::string_view name) {
    const nrbf::Value& v = MemberOf(owner, name);
    const std::string where = owner.ClassName() + "." + std::string(name);
    if (v.IsNull()) return std::nullopt;
    if (v.kind != nrbf::Value::Kind::Node || !v.node->IsObject() ||
        !v.node->ClassName().starts_with(kListPrefix))
        Reject(where + " is not a generic list");
    const nrbf::Node& list = *v.node;
    const nrbf::Value& items = MemberOf(list, "_items");
    if (items.kind != nrbf::Value::Kind::Node || !items.node->IsArray() || items.node->lengths.size() != 1)
        Reject(where + "._items is not an array");
    StoredList stored{items.node, Int32Of(list, "_size"), Int32Of(list, "_version")};
    if (stored.size < 0 || static_cast<size_t>(stored.size) > items.node->elements.size())
        Reject(where + " counts " + std::to_string(stored.size) + " elements in an array of " +
               std::to_string(items.node->elements.size()));
    return stored;
}

const nrbf::Node& RootOf(const nrbf::Graph& graph, const std::string& className) {
    const nrbf::Node& root = graph.Root();
    if (!root.IsObject() || root.ClassName() != className)
        Reject("the file holds " + (root.IsObject() ? root.ClassName() : std::string("no object")) +
               ", not " + className);
    return root;
}

LocalRoleData RoleFrom(const nrbf::Graph& graph) {
    const nrbf::Node& root = RootOf(graph, "LocalRoleData");
    LocalRoleData role;
    role.BodyColor = Int32Of(root, "BodyColor");
    role.HairColor = StringOf(root, "HairColor");
    role.NickName = StringOf(root, "NickName");
    if (auto list = ListOf(root, "roleData")) {
        std::vector<int32_t> ids;
        ids.reserve(list->size);
        for (int32_t i = 0; i < list->size; ++i) {
            auto id = list->items->elements[i].AsInt32();
            if (!id) Reject("LocalRoleData.roleData holds something other than Int32");
            ids.push_back(*id);
        }
        role.roleData = SaveList<int32_t>::FromStored(
            std::move(ids), static_cast<int32_t>(list->items->elements.size()), list->version);
    }
    role.SaveNameID = Int32Of(root, "SaveNameID");
    return role;
}

LocalRoomDataItem ItemFrom(const nrbf::Node& node) {
    LocalRoomDataItem item;
    item.posX = SingleOf(node, "posX");
    item.posY = SingleOf(node, "posY");
    const nrbf::Node* type = ObjectOf(MemberOf(node, "type"), "RoomMoveType", "LocalRoomDataItem.type");
    if (!type) Reject("LocalRoomDataItem.type is null");
    item.type = static_cast<RoomMoveType>(Int32Of(*type, "value__"));
    item.ID = Int32Of(node, "ID");
    item.Text = StringOf(node, "Text");
    item.SaveNameID = Int32Of(node, "SaveNameID");
    return item;
}

LocalRoomData RoomFrom(const nrbf::Graph& graph) {
    const nrbf::Node& root = RootOf(graph, "LocalRoomData");
    LocalRoomData room;
    room.BGID = Int32Of(root, "BGID");
    room.localRoomDataItems.reset();
    if (auto list = ListOf(root, "localRoomDataItems")) {
        std::vector<LocalRoomDataItem> items;
        items.reserve(list->size);
        for (int32_t i = 0; i < list->size; ++i) {
            // A null entry is no object at all; leaving it out keeps the rest of the room.
            const nrbf::Node* node =
                ObjectOf(list->items->elements[i], "LocalRoomDataItem", "LocalRoomData.localRoomDataItems");
            if (node) items.push_back(ItemFrom(*node));
        }
        room.localRoomDataItems = SaveList<LocalRoomDataItem>::FromStored(
            std::move(items), static_cast<int32_t>(list->items->elements.size()), list->version);
    }
    room.SaveNameID = Int32Of(root, "SaveNameID");
    return room;
}

// Records written without member types keep their primitives bare; these are their types.
std::optional<nrbf::PrimitiveType> UntypedMember(std::string_view cls, std::string_view member) {
    using P = nrbf::PrimitiveType;
    if (cls == "LocalRoleData" && (member == "BodyColor" || member == "SaveNameID")) return P::Int32;
    if (cls == "LocalRoomData" && (member == "BGID" || member == "SaveNameID")) return P::Int32;
    if (cls == "LocalRoomDataItem") {
        if (member == "posX" || member == "posY") return P::Single;
        if (member == "ID" || member == "SaveNameID") return P::Int32;
    }
    if (cls == "RoomMoveType" && member == "value__") return P::Int32;
    if (cls.starts_with(kListPrefix) && (member == "_size" || member == "_version")) return P::Int32;
    return std::nullopt;
}

// ---- Files ----

std::string ErrnoText(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The staging file sits in a folder of its own: the room screen lists the save folders, and a
// half-written file there would show up as a character.
void ReplaceFile(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string& root = platform::PersistentDataPath();
    const std::string staging = LocalDataManager::DataPath(LocalDataManager::StagingFolder);
    if (::mkdir(staging.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(ErrnoText("cannot create " + staging, errno));

    // One staging name per target: a leftover of an interrupted save is reused, never piles up.
    std::string name = target.starts_with(root) ? target.substr(root.size()) : target;
    for (char& ch : name)
        if (ch == '/') ch = '#';
    if (auto written = platform::WriteFileAtomically(target, bytes, staging + "/" + name + ".part"); !written)
        throw std::runtime_error(written.error);
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t limit) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

std::string LocalDataManager::DataPath(const std::string& relative) {
    std::string joined = platform::PersistentDataPath() + "/" + relative;
    std::string out;
    out.reserve(joined.size());
    for (char ch : joined)
        if (ch != '/' || out.empty() || out.back() != '/') out.push_back(ch);
    return out;
}

template <>
std::vector<uint8_t> LocalDataManager::Encode(const LocalRoleData& data) {
    const Classes& c = SaveClasses();
    auto root = NewObject(c.role);
    root->values = {nrbf::OutValue::Int32(data.BodyColor), nrbf::OutValue::Str(data.HairColor),
                    nrbf::OutValue::Str(data.NickName),
                    ListValue(data.roleData, c.intList, nrbf::TypeRef::Primitive(nrbf::PrimitiveType::Int32),
                              nrbf::OutValue::Int32(0), [](int32_t id) { return nrbf::OutValue::Int32(id); }),
                    nrbf::OutValue::Int32(data.SaveNameID)};
    return nrbf::Encode(root);
}

template <>
std::vector<uint8_t> LocalDataManager::Encode(const LocalRoomData& data) {
    const Classes& c = SaveClasses();
    auto root = NewObject(c.room);
    root->values = {
        nrbf::OutValue::Int32(data.BGID),
        ListValue(data.localRoomDataItems, c.itemList, nrbf::TypeRef::Class("LocalRoomDataItem", kLibrary),
                  nrbf::OutValue::Null(), ItemValue),
        nrbf::OutValue::Int32(data.SaveNameID)};
    return nrbf::Encode(root);
}

namespace {
template <typename T, typename Map>
std::optional<T> DecodeWith(std::span<const uint8_t> bytes, std::string* whyNot, Map map) {
    try {
        nrbf::DecodeOptions options;
        options.untypedMembers = UntypedMember;
        nrbf::Graph graph = nrbf::Decode(bytes, options);
        return map(graph);
    } catch (const std::exception& e) {
        if (whyNot) *whyNot = e.what();
        return std::nullopt;
    }
}
}  // namespace

template <>
std::optional<LocalRoleData> LocalDataManager::Decode(std::span<const uint8_t> bytes, std::string* whyNot) {
    return DecodeWith<LocalRoleData>(bytes, whyNot, RoleFrom);
}

template <>
std::optional<LocalRoomData> LocalDataManager::Decode(std::span<const uint8_t> bytes, std::string* whyNot) {
    return DecodeWith<LocalRoomData>(bytes, whyNot, RoomFrom);
}

template <SaveRecord T>
bool LocalDataManager::SaveData(const T& data, const std::string& pathName) {
    try {
        ReplaceFile(DataPath(pathName + std::to_string(data.SaveNameID) + ".data"), Encode(data));
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Write:") + e.what());
        return false;
    }
}

template <SaveRecord T>
std::optional<T> LocalDataManager::ReadData(const std::string& pathName) {
    auto bytes = ReadFile(DataPath(pathName), nrbf::Limits{}.maxBytes);
    if (!bytes) return std::nullopt;
    return Decode<T>(*bytes);
}

template bool LocalDataManager::SaveData(const LocalRoleData&, const std::string&);
template bool LocalDataManager::SaveData(const LocalRoomData&, const std::string&);
template std::optional<LocalRoleData> LocalDataManager::ReadData(const std::string&);
template std::optional<LocalRoomData> LocalDataManager::ReadData(const std::string&);
