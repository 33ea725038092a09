#include "dress/DressItem.h"

#include "ads/AdsFacade.h"
#include "ads/Analytics.h"
#include "assets/LoaderManager.h"
#include "book/AdsCongratulaPanel.h"
#include "book/ItemAdsWindows.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "dress/DressData.h"
#include "dress/DressItemMgr.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "shell/CommonObject.h"
#include "shell/PanelController.h"

DressItem::DressItem(const DressJsonObject& row, engine::Node* cellNode) : m_table(row) {
    if (cellNode) {
        transform = cellNode;
        image = cellNode->GetComponent<engine::Image>();
    }
}

std::shared_ptr<DressItem> DressItem::Create(engine::Node* cellNode, const DressJsonObject& row) {
    auto cell = std::make_shared<DressItem>(row, cellNode);
    if (!cellNode) return cell;
    if (auto* button = cellNode->GetComponent<engine::Button>()) {
        std::weak_ptr<DressItem> weak = cell;
        // Bound to the cell's node: once the screen's tree goes, no click reaches the cell.
        button->onClick.AddListener(cellNode, [weak] {
            if (auto c = weak.lock()) c->OnClickItem();
        });
    }
    if (engine::Node* thumb = cellNode->Find("showImage"))
        if (auto* picture = thumb->GetComponent<engine::Image>())
            if (ILoader* loader = LoaderManager::Instance().loader.get())
                picture->SetSprite(loader->LoadDressThumbSprite(row.BigEquipTypeID, row.ID));
    if (row.isUnlock) {
        DressData::Instance().DressAllLockItem[row.ID] = cell;
        cell->SetAdsItem(true);
    }
    return cell;
}

void DressItem::ShowColor(const std::string& text) {
    if (text == shownColor_) return;
    engine::Node* cell = transform.Get();
    engine::Node* thumb = cell ? cell->Find("showImage") : nullptr;
    auto* picture = thumb ? thumb->GetComponent<engine::Image>() : nullptr;
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!picture || !loader) return;
    shownColor_ = text;
    engine::Color tint{0, 0, 0, 0};
    SpritePtr fill, over;
    if (!text.empty() && engine::TryParseHtmlColor(("#" + text).c_str(), tint)) {
        fill = loader->LoadDressThumbLayerSprite(m_table.BigEquipTypeID, m_table.ID, "tint");
        over = fill ? loader->LoadDressThumbLayerSprite(m_table.BigEquipTypeID, m_table.ID, "over") : nullptr;
    }
    engine::Node* overNode = thumb->Find("over");
    if (fill && over) {
        picture->SetSprite(std::move(fill));
        picture->SetColor(tint);
        if (!overNode) {
            overNode = thumb->CreateChild("over");
            overNode->SetStretch();
            auto* img = overNode->AddComponent<engine::Image>();
            img->SetPreserveAspect(true);
            img->SetRaycastTarget(false);
        }
        overNode->SetActive(true);
        if (auto* img = overNode->GetComponent<engine::Image>()) img->SetSprite(std::move(over));
        return;
    }
    picture->SetSprite(loader->LoadDressThumbSprite(m_table.BigEquipTypeID, m_table.ID));
    picture->SetColor(engine::Color::White());
    if (overNode) overNode->SetActive(false);
}

void DressItem::SetAdsItem(bool isLock) {
    isAdsItem = isLock;
    if (engine::Node* badge = AdsIcon()) badge->SetActive(isLock);
}

void DressItem::OnClickItem() {
    // While undo, redo or randomize plays its clicks, the player's would interleave with them.
    if (DressPanel::_instance && DressPanel::_instance->Busy()) return;
    if (!isAdsItem) {
        // The pop of an item going on; taking one off (its take-off cell, or the worn item again)
        // keeps the plain tap.
        const auto& common = CommonData::Instance();
        const BigEquipType category = m_table.BigEquipTypeID;
        const auto& worn = DressData::Instance().DressThumbItemDict();
        bool wornNow = false;
        if (auto mine = worn.find(category); mine != worn.end())
            for (const auto& [slot, cell] : mine->second) wornNow = wornNow || cell.get() == this;
        if (!wornNow && m_table.ID != common.DressPath.at(static_cast<int>(category)).DeleteID)
            CommonObject::Play(SoundEffect::PutOn);
        DressItemMgr::Instance().OnClickDressItem(*this);
        if (DressPanel* panel = DressPanel::_instance) panel->NoteChange();
        return;
    }
    std::weak_ptr<DressItem> weak = weak_from_this();
    // The window outlives this screen (it is kept for a while after closing): the callback holds
    // the cell weakly, so a reward after the screen has gone unlocks nothing that no longer exists.
    // Should the cell be gone, the player has still watched the video: the unlock is kept.
    const int id = m_table.ID;
    std::function<void()> reward = [weak, id] {
        std::shared_ptr<DressItem> c = weak.lock();
        // The player may have left and opened the screen again while the video played: the cell
        // to unlock is then the one of the screen open now.
        if (!c && DressData::HasInstance()) {
            auto& locks = DressData::Instance().DressAllLockItem;
            if (auto it = locks.find(id); it != locks.end()) c = it->second;
        }
        if (c) {
            c->CallBack();
            return;
        }
        StoreUnlock(id);
    };
    PanelController::Instance().Open<ItemAdsWindows>(
        {std::any(reward), std::any(m_table.BigEquipTypeID), std::any(m_table.ID), std::any(0)});
}

void DressItem::CallBack() {
    SetAdsItem(false);
    // Once the player has seen the congratulation, the item is on: no hunting for the cell again.
    std::weak_ptr<DressItem> weak = weak_from_this();
    std::function<void()> wear = [weak] {
        auto cell = weak.lock();
        if (!cell || !DressPanel::_instance || !DressData::HasInstance()) return;
        auto& cells = DressData::Instance().DressAllGridItem();
        if (auto own = cells.find(cell->m_table.ID); own != cells.end() && own->second == cell)
            DressPanel::_instance->WearUnlocked(cell->m_table.ID);
    };
    PanelController::Instance().Open<AdsCongratulaPanel>(
        {std::any(m_table.BigEquipTypeID), std::any(m_table.ID), std::any(0), std::any(std::move(wear))});
    StoreUnlock(m_table.ID);
}

void DressItem::StoreUnlock(int id) {
    CommonData::Instance().GameData().SetDressItem(id);
    if (const auto& analytics = AnalyticsController::Instance().analyticsInstance)
        analytics->EventTrack("RewardItem", {{"Dress", std::any(id)}});
}

engine::Node* DressItem::AdsIcon() {
    if (!adsItem)
        if (engine::Node* cell = transform.Get()) adsItem = cell->Find("ads");
    return adsItem.Get();
}

void DressItem::ShowFrame(bool selected) {
    frameSelected_ = selected;
    engine::Image* frame = image.Get();
    if (!frame) return;
    if (ILoader* loader = LoaderManager::Instance().loader.get())
        frame->SetSprite(loader->LoadDressCommonSprite(selected ? kSelectSprite : kUnSelectSprite));
}

void DressItem::OnSelect() {
    ShowFrame(true);
    if (DressRole::_instance) DressRole::_instance->CreateItem(m_table.ID);
}

void DressItem::OnDisSelect() {
    ShowFrame(false);
    if (DressRole::_instance) DressRole::_instance->RemoveItem(m_table.ID);
}

void DressItem::ByReplace() {
    OnDisSelect();
}

void DressItem::DeleteID(bool isSelect) {
    ShowFrame(isSelect);
}
