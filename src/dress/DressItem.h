#pragma once
// One cell of the dress screen: a thumbnail of one dress row over a frame picture that shows
// whether the item is worn. The selection rules drive it through OnSelect, OnDisSelect, ByReplace
// and DeleteID; the screen builds it and wires its button.
#include <memory>
#include <string>

#include "data/JsonRecords.h"
#include "engine/Object.h"

namespace engine {
class Node;
class Image;
}  // namespace engine

class DressItem : public std::enable_shared_from_this<DressItem> {
public:
    // The cell of `row`. With a node, the frame picture is the node's own image; without one
    // (tools), only the frame state is kept.
    explicit DressItem(const DressJsonObject& row, engine::Node* cellNode = nullptr);
    // The screen's cell: wires the button, shows the thumbnail and, for a row locked behind an
    // advert, registers the lock and shows the badge.
    static std::shared_ptr<DressItem> Create(engine::Node* cellNode, const DressJsonObject& row);

    engine::Weak<engine::Node> transform;
    engine::Weak<engine::Image> image;
    DressJsonObject m_table;
    bool isAdsItem = false;
    // The advert badge, the child "ads", found at first use.
    engine::Node* AdsIcon();

    // A click: a locked cell opens the unlock window, any other goes through the selection rules.
    void OnClickItem();
    // The rewarded advert the unlock window started has paid out.
    void CallBack();
    void SetAdsItem(bool isLock);
    // Stores item `id` as unlocked and sends "RewardItem".
    static void StoreUnlock(int id);

    // Frame "dressItemSelect"; the composer shows the item.
    void OnSelect();
    // Frame "dressItemUnSelect"; the composer removes the item's layer.
    void OnDisSelect();
    // As OnDisSelect; used when loading replaces an item.
    void ByReplace();
    // Frame only, for take-off cells.
    void DeleteID(bool isSelect);

    // Shows the thumbnail in colour `text` (its tint picture under its overlay); an empty text, or
    // a row without those pictures, shows the thumbnail as drawn.
    void ShowColor(const std::string& text);

    // What the frame shows now: true for "dressItemSelect". A new cell shows "dressItemUnSelect".
    bool FrameSelected() const { return frameSelected_; }

    static constexpr const char* kSelectSprite = "dressItemSelect";
    static constexpr const char* kUnSelectSprite = "dressItemUnSelect";

private:
    void ShowFrame(bool selected);
    engine::Weak<engine::Node> adsItem;
    std::string shownColor_;
    bool frameSelected_ = false;
};
