#pragma once
// What the room screen knows while it is open: the room table, its category pages and tabs, every
// catalogue cell, the cells that start behind a rewarded advert, and the category shown. Dropped
// when the screen goes, so every opening starts from the tables again on the character page.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/SingleTon.h"
#include "data/GameEnums.h"
#include "data/JsonRecords.h"

class RoomVerticalItem;
class RoomHorizontalItem;
class RoomGridItem;

class RoomData : public SingleTon<RoomData> {
public:
    std::map<int, RoomJsonObject>& RoomTableData() { return roomTableData; }
    // Replaces the table; a map keeps no file order, so the rows are then in id order.
    void RoomTableData(std::map<int, RoomJsonObject> value);
    std::map<RoomMoveType, std::shared_ptr<RoomVerticalItem>>& RoomVerticalGroup() {
        return roomVerticalGroup;
    }
    void RoomVerticalGroup(std::map<RoomMoveType, std::shared_ptr<RoomVerticalItem>> value) {
        roomVerticalGroup = std::move(value);
    }
    std::map<RoomMoveType, std::shared_ptr<RoomHorizontalItem>>& RoomHorizontal() { return roomHorizontal; }
    void RoomHorizontal(std::map<RoomMoveType, std::shared_ptr<RoomHorizontalItem>> value) {
        roomHorizontal = std::move(value);
    }
    std::map<int, std::shared_ptr<RoomGridItem>>& RoomAllGridItem() { return roomAllGridItem; }
    void RoomAllGridItem(std::map<int, std::shared_ptr<RoomGridItem>> value) {
        roomAllGridItem = std::move(value);
    }

    RoomMoveType currentOpenGroup = RoomMoveType::Body;
    std::map<int, std::shared_ptr<RoomGridItem>> RoomAllGridLockItem;

    // Adds the rows of the room table at `path`; the rows keep the order of the file (TableOrder).
    // A duplicate id or a row whose category has no row in `categories` rejects the whole table,
    // leaving what was loaded before untouched.
    void LoadRoomTable(const std::string& path, const std::map<int, PathJsonObject>& categories);
    // Row ids in the order of the table file.
    const std::vector<int>& TableOrder() const { return tableOrder; }

    static constexpr const char* kRoomTable = "Table/deploy_room";

private:
    std::map<int, RoomJsonObject> roomTableData;
    std::map<RoomMoveType, std::shared_ptr<RoomVerticalItem>> roomVerticalGroup;
    std::map<RoomMoveType, std::shared_ptr<RoomHorizontalItem>> roomHorizontal;
    std::map<int, std::shared_ptr<RoomGridItem>> roomAllGridItem;
    std::vector<int> tableOrder;
};
