#pragma once
// The unlock window: a locked catalogue cell opens it with its reward callback; it shows the item's
// thumbnail and offers a rewarded video. Kept for a few seconds after closing, so each opening
// replaces the callback and a reward always reaches the cell that opened it last.
#include <functional>

#include "engine/Object.h"
#include "shell/PanelBase.h"

namespace engine {
class Image;
}

class ItemAdsWindows : public PanelBase {
public:
    static const char* Name() { return "ItemAdsWindows"; }

    std::function<void()> CallBack;
    engine::Weak<engine::Image> adsItem;

    void OnInit() override;
    void Inited() override;
    void InitText();
    // Arguments: reward callback, category (BigEquipType or RoomMoveType), item id, 0 for a dress
    // item or any other value for a room item.
    void OnShow(const std::vector<std::any>& para) override;
    void PlayAds();
};
