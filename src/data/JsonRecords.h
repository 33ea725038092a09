#pragma once
// Every record type of the tables. Each lists its fields by member name so the table loader can
// fill them from a JSON object; names are matched exactly.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "data/GameEnums.h"

template <typename Owner, typename T>
struct RecordField {
    const char* name;
    T Owner::*member;
};
// Deduces the owner and value types from the member pointer, so the entries of one tuple can
// differ in type. The name is kept as a bare pointer and should be a string literal.
template <typename Owner, typename T>
constexpr RecordField<Owner, T> Field(const char* name, T Owner::*member) {
    return {name, member};
}

class JsonBase {
public:
    int32_t ID = 0;
    std::string stringID;

    // A derived record's Fields() hides this one and lists only its own members, so code that
    // needs ID and stringID as well has to ask JsonBase::Fields() separately.
    static constexpr auto Fields() {
        return std::tuple{Field("ID", &JsonBase::ID), Field("stringID", &JsonBase::stringID)};
    }
};

// Has no Fields() of its own, so it cannot be walked like the records and needs separate handling
// as a field value.
class GroupItem {
public:
    std::vector<int32_t> suitId;
};

class DressJsonObject : public JsonBase {
public:
    BigEquipType BigEquipTypeID{};
    int16_t SmallEquipType = 0;
    int16_t layerIndex01 = 0;
    bool isUnlock = false;
    AnimType aminType{};
    float tim_Delay = 0;
    int32_t num_frames = 0;
    float tim_frames = 0;
    int32_t loop_Sum = 0;
    int16_t colorId = 0;
    // Recolourable items: the `type` of the colour rows that are the item's palette (0: the item
    // keeps its own colours), and its own colour, the one its main fill is drawn in.
    int32_t paletteType = 0;
    std::string tintLabel;

    static constexpr auto Fields() {
        using D = DressJsonObject;
        return std::tuple{Field("BigEquipTypeID", &D::BigEquipTypeID),
                          Field("SmallEquipType", &D::SmallEquipType),
                          Field("layerIndex01", &D::layerIndex01),
                          Field("isUnlock", &D::isUnlock),
                          Field("aminType", &D::aminType),
                          Field("tim_Delay", &D::tim_Delay),
                          Field("num_frames", &D::num_frames),
                          Field("tim_frames", &D::tim_frames),
                          Field("loop_Sum", &D::loop_Sum),
                          Field("colorId", &D::colorId),
                          Field("paletteType", &D::paletteType),
                          Field("tintLabel", &D::tintLabel)};
    }
};

class GlobalJsonObject : public JsonBase {
public:
    // Text even for numeric settings; CommonData::GetGlobalInt parses it on demand.
    std::string param1;
    static constexpr auto Fields() { return std::tuple{Field("param1", &GlobalJsonObject::param1)}; }
};

class PathJsonObject : public JsonBase {
public:
    std::string path;
    int32_t DeleteID = 0;
    std::string picName;
    static constexpr auto Fields() {
        using P = PathJsonObject;
        return std::tuple{Field("path", &P::path), Field("DeleteID", &P::DeleteID),
                          Field("picName", &P::picName)};
    }
};

class ColoObject : public JsonBase {
public:
    int32_t type = 0;
    std::string colorLabel;
    static constexpr auto Fields() {
        return std::tuple{Field("type", &ColoObject::type), Field("colorLabel", &ColoObject::colorLabel)};
    }
};

class RoomJsonObject : public JsonBase {
public:
    RoomMoveType categoryId{};
    bool isUnlock = false;
    static constexpr auto Fields() {
        return std::tuple{Field("categoryId", &RoomJsonObject::categoryId),
                          Field("isUnlock", &RoomJsonObject::isUnlock)};
    }
};

class BookJsonObject : public JsonBase {
public:
    // An enum despite its name: the default 0 means SuitType::Suit, not "no".
    SuitType isSuit{};
    GroupItem group;
    int32_t AdvUnlockNum = 0;
    static constexpr auto Fields() {
        using B = BookJsonObject;
        return std::tuple{Field("isSuit", &B::isSuit), Field("group", &B::group),
                          Field("AdvUnlockNum", &B::AdvUnlockNum)};
    }
};

// A look a new character starts in ("Table/starter_look"): the dress items in `group`, put on
// over the default body, and the hair swatch `colorId` of "Table/total_color" (0: the default hair
// colour).
class StarterLookJsonObject : public JsonBase {
public:
    GroupItem group;
    int32_t colorId = 0;
    static constexpr auto Fields() {
        using S = StarterLookJsonObject;
        return std::tuple{Field("group", &S::group), Field("colorId", &S::colorId)};
    }
};

class LanguageInfoJsonObject : public JsonBase {
public:
    std::string jsonName;
    static constexpr auto Fields() {
        return std::tuple{Field("jsonName", &LanguageInfoJsonObject::jsonName)};
    }
};

class LanguageJsonObject : public JsonBase {
public:
    std::string text;
    static constexpr auto Fields() { return std::tuple{Field("text", &LanguageJsonObject::text)}; }
};
