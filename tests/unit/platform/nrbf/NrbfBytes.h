#pragma once
// Builds NRBF byte fixtures by hand, field by field, so a test reads like the stream it makes.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrbftest {

inline constexpr const char* kLib = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline const std::string kIntList =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
inline const std::string kItemList =
    std::string("System.Collections.Generic.List`1[[LocalRoomDataItem, ") + kLib + "]]";

struct Bytes {
    std::vector<uint8_t> b;

    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> v) {
        b.insert(b.end(), v);
        return *this;
    }
    Bytes& LE(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& I32(int32_t v) { return LE(static_cast<uint32_t>(v), 4); }
    Bytes& F32(float v) { return LE(std::bit_cast<uint32_t>(v), 4); }
    // Length-prefixed string.
    Bytes& Str(std::string_view s) {
        uint32_t len = static_cast<uint32_t>(s.size());
        while (len >= 0x80) {
            U8(static_cast<uint8_t>(len | 0x80));
            len >>= 7;
        }
        U8(static_cast<uint8_t>(len));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& Library(int32_t id, std::string_view name = kLib) { return U8(12).I32(id).Str(name); }
    Bytes& String(int32_t id, std::string_view s) { return U8(6).I32(id).Str(s); }
    Bytes& Ref(int32_t id) { return U8(9).I32(id); }
    Bytes& Null() { return U8(10); }
    Bytes& End() { return U8(11); }
    Bytes& Append(const Bytes& other) {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }

    size_t size() const { return b.size(); }
    std::span<const uint8_t> span() const { return b; }
};

// A character as the original game's serializer writes it: colour 3, hair "FFAA00", name "Bob",
// items 1, 2, 3 added one by one (capacity 4, version 3), file number 7.
inline Bytes RoleFixture() {
    Bytes x;
    x.Header().Library(2);
    x.U8(5).I32(1).Str("LocalRoleData").I32(5);
    x.Str("BodyColor").Str("HairColor").Str("NickName").Str("roleData").Str("SaveNameID");
    x.Raw({0, 1, 1, 3, 0}).U8(8).Str(kIntList).U8(8).I32(2);
    x.I32(3).String(3, "FFAA00").String(4, "Bob").Ref(5).I32(7);
    x.U8(4).I32(5).Str(kIntList).I32(3).Str("_items").Str("_size").Str("_version");
    x.Raw({7, 0, 0}).Raw({8, 8, 8}).Ref(6).I32(3).I32(3);
    x.U8(15).I32(6).I32(4).U8(8).I32(1).I32(2).I32(3).I32(0);
    return x.End();
}

// A room on background 5 with a character (file 3) and a chat bubble saying "hi", both added one
// by one: two slots of the four-slot array stay empty.
inline Bytes RoomFixture() {
    Bytes x;
    x.Header().Library(2);
    x.U8(5).I32(1).Str("LocalRoomData").I32(3).Str("BGID").Str("localRoomDataItems").Str("SaveNameID");
    x.Raw({0, 3, 0}).U8(8).Str(kItemList).U8(8).I32(2);
    x.I32(5).Ref(3).I32(0);
    x.U8(4).I32(3).Str(kItemList).I32(3).Str("_items").Str("_size").Str("_version");
    x.Raw({4, 0, 0}).Str("LocalRoomDataItem[]").I32(2).Raw({8, 8});
    x.Ref(4).I32(2).I32(2);
    x.U8(7).I32(4).U8(0).I32(1).I32(4).U8(4).Str("LocalRoomDataItem").I32(2);
    x.Ref(5).Ref(6).U8(13).U8(2);
    // First object: full class metadata, the enum inline with a negative id.
    x.U8(5).I32(5).Str("LocalRoomDataItem").I32(6);
    x.Str("posX").Str("posY").Str("type").Str("ID").Str("Text").Str("SaveNameID");
    x.Raw({0, 0, 4, 0, 1, 0}).Raw({11, 11}).Str("RoomMoveType").I32(2).Raw({8, 8}).I32(2);
    x.F32(1.5f).F32(-2.0f);
    x.U8(5).I32(-7).Str("RoomMoveType").I32(1).Str("value__").U8(0).U8(8).I32(2).I32(1);
    x.I32(0).Null().I32(3);
    // Second object: metadata by reference.
    x.U8(1).I32(6).I32(5).F32(1.5f).F32(-2.0f);
    x.U8(1).I32(-8).I32(-7).I32(4);
    x.I32(9).String(9, "hi").I32(0);
    return x.End();
}

}  // namespace nrbftest
