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
#include "engine/Selectable.h"
#include "shell/PanelController.h"
#include "dress/DressRole.h"
#include "engine/Graphic.h"
#include "engine/Node.h"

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

void DressItem::SetAdsItem(bool isLock) {
    isAdsItem = isLock;
    if (engine::Node* badge = AdsIcon()) badge->SetActive(isLock);
}

void DressItem::OnClickItem() {
    // While undo, redo or randomize plays its clicks, the player's would interleave with them.
    if (DressPanel::_instance && DressPanel::_instance->Busy()) return;
    if (!isAdsItem) {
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
    PanelController::Instance().Open<AdsCongratulaPanel>({std::any(m_table.BigEquipTypeID), std::any(m_table.ID), std::any(0)});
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

void DressItem::ByReplace() { OnDisSelect(); }

void DressItem::DeleteID(bool isSelect) { ShowFrame(isSelect); }
