/*
 * Builds the room catalogue (tabs, pages and cells) and turns a tap on a cell into an object in
 * the room. The Make functions create the wrappers, hook up their clicks and enter tabs, pages and
 * locked cells in RoomData, which is how a tab finds the page it has to show. A tap on an open
 * cell goes to RoomItemMgr, which changes the background or creates an object; a tap on a locked
 * one goes through the unlock window first. Click handlers hold weak pointers, so a handler that
 * outlives its wrapper does nothing.
 */
#include "room/RoomItems.h"

#include <stdexcept>

#include <any>
#include <map>

#include "ads/AdsFacade.h"
#include "ads/Analytics.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Template.h"
#include "room/RoomAssets.h"
#include "room/RoomData.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/CommonObject.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

namespace {
// Registers `call` on the button of `n`; the handler dies with the node.
void OnClick(engine::Node* n, std::function<void()> call) {
    // A null node or one without a Button is accepted and simply gets no handler.
    if (!n) return;
    if (auto* button = n->GetComponent<engine::Button>()) button->onClick.AddListener(n, std::move(call));
}

// A missing picture leaves the image without a sprite, and such an image is not drawn.
void ShowCellSprite(engine::Image* img, SpritePtr sprite) {
    if (!img) return;
    img->SetEnabled(sprite != nullptr);
    img->SetSprite(std::move(sprite));
}
}  // namespace

// --- catalogue cell ---------------------------------------------------------------------------

RoomGridItem::RoomGridItem(engine::Node* node, const RoomJsonObject& roomJson)
    : transform(node), m_table(roomJson) {
    image = node->GetComponent<engine::Image>();
    RoomData& data = RoomData::Instance();
    RoomMoveType c = roomJson.categoryId;
    // The category in the loaded table wins over the one in the row passed in, which serves only
    // when the table lacks the id.
    if (auto it = data.RoomTableData().find(roomJson.ID); it != data.RoomTableData().end())
        c = it->second.categoryId;
    if (engine::Node* show = node->Find("showImage"))
        ShowCellSprite(show->GetComponent<engine::Image>(), RoomLoader().LoadRoomThumbSprite(c, roomJson.ID));
    node->SetActive(true);
}

std::shared_ptr<RoomGridItem> RoomGridItem::Make(engine::Node* node, const RoomJsonObject& roomJson) {
    // Named after its row, so a script or a tree dump tells the cells apart.
    node->SetName(node->Name() + "_" + std::to_string(roomJson.ID));
    // Wiring is a separate step because weak_from_this yields an empty pointer until a shared_ptr
    // owns the cell; done in the constructor, clicks would never reach it.
    auto cell = std::make_shared<RoomGridItem>(node, roomJson);
    cell->Wire();
    // Despite its name, a set isUnlock means the cell starts locked: it is listed among the locked
    // cells and shows its badge.
    if (roomJson.isUnlock) {
        RoomData::Instance().RoomAllGridLockItem[roomJson.ID] = cell;
        cell->SetAdsItem(true);
    }
    return cell;
}

void RoomGridItem::Wire() {
    std::weak_ptr<RoomGridItem> self = weak_from_this();
    OnClick(transform.Get(), [self] {
        if (auto cell = self.lock()) cell->OnClickItem();
    });
}

void RoomGridItem::Lock(bool isShow) {
    if (engine::Node* n = transform.Get()) n->SetActive(isShow);
}

engine::Node* RoomGridItem::AdsIcon() {
    // Looked up on first use and then remembered; a cell without the badge gives null, which
    // SetAdsItem tolerates.
    if (!adsItem)
        if (engine::Node* n = transform.Get()) adsItem = n->Find("ads");
    return adsItem.Get();
}

void RoomGridItem::SetAdsItem(bool isLock) {
    isAdsItem = isLock;
    if (engine::Node* badge = AdsIcon()) badge->SetActive(isLock);
}

// An open cell acts at once. A locked one only hands over a reward callback and stays locked until
// that callback runs, so closing the window without a reward changes nothing here.
void RoomGridItem::OnClickItem() {
    if (!isAdsItem) {
        RoomItemMgr::Instance().OnClickRoomItem(*this);
        return;
    }
    std::weak_ptr<RoomGridItem> self = weak_from_this();
    // The window may call back after the room screen is gone: the cell answers only while it
    // exists. The player has watched the video either way, so the unlock is kept.
    const int id = m_table.ID;
    // The id is copied into the callback because the cell, and its row with it, may be gone by the
    // time it runs.
    std::function<void()> reward = [self, id] {
        if (auto cell = self.lock()) {
            cell->CallBack();
            return;
        }
        StoreUnlock(id);
    };
    if (RoomPanel::openUnlockWindow)
        RoomPanel::openUnlockWindow(std::move(reward), m_table.categoryId, m_table.ID);
    else
        engine::Log::Warning("room: item " + std::to_string(m_table.ID) +
                             " is locked and no unlock window is installed");
}

void RoomGridItem::CallBack() {
    // The flag has to be cleared before the congratulation opens: its closing callback places the
    // object only if the cell is no longer locked. With no congratulation installed, the unlock is
    // still stored but nothing is placed.
    SetAdsItem(false);
    // Once the congratulation has closed, the new object goes into the room as a tap would put it.
    std::weak_ptr<RoomGridItem> self = weak_from_this();
    if (RoomPanel::openCongratulation)
        RoomPanel::openCongratulation(m_table.categoryId, m_table.ID, [self] {
            if (auto cell = self.lock(); cell && RoomPanel::_instance && !cell->isAdsItem)
                cell->OnClickItem();
        });
    StoreUnlock(m_table.ID);
}

void RoomGridItem::StoreUnlock(int id) {
    // Works from the id alone, so the unlock can be recorded without a cell. The save does not
    // depend on analytics, which may be absent.
    CommonData::Instance().GameData().SetRoomItem(id);
    if (auto& analytics = AnalyticsController::Instance().analyticsInstance)
        analytics->EventTrack("RewardItem", std::map<std::string, std::any>{{"Room", std::any(id)}});
}

// --- category tab -----------------------------------------------------------------------------

RoomHorizontalItem::RoomHorizontalItem(engine::Node* node, RoomMoveType category)
    : bigEquipType(category), transform(node) {
    bg = node->GetComponent<engine::Image>();
    const auto& paths = CommonData::Instance().RoomPath;
    auto row = paths.find(static_cast<int>(category));
    // A tab cannot be built without its category row, since the icon's name comes from there; a
    // missing icon node, by contrast, is tolerated.
    if (row == paths.end())
        throw std::runtime_error("room category " + std::to_string(static_cast<int>(category)) +
                                 " has no row in the category table");
    if (engine::Node* icon = node->Find("Image"))
        ShowCellSprite(icon->GetComponent<engine::Image>(),
                       RoomLoader().LoadRoomCommonSprite(row->second.picName));
    SetActive(false);
}

std::shared_ptr<RoomHorizontalItem> RoomHorizontalItem::Make(engine::Node* node, RoomMoveType category) {
    node->SetName("Tab" + std::to_string(static_cast<int>(category)));
    auto tab = std::make_shared<RoomHorizontalItem>(node, category);
    // The map holds one tab per category, so a second tab made for the same category replaces the
    // first.
    RoomData::Instance().RoomHorizontal()[category] = tab;
    std::weak_ptr<RoomHorizontalItem> self = tab;
    OnClick(node, [self] {
        if (auto t = self.lock()) t->OnClickItem();
    });
    return tab;
}

void RoomHorizontalItem::SetActive(bool isActive) {
    // Only the background image is switched, so the icon of an unselected tab stays visible.
    if (engine::Image* img = bg.Get()) img->SetEnabled(isActive);
}

void RoomHorizontalItem::OnClickItem() {
    RoomData& data = RoomData::Instance();
    // Uses find rather than the index operator, so a category without a page or tab is skipped and
    // no empty entry is added to the maps.
    auto show = [&](RoomMoveType category, bool on) {
        if (auto page = data.RoomVerticalGroup().find(category);
            page != data.RoomVerticalGroup().end() && page->second)
            page->second->SetCanvasActive(on);
        if (auto tab = data.RoomHorizontal().find(category);
            tab != data.RoomHorizontal().end() && tab->second)
            tab->second->SetActive(on);
    };
    // The old category is switched off before the new one is switched on. Tapping the tab already
    // open therefore ends with its page shown; the reverse order would leave it hidden.
    show(data.currentOpenGroup, false);
    data.currentOpenGroup = bigEquipType;
    show(data.currentOpenGroup, true);
    if (CommonData::Instance().canPlayInsert)
        if (auto& ads = AdsController::Instance().AdsInstance) ads->PlayInsertAds({}, "");
}

// --- category page ----------------------------------------------------------------------------

RoomVerticalItem::RoomVerticalItem(engine::Node* node, RoomMoveType category)
    : transform(node), bigEquipType(category) {
    canvasGroup = node->GetComponent<engine::CanvasGroup>();
    // A page template may come without a CanvasGroup; one is added because SetCanvasActive works
    // through it.
    if (!canvasGroup) canvasGroup = node->AddComponent<engine::CanvasGroup>();
    CreateTransform = &node->Get("Viewport/Content");
}

std::shared_ptr<RoomVerticalItem> RoomVerticalItem::Make(engine::Node* node, RoomMoveType category) {
    node->SetName("Page" + std::to_string(static_cast<int>(category)));
    auto page = std::make_shared<RoomVerticalItem>(node, category);
    RoomData::Instance().RoomVerticalGroup()[category] = page;
    // Only the character page has the add button, and there the node is required, unlike the
    // optional nodes looked up with Find.
    if (category == RoomMoveType::Body) {
        std::weak_ptr<RoomVerticalItem> self = page;
        OnClick(&node->Get("Viewport/Content/AddBG/Add"), [self] {
            if (auto p = self.lock()) p->OnClickAdd();
        });
    }
    return page;
}

void RoomVerticalItem::SetCanvasActive(bool active) {
    Helper::SetActive(canvasGroup.Get(), active);
}

void RoomVerticalItem::OnClickAdd() {
    RoomPanel::LeaveForDressScreen(DressOpenType::Create, 0);
}

// --- creating objects -------------------------------------------------------------------------

engine::Node* RoomItemMgr::OnClickRoomItem(RoomGridItem& roomItem) {
    const RoomJsonObject& r = roomItem.m_table;
    RoomPanel* panel = RoomPanel::_instance;
    if (!panel) return nullptr;
    const char* path = nullptr;
    // A background replaces the current one and creates no object, so null is returned for it as
    // well as for categories not handled here. Callers must not read null as a failure.
    switch (r.categoryId) {
        case RoomMoveType::Bg:
            panel->BGID(r.ID);
            return nullptr;
        case RoomMoveType::Decorate:
        case RoomMoveType::Word:
            path = kRoomItemTemplate;
            break;
        case RoomMoveType::Chat:
            path = kRoomChatItemTemplate;
            break;
        default:
            return nullptr;
    }
    engine::Node* content = panel->Content.Get();
    if (!content) return nullptr;
    engine::Node* obj = CreateObject(*content, path, r.categoryId, r.ID);
    // The component needs no check here, because CreateObject throws when the template lacks it.
    obj->GetComponent<RoomMoveItem>()->SetOffset();
    // The handles of the object chosen before would lie over the new one and take its first touch.
    panel->Select(nullptr);
    CommonObject::Play(SoundEffect::PutOn);
    return obj;
}

engine::Node* RoomItemMgr::CreateObject(engine::Node& content, const char* path, RoomMoveType type, int id) {
    engine::Node* obj = RoomTemplate(path)->Instantiate(&content);
    auto* move = obj->GetComponent<RoomMoveItem>();
    if (!move) throw std::runtime_error(std::string("template \"") + path + "\" has no RoomMoveItem");
    // Type and id together tell which table row the object came from; the same pair selects its
    // picture below.
    move->moveType = type;
    move->SaveDataID = id;
    // Named after its row, so a script or a tree dump tells the objects apart.
    obj->SetName(obj->Name() + "_" + std::to_string(id));
    move->SetSprite(RoomLoader().LoadRoomImgSprite(type, id));
    return obj;
}
