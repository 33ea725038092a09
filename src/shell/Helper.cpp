/*
 * Static helpers that change the nodes they are handed and keep no state of their own. Each does
 * nothing when given null, so a caller can pass on the result of a lookup unchecked. Bob and
 * BobInTurn start endless tweens, while the others take effect at once.
 */
#include "shell/Helper.h"

#include <algorithm>

#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/SpriteAtlas.h"
#include "engine/Tween.h"

void Helper::SetActive(engine::CanvasGroup* group, bool isShow) {
    if (!group) return;
    group->SetBlocksRaycasts(isShow);
    group->SetInteractable(isShow);
    group->SetAlpha(isShow ? 1.0f : 0.0f);
}

void Helper::Bob(engine::Node* node, float height, float seconds, float delay) {
    if (!node) return;
    const engine::Vec2 p = node->localPosition();
    engine::Tweens::LocalMove(node, {p.x, p.y + height}, seconds)
        ->SetEase(engine::Ease::InOutSine)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetDelay(delay);
}

void Helper::BobInTurn(engine::Node* row, float height, float seconds, float stagger) {
    if (!row) return;
    for (size_t i = 0; i < row->ChildCount(); ++i)
        Bob(row->GetChild(i), height, seconds, stagger * static_cast<float>(i));
}

bool Helper::Envelope(engine::Node* node, engine::Vec2 contentSize) {
    if (!node || !node->Parent() || contentSize.x <= 0 || contentSize.y <= 0) return false;
    const engine::Vec2 room = node->Parent()->Size();
    if (room.x <= 0 || room.y <= 0) return false;
    // The larger ratio covers both sides: 1080 x 1920 content in a 1440 x 1920 parent gives k =
    // 1.333 and a size of 1440 x 2560, with 320 cut off at the top and at the bottom.
    const float k = std::max(room.x / contentSize.x, room.y / contentSize.y);
    const engine::Vec2 size = contentSize * k;
    const engine::Vec2 centre{0.5f, 0.5f};
    // The same inputs give exactly the same size, so a caller running this every frame leaves a
    // settled node untouched.
    if (node->anchorMin() == centre && node->anchorMax() == centre && node->sizeDelta() == size &&
        node->anchoredPosition() == engine::Vec2{})
        return false;
    node->SetAnchors(centre, centre);
    node->SetPivot(centre);
    node->SetAnchoredPosition({});
    node->SetSizeDelta(size);
    return true;
}

void Helper::UseTitleArtFor(int language, engine::Node* cnTitle) {
    if (language != engine::Device::ChineseTraditional || !cnTitle) return;
    auto* image = cnTitle->GetComponent<engine::Image>();
    if (!image) return;
    // If the atlas has no such sprite, the node keeps its authored picture.
    if (auto art = engine::SpriteAtlas::FindSprite("Atlas/Static/launch#title_tw"))
        image->SetSprite(std::move(art));
}
