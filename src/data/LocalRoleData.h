#pragma once
// A saved character: one file "BodyDir/BodySave_<SaveNameID>.data".
#include <optional>
#include <string>

#include "data/LocalData.h"

struct LocalRoleData : LocalData {
    // Id in the colour table BodyColor; tints the hand overlays.
    int32_t BodyColor = 0;
    // Six hexadecimal digits RRGGBB, no "#". Null when never set.
    std::optional<std::string> HairColor;
    std::optional<std::string> NickName;
    // Worn dress item ids in drawing order; null until first touched through RoleDataIDList.
    std::optional<SaveList<int32_t>> roleData;

    SaveList<int32_t>& RoleDataIDList() {
        if (!roleData) roleData.emplace();
        return *roleData;
    }

    bool operator==(const LocalRoleData&) const = default;
};
