#pragma once
// The widgets of the room screen's editing bar: a catalogue cell (with its advert lock), a category
// tab and a category page; and RoomItemMgr, which turns a cell's click into a room object.
#include <functional>
#include <memory>

#include "core/SingleTon.h"
#include "data/GameEnums.h"
#include "data/JsonRecords.h"
#include "engine/Object.h"

namespace engine {
class CanvasGroup;
class Image;
class Node;
}  // namespace engine

class RoomGridItem : public std::enable_shared_from_this<RoomGridItem> {
public:
    // Builds the cell on `transform`; call Wire() once it is owned by a shared pointer.
    RoomGridItem(engine::Node* transform, const RoomJsonObject& roomJson);
    static std::shared_ptr<RoomGridItem> Make(engine::Node* transform, const RoomJsonObject& roomJson);

    engine::Weak<engine::Node> transform;
    engine::Weak<engine::Image> image;
    RoomJsonObject m_table;
    bool isAdsItem = false;

    void Lock(bool isShow);
    void SetAdsItem(bool isLock);
    void OnClickItem();
    // The reward for this cell's advert was earned.
    void CallBack();
    engine::Node* AdsIcon();
    // Remembers a paid-out unlock of row `id` and reports it.
    static void StoreUnlock(int id);

private:
    void Wire();
    engine::Weak<engine::Node> adsItem;
};

class RoomHorizontalItem : public std::enable_shared_from_this<RoomHorizontalItem> {
public:
    RoomHorizontalItem(engine::Node* transform, RoomMoveType bigEquipType);
    static std::shared_ptr<RoomHorizontalItem> Make(engine::Node* transform, RoomMoveType bigEquipType);

    RoomMoveType bigEquipType;
    engine::Weak<engine::Image> bg;
    engine::Weak<engine::Node> transform;

    void OnClickItem();
    void SetActive(bool isActive);
};

class RoomVerticalItem : public std::enable_shared_from_this<RoomVerticalItem> {
public:
    RoomVerticalItem(engine::Node* transform, RoomMoveType bigEquipType);
    static std::shared_ptr<RoomVerticalItem> Make(engine::Node* transform, RoomMoveType bigEquipType);

    engine::Weak<engine::Node> transform;
    engine::Weak<engine::Node> CreateTransform;
    engine::Weak<engine::CanvasGroup> canvasGroup;
    RoomMoveType bigEquipType;

    void SetCanvasActive(bool active);
    void OnClickAdd();
};

class RoomItemMgr : public SingleTon<RoomItemMgr> {
public:
    // Creates the object of an unlocked catalogue cell in the room (a background cell changes the
    // background instead). Returns the new object's node, or nullptr.
    engine::Node* OnClickRoomItem(RoomGridItem& roomItem);
    // A decoration, bubble or sticker of row `id` from the template at `path`, as the last child of
    // `content` (not yet placed).
    static engine::Node* CreateObject(engine::Node& content, const char* path, RoomMoveType type, int id);

    static constexpr const char* kRoomItemTemplate = "Prefabs/Room/RoomItem";
    static constexpr const char* kRoomChatItemTemplate = "Prefabs/Room/RoomChatItem";
};
