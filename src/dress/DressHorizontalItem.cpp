/*
 * Runs one category tab: the constructor wires its button and icon, and a click swaps the open
 * page and highlight, then tells the colour panel, the adverts and the dress screen. The open
 * category is shared through DressData::currentOpenGroup, so the tab must be registered there
 * before its click can find it.
 */
#include "dress/DressHorizontalItem.h"

#include "ads/AdsFacade.h"
#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "dress/ColorPanel.h"
#include "dress/DressData.h"
#include "dress/DressPanel.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"

DressHorizontalItem::DressHorizontalItem(engine::Node* node, BigEquipType category)
    : bigEquipType(category), transform(node) {
    bg = node->GetComponent<engine::Image>();
    // The button reaches the tab through the registry, so a click after the screen has gone finds
    // nothing.
    if (auto* button = node->GetComponent<engine::Button>())
        button->onClick.AddListener(node, [category] {
            if (!DressData::HasInstance()) return;
            auto& all = DressData::Instance().DressHorizontal();
            if (auto it = all.find(category); it != all.end() && it->second) it->second->OnClickItem();
        });
    if (engine::Node* icon = node->Find("Image"))
        if (auto* picture = icon->GetComponent<engine::Image>())
            if (ILoader* loader = LoaderManager::Instance().loader.get())
                picture->SetSprite(loader->LoadDressCommonSprite(
                    CommonData::Instance().DressPath.at(static_cast<int>(category)).picName));
}

void DressHorizontalItem::SetBGActive(bool isActive) {
    if (bg) bg->SetEnabled(isActive);
}

void DressHorizontalItem::OnClickItem() {
    auto& data = DressData::Instance();
    auto& pages = data.DressVerticalGroup();
    auto& tabs = data.DressHorizontal();
    // The old page and tab are found through currentOpenGroup, so they are switched off before it
    // changes. A click on the tab already open switches the same pair off and on again.
    pages.at(data.currentOpenGroup)->SetCanvasActive(false);
    tabs.at(data.currentOpenGroup)->SetBGActive(false);
    data.currentOpenGroup = bigEquipType;
    pages.at(bigEquipType)->SetCanvasActive(true);
    SetBGActive(true);
    if (ColorPanel::_instance) ColorPanel::_instance->ShowFor(bigEquipType);
    if (CommonData::Instance().canPlayInsert)
        if (const auto& ads = AdsController::Instance().AdsInstance) ads->PlayInsertAds(nullptr, "");
    // Comes after currentOpenGroup has changed, because the screen redraws its lock button and
    // label from it.
    if (DressPanel::_instance) DressPanel::_instance->OnTabSwitched();
}
