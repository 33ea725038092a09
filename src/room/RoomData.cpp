/*
 * Keeps the room table in two forms, a map for finding a row by id and a list of ids for the order
 * of the rows; both members change together, so that each id in one is also in the other.
 */
#include "room/RoomData.h"

#include <algorithm>
#include <stdexcept>

#include "data/TableManager.h"

void RoomData::LoadRoomTable(const std::string& path, const std::map<int, PathJsonObject>& categories) {
    std::vector<RoomJsonObject> rows;
    TableManager::Instance().LoadTable(path, rows);
    // The copies start from the rows already held, so a second load adds to the first, and an id
    // present in both counts as a duplicate.
    std::map<int, RoomJsonObject> staged = roomTableData;
    std::vector<int> order = tableOrder;
    for (const RoomJsonObject& row : rows) {
        if (!staged.emplace(row.ID, row).second)
            throw std::runtime_error(path + ": duplicate key " + std::to_string(row.ID));
        // A cell must land on a page: a row of an unknown category would have nowhere to go.
        if (!categories.count(static_cast<int>(row.categoryId)))
            throw std::runtime_error(path + ": row " + std::to_string(row.ID) + " names category " +
                                     std::to_string(static_cast<int>(row.categoryId)) +
                                     ", which has no page");
        order.push_back(row.ID);
    }
    roomTableData = std::move(staged);
    tableOrder = std::move(order);
}

void RoomData::RoomTableData(std::map<int, RoomJsonObject> value) {
    roomTableData = std::move(value);
    tableOrder.clear();
    for (const auto& [id, row] : roomTableData) tableOrder.push_back(id);
}
