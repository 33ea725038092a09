// Saves in the format the original game's serializer wrote. In this file, in order:
//   - Record classes: the classes of the two records as the serializer names and lays them out.
//   - The direct path: each record's exact byte layout, written and read without building a graph
//     (Out, Ids, DirectEncode; In, DirectDecodeRole/Room, which accept only their own bytes back).
//   - Mapping a decoded graph back onto the records (RoleFrom, RoomFrom), for every other file.
//   - Files: replacing a file durably, reading one with a size limit.
//   - LocalDataManager itself: encode and decode, character numbers, staging files, side files,
//     SaveData and ReadData.
#include "data/LocalDataManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "data/ConstClass.h"
#include "engine/Compat.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "platform/DataFolder.h"
#include "platform/DurableStorage.h"
#include "platform/NrbfReader.h"
#include "platform/NrbfWriter.h"
#include "platform/SafeWrite.h"

namespace nrbf = platform::nrbf;
using Rec = nrbf::RecordType;  // the record codes, by their names in the format

namespace {

// ---- Record classes as the original serializer names and lays them out ----

const std::string kLibrary = LocalDataManager::RecordLibrary;
const std::string kListPrefix = "System.Collections.Generic.List`1";
const std::string kInt32Name =
    "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Gives List`1[[element]]. The whole name ends up in the bytes of a saved list, so changing an
// element's text makes DirectDecodeRole and DirectDecodeRoom refuse older files; the general path
// still takes them, because ListOf compares just the prefix.
std::string ListName(const std::string& element) {
    return kListPrefix + "[[" + element + "]]";
}

nrbf::TypeRef Int32Type() {
    return nrbf::TypeRef::Primitive(nrbf::PrimitiveType::Int32);
}
nrbf::TypeRef SingleType() {
    return nrbf::TypeRef::Primitive(nrbf::PrimitiveType::Single);
}

// The members stand in the order their values are written. ListValue, ItemValue, EncodeGraph and
// both DirectEncode functions supply values by position, not by name, so moving a member here
// means moving its value in each of those places and in the direct readers.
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
        // The enum is a class with the single member value__. The true flag sets it apart from the
        // other definitions, and DirectEncode writes its instances inline under negative ids.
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

// Built on the first call and shared afterwards. Being a local static, it is not constructed
// before a caller needs it, and its initialization is thread-safe.
const Classes& SaveClasses() {
    static const Classes classes;
    return classes;
}

// The object comes back without values; the caller fills them in the order of the class's members.
std::shared_ptr<nrbf::OutObject> NewObject(const std::shared_ptr<nrbf::ClassDef>& cls) {
    auto o = std::make_shared<nrbf::OutObject>();
    o->cls = cls;
    return o;
}

// A list object: the backing array is as long as the capacity, slots past the count empty.
template <typename T, typename ToValue>
nrbf::OutValue ListValue(const std::optional<SaveList<T>>& list, const std::shared_ptr<nrbf::ClassDef>& cls,
                         nrbf::TypeRef element, nrbf::OutValue empty, ToValue toValue) {
    // An absent list becomes a null member, while a present list with no elements still gets its
    // object and array. The two stay distinct in the file.
    if (!list) return nrbf::OutValue::Null();
    auto array = std::make_shared<nrbf::OutArray>();
    array->element = std::move(element);
    array->items.reserve(list->Capacity());
    for (const T& v : *list) array->items.push_back(toValue(v));
    // Pads the array up to the capacity: a list of 3 with capacity 4 gives three values and one
    // `empty`. This relies on the capacity being at least the count, since resize would otherwise
    // cut elements off.
    array->items.resize(list->Capacity(), empty);
    auto o = NewObject(cls);
    o->values = {nrbf::OutValue::Arr(array), nrbf::OutValue::Int32(list->Count()),
                 nrbf::OutValue::Int32(list->Version())};
    return nrbf::OutValue::Obj(o);
}

// Builds the item for the general writer. The enum is not a plain number there but a nested object
// of its own, which is why ItemFrom has to unwrap value__ when reading.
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

// ---- The direct path: the two records' exact layout, without building a graph ----
//
// The general writer above follows BinaryFormatter step by step for any graph; for the two
// records the steps always come out the same, so this writes their bytes straight, id for id.
// Reading goes the other way: it picks the values out of a stream laid out like that, then
// writes them again and accepts the result only if the bytes are the very same. Anything else (a
// file with untyped records, shared strings, other ids, or damage) goes to the general reader.

class Out {
public:
    // The reserve is an estimate that saves reallocations. A low figure costs time but not
    // correctness, because the vector grows by itself.
    explicit Out(size_t reserve) { b_.reserve(reserve); }
    void U8(uint8_t v) { b_.push_back(v); }
    // A record, type or primitive code, by its name in the format.
    template <class E>
    requires std::is_enum_v<E>
    void Code(E code) { U8(static_cast<uint8_t>(code)); }
    // Writes the lowest byte first whatever the host's byte order: 258 (0x0102) becomes 02 01 00
    // 00. Shifting the unsigned copy keeps negative numbers well defined, so -1 becomes FF FF FF
    // FF.
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                  static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
        b_.insert(b_.end(), bytes, bytes + 4);
    }
    // Stores the float's bit pattern, not a converted number, so the stored value is exactly what
    // In::F32 turns back into a float.
    void F32(float v) { I32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    // The length counts bytes, not characters, and goes out seven bits at a time, low bits first,
    // with the high bit set while more follow. For 300 the low seven bits are 0x2C, giving AC, and
    // the remaining 2 gives 02. Lengths below 128 take one byte.
    void Lps(std::string_view s) {
        auto len = static_cast<uint32_t>(s.size());
        while (len >= 0x80) {
            U8(static_cast<uint8_t>(len | 0x80));
            len >>= 7;
        }
        U8(static_cast<uint8_t>(len));
        Raw(s);
    }
    void Raw(std::string_view s) { b_.insert(b_.end(), s.begin(), s.end()); }
    // Moves the buffer out, so this has to be the last call on the writer.
    std::vector<uint8_t> Take() { return std::move(b_); }

private:
    std::vector<uint8_t> b_;
};

// The fixed pieces, built once from the class definitions the general writer uses.
struct Layout {
    std::string start;      // header, library, and the root class record up to its first value
    std::string listClass;  // the list's class record up to its first value
    std::string itemClass;  // the first item's class record after its id (room)
    std::string typeClass;  // the first RoomMoveType's class record after its id (room)
};

// Same length encoding as Out::Lps, but into a string, because the Layout pieces are kept as
// strings and copied in later with Out::Raw. The two must stay in step.
void PutLps(std::string& s, std::string_view text) {
    auto len = static_cast<uint32_t>(text.size());
    while (len >= 0x80) {
        s.push_back(static_cast<char>(len | 0x80));
        len >>= 7;
    }
    s.push_back(static_cast<char>(len));
    s.append(text);
}
void PutI32(std::string& s, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(u >> (8 * i)));
}
// Lays out a class in columns: the name, the member count, then the member names, then their
// kinds, then the extra type details. Kinds without details, such as String, add nothing in the
// last column, so the columns can't be merged into one loop per member.
void PutClass(std::string& s, const nrbf::ClassDef& cls, bool withLibrary) {
    PutLps(s, cls.name);
    PutI32(s, static_cast<int32_t>(cls.members.size()));
    for (const auto& m : cls.members) PutLps(s, m.first);
    for (const auto& m : cls.members) s.push_back(static_cast<char>(m.second.kind));
    for (const auto& m : cls.members) {
        const nrbf::TypeRef& t = m.second;
        if (t.kind == nrbf::BinaryType::Primitive || t.kind == nrbf::BinaryType::PrimitiveArray)
            s.push_back(static_cast<char>(t.primitive));
        else if (t.kind == nrbf::BinaryType::SystemClass)
            PutLps(s, t.name);
        else if (t.kind == nrbf::BinaryType::Class) {
            PutLps(s, t.name);
            // The 2 is the id that Start gives to the library record. Changing it there means
            // changing it here, in the line below for withLibrary, and in the array record of the
            // room.
            PutI32(s, 2);
        }
    }
    // Lists pass false because their definitions carry no library name; the record classes pass
    // true.
    if (withLibrary) PutI32(s, 2);
}

// Root id 1, library id 2: the record classes all live in the one library.
std::string Start(const nrbf::ClassDef& root) {
    // The root id in the header has to equal the id given to the root class record further down,
    // both 1. With the library at 2, the first free id is 3, which is where both DirectEncode
    // functions start counting.
    std::string s;
    s.push_back(0);
    PutI32(s, 1);
    PutI32(s, -1);
    PutI32(s, 1);
    PutI32(s, 0);
    s.push_back(12);
    PutI32(s, 2);
    PutLps(s, kLibrary);
    s.push_back(5);
    PutI32(s, 1);
    PutClass(s, root, true);
    return s;
}

// The encoder copies these pieces out and the decoder uses their sizes to know how far to skip, so
// both sides follow a change in the class definitions together. A role needs no itemClass or
// typeClass, and they stay empty.
const Layout& RoleLayout() {
    static const Layout layout = [] {
        const Classes& c = SaveClasses();
        Layout l;
        l.start = Start(*c.role);
        PutClass(l.listClass, *c.intList, false);
        return l;
    }();
    return layout;
}

const Layout& RoomLayout() {
    static const Layout layout = [] {
        const Classes& c = SaveClasses();
        Layout l;
        l.start = Start(*c.room);
        PutClass(l.listClass, *c.itemList, false);
        // The array record after its id: single, rank 1, then the length, then the element class.
        PutClass(l.itemClass, *c.item, true);
        // Ends just before the value of value__, so DirectEncode can write the number right after
        // it.
        PutClass(l.typeClass, *c.moveType, true);
        return l;
    }();
    return layout;
}

// The id bookkeeping of the general writer for these records: every object, string and inline
// value takes the next number, and the empty string is one object met again and again.
class Ids {
public:
    // `next` is the first number not yet used; the callers pass 3, since the root and the library
    // hold 1 and 2.
    explicit Ids(int32_t next) : next_(next) {}
    // Handing out a number here also ends a run of empty strings, so the next empty string uses up
    // a number again.
    int32_t Next() {
        afterEmpty_ = false;
        return next_++;
    }
    // An inline value uses a number from the same sequence but is written negated: if 9 is next,
    // the record carries -9 and 10 follows. afterEmpty_ is left alone on purpose of the numbering:
    // consecutive items with empty texts have a value id between them, and the second text still
    // uses no number.
    int32_t ValueType() { return -(next_++); }
    // Writes a string member: null, a new string, or a reference to the one empty string.
    void String(Out& out, const std::optional<std::string>& s) {
        // A null string is a bare record code and uses no id, so the numbers after it shift
        // compared with a string that is present.
        if (!s) {
            out.Code(Rec::ObjectNull);
            return;
        }
        // Each non-empty string gets its own record and id, even if the same text was written
        // before. A file that shares such strings therefore fails the byte comparison and is read
        // by the general reader.
        if (!s->empty()) {
            out.Code(Rec::BinaryObjectString);
            out.I32(Next());
            out.Lps(*s);
            return;
        }
        if (afterEmpty_) {  // the writer's last id was the empty string's: no number is used up
            out.Code(Rec::MemberReference);
            out.I32(emptyId_);
            return;
        }
        // A number is used up even when only a reference is written. With four items whose texts
        // are "", "A", "", "B", the items take 5 to 8, the first type -9, the first text 10, then
        // -11, 12 and -13; the third text uses up 14 but refers to 10, and the last type gets -15.
        const int32_t id = next_++;
        afterEmpty_ = true;
        // Zero can stand for "no empty string written yet" because counting starts at 3.
        if (emptyId_ == 0) {
            emptyId_ = id;
            out.Code(Rec::BinaryObjectString);
            out.I32(id);
            out.Lps("");
        } else {
            out.Code(Rec::MemberReference);
            out.I32(emptyId_);
        }
    }
    // An object queued for later: the writer's "last id" is now that object's.
    int32_t Object() {
        afterEmpty_ = false;
        return next_++;
    }

private:
    int32_t next_;
    int32_t emptyId_ = 0;
    bool afterEmpty_ = false;
};

// A run costs 0, 1, 2 or 5 bytes, depending on its length: none, one, 2 to 255, or more.
// DirectDecodeRoom skips the run by the same limits, so both have to change together. A count of
// zero or less writes nothing.
void Nulls(Out& out, int64_t n) {
    if (n == 1) {
        out.Code(Rec::ObjectNull);
    } else if (n > 1 && n < 256) {
        out.Code(Rec::ObjectNullMultiple256);
        out.U8(static_cast<uint8_t>(n));
    } else if (n >= 256) {
        out.Code(Rec::ObjectNullMultiple);
        out.I32(static_cast<int32_t>(n));
    }
}

// A member that refers to a list written after the members, or null; the list's object id (0 for
// null).
int32_t ListMember(Out& out, Ids& id, bool present) {
    // A null list takes no id, so SaveNameID follows directly and nothing but the end mark comes
    // after it. For a present list the id is reserved now, although the object is written after
    // the owner's remaining members.
    if (!present) {
        out.Code(Rec::ObjectNull);
        return 0;
    }
    const int32_t listId = id.Object();
    out.Code(Rec::MemberReference);
    out.I32(listId);
    return listId;
}

// The List<T> object itself: its class, a reference to its backing array, its count and version.
// Returns the id the backing array is written under.
template <class T>
int32_t ListObject(Out& out, Ids& id, int32_t listId, const std::string& listClass, const SaveList<T>& list) {
    // listId must be the number that ListMember returned, since the owner already refers to it.
    // The array's id is taken before any item is numbered, which fixes it at one above the list's
    // unless something in between used a number.
    out.Code(Rec::SystemClassWithMembersAndTypes);
    out.I32(listId);
    out.Raw(listClass);
    const int32_t arrayId = id.Object();
    out.Code(Rec::MemberReference);
    out.I32(arrayId);
    out.I32(list.Count());
    out.I32(list.Version());
    return arrayId;
}

// Writes the members in class order, with the list's body after SaveNameID. The ids depend on the
// strings: with HairColor "red" and NickName null, the string takes 3, the list 4 and the array 5;
// with both strings empty, they share 3 and the list still gets 4.
std::vector<uint8_t> DirectEncode(const LocalRoleData& data) {
    const Layout& l = RoleLayout();
    // The capacity is counted here, not the element count, because the spare slots are written
    // too, four bytes each.
    const size_t ids = data.roleData ? static_cast<size_t>(data.roleData->Capacity()) : 0;
    Out out(l.start.size() + l.listClass.size() + 64 + ids * 4 +
            (data.HairColor ? data.HairColor->size() : 0) + (data.NickName ? data.NickName->size() : 0));
    out.Raw(l.start);
    Ids id(3);
    out.I32(data.BodyColor);
    id.String(out, data.HairColor);
    id.String(out, data.NickName);
    const int32_t listId = ListMember(out, id, data.roleData.has_value());
    out.I32(data.SaveNameID);
    if (data.roleData) {
        const SaveList<int32_t>& list = *data.roleData;
        const int32_t arrayId = ListObject(out, id, listId, l.listClass, list);
        out.Code(Rec::ArraySinglePrimitive);
        out.I32(arrayId);
        out.I32(list.Capacity());
        out.Code(nrbf::PrimitiveType::Int32);
        for (int32_t v : list) out.I32(v);
        // Spare slots go out as zeros. A file with other values left in its spare slots therefore
        // differs when written again and falls through to the general reader, which reads the
        // elements up to the count.
        for (int32_t i = list.Count(); i < list.Capacity(); ++i) out.I32(0);
    }
    out.Code(Rec::MessageEnd);
    return out.Take();
}

// The order is references first, bodies afterwards: the array lists the item ids, then the items
// follow one by one. With two items and a text "A" in each, the list is 3, the array 4, the items
// 5 and 6, then type -7, text 8, type -9, text 10.
std::vector<uint8_t> DirectEncode(const LocalRoomData& data) {
    const Layout& l = RoomLayout();
    const size_t count = data.localRoomDataItems ? data.localRoomDataItems->Items().size() : 0;
    // Allows 10 bytes on top of a text: one for the record code, four for the id and at most five
    // for the length. A null text is one byte.
    size_t text = 0;
    if (data.localRoomDataItems)
        for (const LocalRoomDataItem& item : *data.localRoomDataItems)
            text += item.Text ? item.Text->size() + 10 : 1;
    // Fifty bytes an item cover its fixed part, which is 43 for a later item: 5 for the reference,
    // 9 for the item header, 8 for the position, 13 for the type and 8 for ID and SaveNameID.
    Out out(l.start.size() + l.listClass.size() + l.itemClass.size() + l.typeClass.size() + 128 + count * 50 +
            text);
    out.Raw(l.start);
    Ids id(3);
    out.I32(data.BGID);
    const int32_t listId = ListMember(out, id, data.localRoomDataItems.has_value());
    out.I32(data.SaveNameID);
    if (data.localRoomDataItems) {
        const SaveList<LocalRoomDataItem>& list = *data.localRoomDataItems;
        const int32_t arrayId = ListObject(out, id, listId, l.listClass, list);
        // The backing array: a reference to each item, the spare slots as null runs.
        out.Code(Rec::BinaryArray);
        out.I32(arrayId);
        out.Code(nrbf::BinaryArrayType::Single);
        out.I32(1);
        out.I32(list.Capacity());
        out.Code(nrbf::BinaryType::Class);
        out.Lps("LocalRoomDataItem");
        out.I32(2);
        // Reserves the items' ids in one unbroken run before any body is written. The bodies rely
        // on it: item i is firstItem + i, so nothing else may take a number inside this loop.
        const int32_t firstItem = count ? id.Object() : 0;
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) id.Object();
            out.Code(Rec::MemberReference);
            out.I32(firstItem + static_cast<int32_t>(i));
        }
        Nulls(out, static_cast<int64_t>(list.Capacity()) - static_cast<int64_t>(count));
        int32_t firstType = 0;
        for (size_t i = 0; i < count; ++i) {
            const LocalRoomDataItem& item = list[i];
            const int32_t itemId = firstItem + static_cast<int32_t>(i);
            // The first item carries the full class description; later ones name the first item's
            // id in its place. The type value below does the same with firstType.
            if (i == 0) {
                out.Code(Rec::ClassWithMembersAndTypes);
                out.I32(itemId);
                out.Raw(l.itemClass);
            } else {
                out.Code(Rec::ClassWithId);
                out.I32(itemId);
                out.I32(firstItem);
            }
            out.F32(item.posX);
            out.F32(item.posY);
            // Must come before the item's text, because the id sequence follows the order of the
            // members and type stands ahead of Text.
            const int32_t typeId = id.ValueType();
            if (i == 0) {
                // This is the negative id as written, and later items refer to it in that form.
                firstType = typeId;
                out.Code(Rec::ClassWithMembersAndTypes);
                out.I32(typeId);
                out.Raw(l.typeClass);
            } else {
                out.Code(Rec::ClassWithId);
                out.I32(typeId);
                out.I32(firstType);
            }
            out.I32(static_cast<int32_t>(item.type));
            out.I32(item.ID);
            id.String(out, item.Text);
            out.I32(item.SaveNameID);
        }
    }
    out.Code(Rec::MessageEnd);
    return out.Take();
}

// Picks values out of a stream in the layout above. Bounds are checked; everything else is
// checked by writing the values again and comparing.
class In {
public:
    // Keeps a view, so the bytes have to outlive the reader. A failure sticks: ok_ is not set
    // back, which lets callers read several values in a row and test Ok() once before trusting any
    // of them.
    explicit In(std::span<const uint8_t> b) : b_(b) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return ok_ && pos_ == b_.size(); }
    // Compares against what is left instead of adding n to pos_, so a large n cannot wrap around.
    // pos_ stays within the buffer, which keeps the subtraction valid. On failure the position
    // does not move, so later reads can still return bytes.
    void Skip(size_t n) {
        if (b_.size() - pos_ < n)
            ok_ = false;
        else
            pos_ += n;
    }
    // Returns 0 past the end, a value that can also be real data; Ok() tells the two apart.
    uint8_t U8() {
        if (pos_ >= b_.size()) {
            ok_ = false;
            return 0;
        }
        return b_[pos_++];
    }
    int32_t I32() {
        if (b_.size() - pos_ < 4) {
            ok_ = false;
            pos_ = b_.size();
            return 0;
        }
        // The top byte is widened to unsigned before the shift, since shifting a value of 128 or
        // more by 24 as an int would reach the sign bit.
        const uint32_t v = b_[pos_] | (b_[pos_ + 1] << 8) | (b_[pos_ + 2] << 16) |
                           (static_cast<uint32_t>(b_[pos_ + 3]) << 24);
        pos_ += 4;
        return static_cast<int32_t>(v);
    }
    float F32() { return std::bit_cast<float>(static_cast<uint32_t>(I32())); }
    // Undoes Out::Lps: AC 02 gives 0x2C + (2 << 7) = 300. At most five length bytes are read, and
    // a fifth that announces another one fails. A longer spelling of the same length passes here
    // but is caught when the record is written again and compared.
    std::string Lps() {
        uint32_t len = 0;
        for (int shift = 0; shift <= 28; shift += 7) {
            const uint8_t b = U8();
            len |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
            if (shift == 28) ok_ = false;
        }
        // Tested before the string is built, so a damaged length cannot cause a huge allocation.
        if (!ok_ || len > b_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), len);
        pos_ += len;
        // The general reader repairs broken UTF-8; such a string is left to it.
        if (!engine::utf8::IsValid(s)) ok_ = false;
        return s;
    }
    // A string member as the writer puts it: null, a string record, or a reference to the empty one.
    std::optional<std::string> String() {
        // The ids are skipped unread, and a reference is simply taken to mean the empty string. If
        // it pointed at some other string, writing the record again would produce a different id
        // or record, and the comparison would turn the file down.
        switch (static_cast<Rec>(U8())) {
            case Rec::ObjectNull:
                return std::nullopt;
            case Rec::BinaryObjectString:
                Skip(4);
                return Lps();
            case Rec::MemberReference:
                Skip(4);
                return std::string();
            default:
                ok_ = false;
                return std::nullopt;
        }
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool SameBytes(const std::vector<uint8_t>& a, std::span<const uint8_t> b) {
    // The sizes are compared first because std::equal takes its length from `a` and would
    // otherwise run past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Walks the stream by the positions DirectEncode would have used, skipping fixed parts without
// looking at them. An empty result is no verdict on the file, merely a sign that the general
// reader has to try.
std::optional<LocalRoleData> DirectDecodeRole(std::span<const uint8_t> bytes) {
    const Layout& l = RoleLayout();
    In in(bytes);
    in.Skip(l.start.size());
    LocalRoleData role;
    role.BodyColor = in.I32();
    role.HairColor = in.String();
    role.NickName = in.String();
    const auto list = static_cast<Rec>(in.U8());
    if (list == Rec::MemberReference)
        in.Skip(4);
    else if (list != Rec::ObjectNull)
        return std::nullopt;
    role.SaveNameID = in.I32();
    if (list == Rec::MemberReference) {
        // Passes the list's record code and id, its class description, and the code and id of the
        // reference to the backing array.
        in.Skip(1 + 4 + l.listClass.size() + 1 + 4);
        const int32_t count = in.I32(), version = in.I32();
        in.Skip(1 + 4);
        const int32_t capacity = in.I32();
        in.Skip(1);
        // Checked before the vector is allocated. The capacity is multiplied in 64 bits, so a
        // damaged one such as 0x40000000 does not overflow to 0 and slip through; it gives 4 GiB
        // and is refused for any smaller file.
        if (!in.Ok() || count < 0 || capacity < count || static_cast<uint64_t>(capacity) * 4 > bytes.size())
            return std::nullopt;
        std::vector<int32_t> ids(static_cast<size_t>(count));
        for (int32_t& v : ids) v = in.I32();
        // The spare slots are passed over unread; the comparison at the end establishes that they
        // are zero.
        in.Skip(static_cast<size_t>(capacity - count) * 4);
        if (!in.Ok()) return std::nullopt;
        role.roleData = SaveList<int32_t>::FromStored(std::move(ids), capacity, version);
    }
    if (static_cast<Rec>(in.U8()) != Rec::MessageEnd || !in.AtEnd()) return std::nullopt;
    // Settles what the skips above left open: ids, class descriptions, spare slots and length
    // spellings all have to match what DirectEncode produces.
    if (!SameBytes(DirectEncode(role), bytes)) return std::nullopt;
    return role;
}

// Follows DirectEncode for a room step by step, so a change to the order or size of anything
// written there needs the same change here. Otherwise files still load, but by way of the slower
// general reader.
std::optional<LocalRoomData> DirectDecodeRoom(std::span<const uint8_t> bytes) {
    const Layout& l = RoomLayout();
    In in(bytes);
    in.Skip(l.start.size());
    LocalRoomData room;
    room.BGID = in.I32();
    const auto list = static_cast<Rec>(in.U8());
    if (list == Rec::MemberReference)
        in.Skip(4);
    else if (list != Rec::ObjectNull)
        return std::nullopt;
    room.SaveNameID = in.I32();
    // Makes a null list in the file come out as null, whatever a new LocalRoomData starts with.
    room.localRoomDataItems.reset();
    if (list == Rec::MemberReference) {
        in.Skip(1 + 4 + l.listClass.size() + 1 + 4);
        const int32_t count = in.I32(), version = in.I32();
        // Passes the array's record code, id, array kind and rank, which is 1 + 4 + 1 + 4 bytes.
        in.Skip(1 + 4 + 1 + 4);
        const int32_t capacity = in.I32();
        // Passes the element kind, the name with its one length byte, and the library id: 1 + 1 +
        // 17 + 4 = 23 bytes.
        in.Skip(1 + 1 + std::string_view("LocalRoomDataItem").size() + 4);
        // Every item takes more than 30 bytes; a count the stream can't hold is no layout of ours.
        if (!in.Ok() || count < 0 || capacity < count || static_cast<uint64_t>(count) * 30 > bytes.size())
            return std::nullopt;
        // Each reference is a code and an id, five bytes. They are not followed, because the items
        // come in the same order behind them.
        in.Skip(static_cast<size_t>(count) * 5);
        // The capacity is not held to the file size, unlike a role's: spare slots here are a null
        // run of at most five bytes, however many they are. With capacity 8 and 5 items the run is
        // 3 nulls in two bytes.
        const int64_t spare = static_cast<int64_t>(capacity) - count;
        in.Skip(spare == 0 ? 0 : spare == 1 ? 1 : spare < 256 ? 2 : 5);
        std::vector<LocalRoomDataItem> items(static_cast<size_t>(count));
        // Stops at the first failed read, so a cut-off stream does not go through the remaining
        // items.
        for (int32_t i = 0; i < count && in.Ok(); ++i) {
            LocalRoomDataItem& item = items[static_cast<size_t>(i)];
            // The first item's header includes the class description; a later one has just its
            // code, its own id and the id of the first, nine bytes. The same holds for the type
            // below.
            in.Skip(i == 0 ? 1 + 4 + l.itemClass.size() : 1 + 4 + 4);
            item.posX = in.F32();
            item.posY = in.F32();
            in.Skip(i == 0 ? 1 + 4 + l.typeClass.size() : 1 + 4 + 4);
            item.type = static_cast<RoomMoveType>(in.I32());
            item.ID = in.I32();
            item.Text = in.String();
            item.SaveNameID = in.I32();
        }
        if (!in.Ok()) return std::nullopt;
        room.localRoomDataItems =
            SaveList<LocalRoomDataItem>::FromStored(std::move(items), capacity, version);
    }
    if (static_cast<Rec>(in.U8()) != Rec::MessageEnd || !in.AtEnd()) return std::nullopt;
    if (!SameBytes(DirectEncode(room), bytes)) return std::nullopt;
    return room;
}

// ---- Mapping a decoded graph back onto the records ----

struct NotOurs : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The exception ends the whole mapping; DecodeWith catches it and passes the text on as the
// reason. Because this does not return, the functions below need no result after calling it.
[[noreturn]] void Reject(const std::string& why) {
    throw NotOurs(why);
}

// A missing member is an error, while a member holding null is returned as it is, leaving the
// caller to decide. The reference points into the graph.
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
    // Null and the empty string are kept apart, as the encoders write them differently.
    if (v.IsNull()) return std::nullopt;
    if (const std::string* s = v.AsString()) return *s;
    Reject(object.ClassName() + "." + std::string(name) + " is not a string");
}

// The object a value holds if it is of the named class; null for a null value.
const nrbf::Node* ObjectOf(const nrbf::Value& v, const std::string& className, const std::string& where) {
    if (v.IsNull()) return nullptr;
    // The order of the tests matters: the node is looked at only once the kind says there is one.
    if (v.kind != nrbf::Value::Kind::Node || !v.node->IsObject() || v.node->ClassName() != className)
        Reject(where + " is not a " + className);
    return v.node;
}

struct StoredList {
    // Points into the decoded graph and is valid while that lives. DecodeWith keeps the graph
    // until the mapping function has returned.
    const nrbf::Node* items;
    int32_t size;
    int32_t version;
};

std::optional<StoredList> ListOf(const nrbf::Node& owner, std::string_view name) {
    const nrbf::Value& v = MemberOf(owner, name);
    const std::string where = owner.ClassName() + "." + std::string(name);
    if (v.IsNull()) return std::nullopt;
    // Only the start of the name is compared, so the spelling of the element type inside the
    // brackets doesn't matter. The callers check each element themselves.
    if (v.kind != nrbf::Value::Kind::Node || !v.node->IsObject() ||
        !v.node->ClassName().starts_with(kListPrefix))
        Reject(where + " is not a generic list");
    const nrbf::Node& list = *v.node;
    const nrbf::Value& items = MemberOf(list, "_items");
    if (items.kind != nrbf::Value::Kind::Node || !items.node->IsArray() || items.node->lengths.size() != 1)
        Reject(where + "._items is not an array");
    StoredList stored{items.node, Int32Of(list, "_size"), Int32Of(list, "_version")};
    // A count below the array's length is normal, the rest being spare slots. One above it is
    // refused, which is what lets RoleFrom and RoomFrom index the elements without a further
    // check.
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

// Finds members by name, so a file with another member order or other ids is read as well, unlike
// in the direct path.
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
        // The array's length becomes the capacity and the version is kept, so saving the record
        // again writes the same number of slots and the same version.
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
    // An enum value cannot be null, so a null here rejects the whole file instead of picking a
    // default.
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
        // The capacity stays the array's length even if null entries were left out: an array of 8
        // with 5 counted, one of them null, gives 4 items and a capacity of 8.
        room.localRoomDataItems = SaveList<LocalRoomDataItem>::FromStored(
            std::move(items), static_cast<int32_t>(list->items->elements.size()), list->version);
    }
    room.SaveNameID = Int32Of(root, "SaveNameID");
    return room;
}

// Records written without member types keep their primitives bare; these are their types.
std::optional<nrbf::PrimitiveType> UntypedMember(std::string_view cls, std::string_view member) {
    using P = nrbf::PrimitiveType;
    // Passed to the decoder as a callback. Strings, lists and the enum member are not named here
    // and get nullopt, since they are not primitives. A new primitive member of a record needs an
    // entry, or files without member types can't be decoded.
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
    // Takes over the descriptor and closes it once; copying is disabled so that two objects can't
    // close the same one. A negative value from a failed open is accepted and left alone.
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

// Replaces `target` through the crash-safe write, staging at `temp` (on the target's file system).
void ReplaceFileVia(const std::string& target, std::span<const uint8_t> bytes, const std::string& temp) {
    const platform::WriteResult written = platform::WriteFileAtomically(target, bytes, temp);
    // A failure becomes an exception, which SaveData and SaveSideFile turn into a log entry and
    // false. A warning arrives with a successful write, so it is logged and the save still counts.
    if (!written) throw std::runtime_error(written.error);
    if (!written.warning.empty()) engine::Log::Warning("Write: " + written.warning);
}

// The staging file sits in a folder of its own: the room screen lists the save folders, and a
// half-written file there would show up as a character.
void ReplaceFile(const std::string& target, std::span<const uint8_t> bytes) {
    const std::string& root = platform::PersistentDataPath();
    const std::string staging = LocalDataManager::DataPath(LocalDataManager::StagingFolder);
    // A folder that already exists is the normal case after the first save. mkdir creates a single
    // level, so the data folder itself has to be there already.
    if (::mkdir(staging.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(ErrnoText("cannot create " + staging, errno));

    // One staging name per target and process: a leftover of an interrupted save is reused by the
    // same process, and removed when the next game starts.
    std::string name = target.starts_with(root) ? target.substr(root.size()) : target;
    // Flattens the path into one file name while keeping targets in different folders apart: with
    // the root /data, the target /data/A/1.data is staged as #A#1.data plus the suffix.
    for (char& ch : name)
        if (ch == '/') ch = '#';
    ReplaceFileVia(target, bytes, staging + "/" + name + platform::StagingSuffix());
}

// Missing, not a regular file, over the limit and failed reading all give nullopt, without a log
// entry. An empty file is different: it gives an empty vector.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t limit) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    struct stat st;
    // Asks the open descriptor, not the path, so the type and size belong to the very file that is
    // read below, even if the path is replaced meanwhile.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read may deliver less than asked, so this goes on until the expected size is reached. An
    // interrupted call is repeated; a 0 means the file became shorter after fstat, and the partial
    // content is dropped.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace

// Joins and then squeezes runs of slashes into one, so callers may pass a relative path with or
// without a leading slash: /data and /A//b both end up as /data/A/b.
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
    return DirectEncode(data);
}

template <>
std::vector<uint8_t> LocalDataManager::Encode(const LocalRoomData& data) {
    return DirectEncode(data);
}

template <>
std::vector<uint8_t> LocalDataManager::EncodeGraph(const LocalRoleData& data) {
    // Builds the object graph for the general writer from the same fields DirectEncode writes by
    // hand. A field added to a record has to go into both, and into the class definition, at the
    // same position.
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
std::vector<uint8_t> LocalDataManager::EncodeGraph(const LocalRoomData& data) {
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
    // Anything thrown while decoding or mapping becomes nullopt, with the text in whyNot if the
    // caller passed a string. On success whyNot is not touched. The map has to copy what it needs,
    // since the graph is gone on return.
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
    // Oversized input skips the direct path and goes to the general reader alone. A refusal by the
    // direct path sets no reason; the text in whyNot comes from the second attempt.
    if (bytes.size() <= nrbf::Limits{}.maxBytes)
        if (auto role = DirectDecodeRole(bytes)) return role;
    return DecodeWith<LocalRoleData>(bytes, whyNot, RoleFrom);
}

template <>
std::optional<LocalRoomData> LocalDataManager::Decode(std::span<const uint8_t> bytes, std::string* whyNot) {
    if (bytes.size() <= nrbf::Limits{}.maxBytes)
        if (auto room = DirectDecodeRoom(bytes)) return room;
    return DecodeWith<LocalRoomData>(bytes, whyNot, RoomFrom);
}

template <>
std::optional<LocalRoleData> LocalDataManager::DecodeGraph(std::span<const uint8_t> bytes,
                                                           std::string* whyNot) {
    // Leaves the direct path out, so even a file in the exact layout goes through the graph.
    return DecodeWith<LocalRoleData>(bytes, whyNot, RoleFrom);
}

template <>
std::optional<LocalRoomData> LocalDataManager::DecodeGraph(std::span<const uint8_t> bytes,
                                                           std::string* whyNot) {
    return DecodeWith<LocalRoomData>(bytes, whyNot, RoomFrom);
}

void LocalDataManager::WriteFileAt(const std::string& path, std::span<const uint8_t> bytes) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Stages beside the target under a name with a leading dot: /a/b.data uses /a/.b.data plus the
    // suffix. A path without a slash works too, because npos + 1 is 0 and the whole path is taken
    // as the name.
    ReplaceFileVia(path, bytes, folder + "." + path.substr(slash + 1) + platform::StagingSuffix());
}

// Accepts exactly the prefix, a decimal number and the suffix: "BodySave_12.data" gives 12 and
// "BodySave_0.data" gives 0. "BodySave_.data" is refused by the length test, which asks for at
// least one character in between.
std::optional<int> LocalDataManager::CharacterNumberOf(std::string_view fileName) {
    constexpr std::string_view prefix = "BodySave_", suffix = ".data";
    if (fileName.size() <= prefix.size() + suffix.size() || !fileName.starts_with(prefix) ||
        !fileName.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits =
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    // One spelling per number: "BodySave_01.data" would be a second file for character 1.
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    // Needed ahead of from_chars, which would accept a minus sign and stop quietly at the first
    // other character.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number too large for int, such as 2147483648, is reported through ec and treated as no
    // character file.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// Returns 0 when the folder is missing or holds no matching file, so 0 does not prove that a
// character 0 exists.
int LocalDataManager::HighestCharacterNumber() {
    int highest = 0;
    std::error_code ec;
    const std::filesystem::path folder = DataPath(std::string("/") + ConstClass::BodyDir);
    // Uses the error-code forms, as the plain ++ would throw. An error ends the scan, and the
    // highest number found until then is returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto number = CharacterNumberOf(it->path().filename().string()))
            highest = std::max(highest, *number);
    return highest;
}

int LocalDataManager::RemoveStaleStaging() {
    int removed = 0;
    std::error_code ec;
    const std::filesystem::path folder = DataPath(StagingFolder);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Separate from ec, which controls the loop: one file that can't be examined or removed
        // must not end the scan.
        std::error_code fileEc;
        if (!platform::IsStaleStagingName(name) || !it->is_regular_file(fileEc)) continue;
        // remove gives false without an error when the file is already gone; that is neither
        // counted nor reported.
        if (std::filesystem::remove(it->path(), fileEc))
            ++removed;
        else if (fileEc)
            engine::Log::Warning("save: cannot remove the stale staging file " + it->path().string() + ": " +
                                 fileEc.message());
    }
    return removed;
}

// Goes through the same staging as the records. Errors are logged here, so the caller gets just
// true or false.
bool LocalDataManager::SaveSideFile(const std::string& relative, std::span<const uint8_t> bytes) {
    try {
        ReplaceFile(DataPath(relative), bytes);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Write:") + e.what());
        return false;
    }
}

std::optional<std::vector<uint8_t>> LocalDataManager::ReadSideFile(const std::string& relative,
                                                                   size_t limit) {
    return ReadFile(DataPath(relative), limit);
}

bool LocalDataManager::RemoveSideFile(const std::string& relative) {
    const std::string path = DataPath(relative);
    if (::unlink(path.c_str()) != 0) {
        // A file that does not exist is already in the wanted state, so this counts as success.
        if (errno == ENOENT) return true;
        engine::Log::Error("Write:" + ErrnoText("cannot remove " + path, errno));
        return false;
    }
    // The removal outlives a power cut, and a browser's copy of the folder.
    platform::SyncFolder(path.substr(0, path.find_last_of('/') + 1));
    platform::DurableWriteDone();
    return true;
}

template <SaveRecord T>
bool LocalDataManager::SaveData(const T& data, const std::string& pathName) {
    try {
        // pathName is a prefix here, completed by the record's own number: a prefix ending in
        // "BodySave_" with SaveNameID 12 gives "BodySave_12.data", the form CharacterNumberOf
        // recognises. Encoding takes place inside the try as well, so a failure there also ends in
        // a log entry and false.
        ReplaceFile(DataPath(pathName + std::to_string(data.SaveNameID) + ".data"), Encode(data));
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Write:") + e.what());
        return false;
    }
}

template <SaveRecord T>
std::optional<T> LocalDataManager::ReadData(const std::string& pathName) {
    // Here pathName is the complete relative path with number and suffix, unlike in SaveData. A
    // file that ReadFile turns down, also for its size, returns without a warning.
    auto bytes = ReadFile(DataPath(pathName), nrbf::Limits{}.maxBytes);
    if (!bytes) return std::nullopt;
    // A file that is there but cannot be read is not the same as none: say which and why, and
    // leave it as it is.
    std::string why;
    auto record = Decode<T>(*bytes, &why);
    if (!record)
        engine::Log::Warning("save: " + DataPath(pathName) + " cannot be read (" + why +
                             "); it is left as it is");
    return record;
}

// The template bodies are in this file, so other files can link just the instantiations listed
// here. A further record type needs its own two lines, besides its Encode and Decode
// specializations.
template bool LocalDataManager::SaveData(const LocalRoleData&, const std::string&);
template bool LocalDataManager::SaveData(const LocalRoomData&, const std::string&);
template std::optional<LocalRoleData> LocalDataManager::ReadData(const std::string&);
template std::optional<LocalRoomData> LocalDataManager::ReadData(const std::string&);
