#pragma once
// One cell of the dress screen: a thumbnail of one dress row over a frame picture that shows
// whether the item is worn. The selection rules drive it through OnSelect, OnDisSelect, ByReplace
// and DeleteID; the screen builds it and wires its button.
#include <memory>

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

    engine::Weak<engine::Node> transform;
    engine::Weak<engine::Image> image;
    DressJsonObject m_table;
    bool isAdsItem = false;
    // The advert badge, the child "ads", found at first use.
    engine::Node* AdsIcon();

    // Frame "dressItemSelect"; the composer shows the item.
    void OnSelect();
    // Frame "dressItemUnSelect"; the composer removes the item's layer.
    void OnDisSelect();
    // As OnDisSelect; used when loading replaces an item.
    void ByReplace();
    // Frame only, for take-off cells.
    void DeleteID(bool isSelect);

    // What the frame shows now: true for "dressItemSelect". A new cell shows "dressItemUnSelect".
    bool FrameSelected() const { return frameSelected_; }

    static constexpr const char* kSelectSprite = "dressItemSelect";
    static constexpr const char* kUnSelectSprite = "dressItemUnSelect";

private:
    void ShowFrame(bool selected);
    engine::Weak<engine::Node> adsItem;
    bool frameSelected_ = false;
};
