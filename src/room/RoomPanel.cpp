#include "room/RoomPanel.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LocalDataManager.h"
#include "engine/Canvas.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "room/RoomAssets.h"
#include "room/RoomCharacters.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "shell/CommonObject.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

namespace {
constexpr engine::Vec2 kFlexShown{88.8f, 738.4f}, kFlexFolded{88.8f, 88.8f};
// The same background and objects; how the list was grown (its capacity and version) is no change.
bool SameRoom(const LocalRoomData& a, const LocalRoomData& b) {
    if (a.BGID != b.BGID) return false;
    const bool ea = !a.localRoomDataItems || a.localRoomDataItems->Empty();
    const bool eb = !b.localRoomDataItems || b.localRoomDataItems->Empty();
    if (ea || eb) return ea == eb;
    return a.localRoomDataItems->Items() == b.localRoomDataItems->Items();
}

// How far the room moves down while the bar is folded away, from where the screen's layout puts
// it (above the bar, so a fold and an unfold bring it back to exactly that place).
constexpr engine::Vec2 kContentFoldShift{0, -230};
}  // namespace

bool RoomPanel::LeaveForDressScreen(DressOpenType type, int saveId) {
    if (!openDressScreen) {
        engine::Log::Warning("no dress screen is installed to open character " + std::to_string(saveId) +
                             "; the room stays open");
        return false;
    }
    PanelController::Instance().Close(Name());
    CommonData::Instance().currentSaveID = saveId;
    openDressScreen(type, saveId);
    return true;
}

void RoomPanel::Open() { PanelController::Instance().Open<RoomPanel>(); }

bool RoomPanel::OpenBook() {
    if (!openBook) {
        engine::Log::Warning("no suit book is installed; the book button does nothing");
        return false;
    }
    try {
        openBook();
        return true;
    } catch (const std::exception& e) {
        // A book that cannot be built leaves the room as it is, still open and still saved.
        engine::Log::Error(std::string("the suit book could not be opened (") + e.what() + "); the room stays open");
        return false;
    }
}

void RoomPanel::OnInit() {
    PanelBase::OnInit();
    isLoading = true;
    _instance = this;
    PanelPath = "Panel/RoomPanel";
    cacheType = CacheType::RealTime;
    panelOrder = PanelOrder::Canvas;
    bodyVerticalObj = RoomTemplate("Prefabs/Room/RoomBodyVerticalItem");
    verticalObj = RoomTemplate("Prefabs/Room/RoomVerticalItem");
    horizontalObj = RoomTemplate("Prefabs/Room/RoomHorizontalItem");
    gridObj = RoomTemplate("Prefabs/Room/RoomGridItem");
    RoomData::Instance().LoadRoomTable(RoomData::kRoomTable, CommonData::Instance().RoomPath);
    bGID = CommonData::Instance().GetGlobalInt("DefaultBGID");
}

void RoomPanel::Wire(const char* path, std::function<void()> call) {
    auto* button = panelTransform->Get(path).GetComponent<engine::Button>();
    if (!button) throw std::runtime_error(std::string("RoomPanel: \"") + path + "\" is not a button");
    OnClickEventForButton(button, std::move(call));
}

void RoomPanel::Inited() {
    PanelBase::Inited();
    engine::Node& root = *panelTransform;
    VerticalParent = &root.Get("UI/Scroll/Vertical");
    HorizontalParent = &root.Get("UI/Scroll/Horizontal/Viewport/mask2d/Content");
    Content = &root.Get("Content");
    contentRest = Content->anchoredPosition();
    UI = root.Get("UI").GetComponent<engine::CanvasGroup>();
    DeleteIcon = &root.Get("UI/Scroll/Horizontal/Delete");
    FlexObj = &root.Get("Flex");
    Flex1 = root.Get("Flex/flex1").GetComponent<engine::Image>();
    Flex2 = root.Get("Flex/flex2").GetComponent<engine::Image>();
    DeleteCanvas = root.Get("UI/DeleteTip").GetComponent<engine::CanvasGroup>();
    MusicDis = &root.Get("UI/Music/Image");
    BgImage();

    engine::Weak<RoomPanel> self = this;
    auto safe = [self](void (RoomPanel::*call)()) {
        return [self, call] {
            if (RoomPanel* p = self.Get()) (p->*call)();
        };
    };
    Wire("Flex", safe(&RoomPanel::Flex));
    Wire("UI/BookButton", [] { OpenBook(); });
    Wire("UI/DeleteAll", [self] {
        if (RoomPanel* p = self.Get()) Helper::SetActive(p->DeleteCanvas.Get(), true);
    });
    Wire("UI/DeleteTip/bg/Yes", [self] {
        if (RoomPanel* p = self.Get()) {
            p->DeleteAll();
            Helper::SetActive(p->DeleteCanvas.Get(), false);
        }
    });
    for (const char* close : {"UI/DeleteTip/bg/Close", "UI/DeleteTip/bg/No"})
        Wire(close, [self] {
            if (RoomPanel* p = self.Get()) Helper::SetActive(p->DeleteCanvas.Get(), false);
        });
    Wire("UI/Music", safe(&RoomPanel::SetBGSwitch));
    MusicDis->SetActive(!CommonData::Instance().GameData().MusicSwitch());

    RoomData& data = RoomData::Instance();
    CommonData& common = CommonData::Instance();
    const int categories = static_cast<int>(common.RoomPath.size());
    for (int key = 1; key <= categories; ++key) {
        auto row = common.RoomPath.find(key);
        if (row == common.RoomPath.end())
            throw std::runtime_error("the room category table must be keyed 1 to " + std::to_string(categories) +
                                     "; key " + std::to_string(key) + " is missing");
        const auto category = static_cast<RoomMoveType>(row->second.ID);
        if (category == RoomMoveType::Body) {
            auto page = RoomVerticalItem::Make(bodyVerticalObj->Instantiate(VerticalParent.Get()), category);
            CreateBodyGridTransform = page->CreateTransform;
        } else {
            RoomVerticalItem::Make(verticalObj->Instantiate(VerticalParent.Get()), category);
        }
        RoomHorizontalItem::Make(horizontalObj->Instantiate(HorizontalParent.Get()), category);
    }
    for (int id : data.TableOrder()) {
        const RoomJsonObject& row = data.RoomTableData().at(id);
        auto page = data.RoomVerticalGroup().find(row.categoryId);
        if (page == data.RoomVerticalGroup().end() || !page->second) continue;  // checked when loaded
        data.RoomAllGridItem()[id] = RoomGridItem::Make(gridObj->Instantiate(page->second->CreateTransform.Get()), row);
    }
    if (auto page = data.RoomVerticalGroup().find(data.currentOpenGroup); page != data.RoomVerticalGroup().end())
        page->second->SetCanvasActive(true);
    if (auto tab = data.RoomHorizontal().find(data.currentOpenGroup); tab != data.RoomHorizontal().end())
        tab->second->SetActive(true);

    if (engine::Node* list = CreateBodyGridTransform.Get()) bodyItems = BuildCharacterList(*list);
    LoadRoom();
    for (int id : common.GameData().GetRoomItem())
        if (auto cell = data.RoomAllGridLockItem.find(id); cell != data.RoomAllGridLockItem.end() && cell->second)
            cell->second->SetAdsItem(false);
    ScreenInit();
    InitText();
}

void RoomPanel::LoadRoom() {
    const std::string path = LocalDataManager::DataPath(kRoomFile);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // No room yet: the default background, and nothing to keep.
        BGID(bGID);
        lastSaved_ = BuildRoomRecord();
        return;
    }
    auto room = LocalDataManager::Instance().ReadData<LocalRoomData>(kRoomFile);
    if (!room) {
        engine::Log::Warning("the room file could not be read; the room starts empty and the file is kept until the room changes");
        unreadableRoom_ = true;
        BGID(bGID);
        lastSaved_ = BuildRoomRecord();
        return;
    }
    CreateRoom(*room);
    lastSaved_ = *room;
}

engine::Image* RoomPanel::BgImage() {
    if (!bgImage && panelTransform) bgImage = panelTransform->Get("BG").GetComponent<engine::Image>();
    return bgImage.Get();
}

void RoomPanel::BGID(int value) {
    auto& table = RoomData::Instance().RoomTableData();
    auto row = table.find(value);
    if (row == table.end()) {
        engine::Log::Warning("room background " + std::to_string(value) + " is not in the room table; the background stays");
        return;
    }
    bGID = value;
    if (engine::Image* img = BgImage()) {
        if (SpritePtr sprite = RoomLoader().LoadRoomImgSprite(row->second.categoryId, value)) img->SetSprite(std::move(sprite));
    }
}

void RoomPanel::Update() {
    if (engine::Image* img = BgImage()) Helper::Envelope(img->node(), kBgSize);
}

void RoomPanel::SetDeleteIcon(bool state) {
    if (engine::Node* n = DeleteIcon.Get()) n->SetActive(state);
}

LocalRoomData RoomPanel::BuildRoomRecord() const {
    LocalRoomData record;
    record.SaveNameID = 0;
    record.BGID = bGID;
    auto& items = *record.localRoomDataItems;
    engine::Node* content = Content.Get();
    if (!content) return record;
    std::vector<RoomMoveItem*> objects;
    content->GetComponentsInChildren<RoomMoveItem>(objects, true);
    for (RoomMoveItem* obj : objects) {
        // Objects on their way out (dropped on the delete zone, delete-all) are gone already.
        if (obj->Doomed()) continue;
        LocalRoomDataItem item;
        const engine::Vec2 p = obj->node()->anchoredPosition();
        item.posX = p.x;
        item.posY = p.y;
        item.type = obj->moveType;
        switch (obj->moveType) {
            case RoomMoveType::Body: item.SaveNameID = obj->SaveDataID; break;
            case RoomMoveType::Chat:
                item.ID = obj->SaveDataID;
                item.Text = obj->ChatText();
                break;
            default: item.ID = obj->SaveDataID; break;
        }
        items.Add(std::move(item));
    }
    return record;
}

bool RoomPanel::Save() {
    LocalRoomData record = BuildRoomRecord();
    if (lastSaved_ && SameRoom(*lastSaved_, record)) return false;
    if (unreadableRoom_) {
        // The first save over a file we could not read: keep the player's old file aside first,
        // next to any copy kept on an earlier day ("RoomSave_0.unreadable", then ".2", ".3" …).
        std::error_code ec;
        std::string aside = kUnreadableCopy;
        for (int n = 2; std::filesystem::exists(LocalDataManager::DataPath(aside), ec) && n < 1000; ++n)
            aside = std::string(kUnreadableCopy) + "." + std::to_string(n);
        std::filesystem::copy_file(LocalDataManager::DataPath(kRoomFile), LocalDataManager::DataPath(aside),
                                   std::filesystem::copy_options::none, ec);
        if (ec) {
            engine::Log::Error("the unreadable room file could not be kept aside (" + ec.message() + "); it is not overwritten");
            return false;
        }
        engine::Log::Info("the unreadable room file is kept as " + aside.substr(1));
        unreadableRoom_ = false;
    }
    if (!LocalDataManager::Instance().SaveData(record, ConstClass::RoomSave)) return false;
    lastSaved_ = std::move(record);
    return true;
}

void RoomPanel::CreateRoom(const LocalRoomData& data) {
    BGID(data.BGID);
    if (!data.localRoomDataItems) return;
    for (const LocalRoomDataItem& item : *data.localRoomDataItems) CreateRoomItem(item);
}

std::optional<LocalRoleData> RoomPanel::CreateRoleByData(int id) {
    return LocalDataManager::Instance().ReadData<LocalRoleData>(std::string(ConstClass::BodyDir) + ConstClass::BodySave +
                                                                std::to_string(id) + ".data");
}

engine::Node* RoomPanel::PlaceCharacter(const LocalRoleData& record) {
    engine::Node* content = Content.Get();
    if (!content) return nullptr;
    engine::Node* obj = RoomTemplate("Prefabs/Role/RoomRole")->Instantiate(content);
    if (auto* role = obj->GetComponent<RoomRole>()) role->CreateRole(&record);
    auto* move = obj->GetComponent<RoomMoveItem>();
    if (!move) throw std::runtime_error("template \"Prefabs/Role/RoomRole\" has no RoomMoveItem");
    move->moveType = RoomMoveType::Body;
    move->SaveDataID = record.SaveNameID;
    obj->SetName(obj->Name() + "_" + std::to_string(record.SaveNameID));
    return obj;
}

engine::Node* RoomPanel::CreateRoomItem(const LocalRoomDataItem& item) {
    engine::Node* content = Content.Get();
    if (!content) return nullptr;
    engine::Node* obj = nullptr;
    switch (item.type) {
        case RoomMoveType::Body: {
            auto record = CreateRoleByData(item.SaveNameID);
            if (!record) {
                engine::Log::Warning("the room names character " + std::to_string(item.SaveNameID) +
                                     ", whose file is gone or unreadable; it is left out");
                return nullptr;
            }
            record->SaveNameID = item.SaveNameID;
            obj = PlaceCharacter(*record);
            break;
        }
        case RoomMoveType::Decorate:
        case RoomMoveType::Word:
        case RoomMoveType::Chat: {
            if (!RoomData::Instance().RoomTableData().count(item.ID)) {
                engine::Log::Warning("the room holds object " + std::to_string(item.ID) + ", which the room table no longer has; it is left out");
                return nullptr;
            }
            const bool chat = item.type == RoomMoveType::Chat;
            obj = RoomItemMgr::CreateObject(*content, chat ? RoomItemMgr::kRoomChatItemTemplate : RoomItemMgr::kRoomItemTemplate,
                                            item.type, item.ID);
            if (chat) obj->GetComponent<RoomMoveItem>()->SetText(item.Text.value_or(std::string()));
            break;
        }
        default: return nullptr;
    }
    if (obj) obj->SetAnchoredPosition({item.posX, item.posY});
    return obj;
}

void RoomPanel::DeleteAll() {
    CommonObject::Play(SoundEffect::Delete);
    if (engine::Node* content = Content.Get())
        for (size_t i = 0; i < content->ChildCount(); ++i) engine::Node::Destroy(content->GetChild(i));
    CommonData::Instance().GameData().SetRoomPos(0);
}

void RoomPanel::Flex() {
    flexState = !flexState;
    const bool f = flexState;
    if (engine::Image* img = Flex1.Get()) img->node()->SetActive(!f);
    if (engine::Image* img = Flex2.Get()) img->node()->SetActive(f);
    if (engine::Node* n = FlexObj.Get()) n->SetAnchoredPosition(f ? kFlexFolded : kFlexShown);
    if (engine::Node* n = Content.Get()) n->SetAnchoredPosition(f ? contentRest + kContentFoldShift : contentRest);
    Helper::SetActive(UI.Get(), !f);
}

void RoomPanel::SetBGSwitch() {
    GameData& game = CommonData::Instance().GameData();
    game.SetMusicSwitch(!game.MusicSwitch());
    if (engine::Node* n = MusicDis.Get()) n->SetActive(!game.MusicSwitch());
}

void RoomPanel::InitText() {
    auto& texts = CommonData::Instance().LanguageData;
    auto put = [&](const char* path, int id) {
        engine::Node* n = panelTransform ? panelTransform->Find(path) : nullptr;
        auto* label = n ? n->GetComponent<engine::Text>() : nullptr;
        if (!label) return;
        if (auto it = texts.find(id); it != texts.end())
            label->SetText(it->second.text);
        else
            engine::Log::Warning("text " + std::to_string(id) + " is missing from the language table");
    };
    put("UI/DeleteTip/bg/Text", 10015);
    put("UI/DeleteTip/bg/No/Text", 10019);
    put("UI/DeleteTip/bg/Yes/Text", 10018);
}

void RoomPanel::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus && panelTransform) Save();
}

void RoomPanel::Destroy(PanelBase* panel, const std::string& name) {
    Save();
    SetUpFailed();
    PanelBase::Destroy(panel, name);
}

void RoomPanel::SetUpFailed() {
    bodyItems.clear();
    RoomData::ResetInstance();
    if (_instance == this) _instance = nullptr;
}

void RoomPanel::OnShowed() {
    PanelController::Instance().Close("DressPanel");
}

void RoomPanel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    // A capture stopped half-way must not leave the touch effect switched off.
    if (capturing_ && CommonObject::_instance) CommonObject::_instance->SetActive(true);
}
