#include "dress/DressItem.h"

#include "assets/LoaderManager.h"
#include "dress/DressRole.h"
#include "engine/Graphic.h"
#include "engine/Node.h"

DressItem::DressItem(const DressJsonObject& row, engine::Node* cellNode) : m_table(row) {
    if (cellNode) {
        transform = cellNode;
        image = cellNode->GetComponent<engine::Image>();
    }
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
