#include "dress/DressVerticalItem.h"

#include "engine/Canvas.h"
#include "engine/Node.h"
#include "shell/Helper.h"

DressVerticalItem::DressVerticalItem(engine::Node* node, BigEquipType category) : transform(node) {
    canvasGroup = node->GetComponent<engine::CanvasGroup>();
    if (!canvasGroup) canvasGroup = node->AddComponent<engine::CanvasGroup>();
    CreateTransform = &node->Get("Viewport/Content");
    (void)category;
}

void DressVerticalItem::SetCanvasActive(bool active) {
    Helper::SetActive(canvasGroup, active);
    // A hidden page is not drawn or laid out at all: eighteen pages of cells behind the open one
    // would cost every frame.
    if (transform) transform->SetActive(active);
}
