/*
 * Runs the screen where a room is decorated: it builds the editing bar, turns a saved room into
 * scene objects and turns those objects back into a record and a looks file. OnInit must come
 * before Inited, since it fetches the templates and the room table that Inited builds tabs, pages
 * and cells from; Inited then ends up in LoadRoom. From there the scene itself is the truth:
 * SaveRoom rebuilds both records from the children of Content and compares them with lastSaved_
 * and lastLooks_, so editing code sets no dirty flag. Both files are addressed through
 * currentRoom_, so a room is saved before that number changes. Destroy saves once more before the
 * shared room data is reset.
 */
#include "room/RoomPanel.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LocalDataManager.h"
#include "dress/DressRole.h"
#include "engine/Canvas.h"
#include "engine/Format.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "room/RoomAssets.h"
#include "room/RoomCharacters.h"
#include "room/RoomData.h"
#include "room/RoomHandles.h"
#include "room/RoomItems.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPicker.h"
#include "shell/CommonObject.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

namespace {
// Anchored positions of the fold button: at the top edge of the open bar, and near the bottom of
// the screen once the bar is folded.
constexpr engine::Vec2 kFlexShown{88.8f, 738.4f}, kFlexFolded{88.8f, 88.8f};
// The same background and objects; how the list was grown (its capacity and version) is no change.
bool SameRoom(const LocalRoomData& a, const LocalRoomData& b) {
    // A missing list and an empty one count as equal, so a record read without a list matches one
    // rebuilt from a room with no objects. Otherwise the lists are compared item by item in order,
    // which makes a mere change of stacking a change of the room.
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

// Checks for the dress screen first, so a missing one neither saves nor closes anything. The first
// failed save sets toldSaveFailed_ inside SaveRoom and returns false here; on the next request
// that flag skips the save attempt and the switch goes ahead.
bool RoomPanel::LeaveForDressScreen(DressOpenType type, int saveId) {
    if (!openDressScreen) {
        engine::Log::Warning("room: no dress screen is installed to open character " +
                             std::to_string(saveId) + "; the room stays open");
        return false;
    }
    // Saved before it closes: a room that cannot be saved stays open with its changes, and the
    // player is told; asked again, the room goes (the player knows it is not kept).
    if (RoomPanel* room = _instance;
        room && !room->toldSaveFailed_ && room->SaveRoom() == SaveOutcome::Failed)
        return false;
    PanelController::Instance().Close(Name());
    // Set before the callback runs, so the dress screen already finds the chosen character's
    // number in CommonData.
    CommonData::Instance().currentSaveID = saveId;
    openDressScreen(type, saveId);
    return true;
}

// The leading slash belongs to the form LocalDataManager::DataPath is given; SaveRoom strips it
// with substr(1) when it logs a name. The number is the zero-based room index.
std::string RoomPanel::RoomFile(int room) {
    return "/" + std::string(ConstClass::RoomSave) + std::to_string(room) + ".data";
}
std::string RoomPanel::UnreadableCopy(int room) {
    return "/" + std::string(ConstClass::RoomSave) + std::to_string(room) + ".unreadable";
}

// A name the player gave wins. Otherwise the language pattern, or "Room {0}" if the table has no
// such text, gets the one-based number: room 0 becomes "Room 1". A pattern without the placeholder
// is returned as it stands, and only the first placeholder is filled.
std::string RoomPanel::RoomTitle(int room) {
    std::string name = CommonData::Instance().GameData().RoomName(room);
    if (!name.empty()) return name;
    auto& texts = CommonData::Instance().LanguageData;
    const auto it = texts.find(10291);
    std::string pattern = it != texts.end() ? it->second.text : std::string("Room {0}");
    if (const auto at = pattern.find("{0}"); at != std::string::npos)
        pattern.replace(at, 3, std::to_string(room + 1));
    return pattern;
}

void RoomPanel::Open() {
    PanelController::Instance().Open<RoomPanel>();
}

// Returns whether the book opened. With no opener installed, or when the opener throws a standard
// exception, the failure is logged and swallowed here so that it does not travel up through the
// button click.
bool RoomPanel::OpenBook() {
    if (!openBook) {
        engine::Log::Warning("room: no suit book is installed; the book button does nothing");
        return false;
    }
    try {
        openBook();
        return true;
    } catch (const std::exception& e) {
        // A book that cannot be built leaves the room as it is, still open and still saved.
        engine::Log::Error(std::string("room: the suit book could not be opened (") + e.what() +
                           "); the room stays open");
        return false;
    }
}

void RoomPanel::OnInit() {
    PanelBase::OnInit();
    isLoading = true;
    // Room objects reach the panel through this pointer, for example RoomMoveItem when it is
    // pressed or dragged, so it has to be set before any object can be touched.
    _instance = this;
    PanelPath = "Panel/RoomPanel";
    cacheType = CacheType::RealTime;
    panelOrder = PanelOrder::Canvas;
    bodyVerticalObj = RoomTemplate("Prefabs/Room/RoomBodyVerticalItem");
    verticalObj = RoomTemplate("Prefabs/Room/RoomVerticalItem");
    horizontalObj = RoomTemplate("Prefabs/Room/RoomHorizontalItem");
    gridObj = RoomTemplate("Prefabs/Room/RoomGridItem");
    // The rows loaded here are what Inited walks to build the cells, and what BGID and CreateRoom
    // look ids up in. The category table has to be in CommonData by now, because it is passed
    // along.
    RoomData::Instance().LoadRoomTable(RoomData::kRoomTable, CommonData::Instance().RoomPath);
    bGID = CommonData::Instance().GetGlobalInt("DefaultBGID");
}

// Collects the numbers of all saved character files and hands them to DressRole in one batch. It
// touches no member of the panel.
void RoomPanel::BehindLoading(const std::vector<std::any>&) {
    std::vector<int> numbers;
    for (const SavedCharacterFile& file : ListSavedCharacters()) numbers.push_back(file.number);
    DressRole::PrefetchSaved(numbers);
}

// Binds a click to the button at a path below the panel. A node without a Button throws, so a
// layout that no longer fits the code stops the set-up instead of leaving a dead button.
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
    // Remembered before any fold can move the content. Flex computes both positions from this
    // value, so it must stay the unfolded one.
    contentRest = Content->anchoredPosition();
    UI = root.Get("UI").GetComponent<engine::CanvasGroup>();
    DeleteIcon = &root.Get("UI/Scroll/Horizontal/Delete");
    FlexObj = &root.Get("Flex");
    Flex1 = root.Get("Flex/flex1").GetComponent<engine::Image>();
    Flex2 = root.Get("Flex/flex2").GetComponent<engine::Image>();
    DeleteCanvas = root.Get("UI/DeleteTip").GetComponent<engine::CanvasGroup>();
    DeleteRoleCanvas = root.Get("UI/DeleteRoleTip").GetComponent<engine::CanvasGroup>();
    MusicDis = &root.Get("UI/Music/Image");
    BgImage();

    // Click handlers hold the panel weakly and look it up at each call; a click that arrives after
    // the panel is gone does nothing. The helper wraps a member function without arguments in that
    // check.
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
    Wire("UI/DeleteRoleTip/bg/Yes", [self] {
        if (RoomPanel* p = self.Get()) p->AnswerDeleteCharacter(true);
    });
    for (const char* keep : {"UI/DeleteRoleTip/bg/Close", "UI/DeleteRoleTip/bg/No"})
        Wire(keep, [self] {
            if (RoomPanel* p = self.Get()) p->AnswerDeleteCharacter(false);
        });
    Wire("UI/Music", safe(&RoomPanel::SetBGSwitch));
    // A tap on the room where no object is lets go of the selected one, at once (a button's
    // press animation would let it go after the next object was picked).
    if (auto* touch = root.Get("RoomTouch").GetComponent<engine::Button>())
        touch->onClick.AddListener(this, [self] {
            if (RoomPanel* p = self.Get()) p->Select(nullptr);
        });
    // The picker and the handles work on this panel by reference, so SetUpFailed releases them
    // along with the panel's other parts.
    picker_ = std::make_shared<RoomPicker>(*this, root.Get("RoomPicker"));
    Wire("UI/Rooms", [self] {
        if (RoomPanel* p = self.Get()) p->picker_->Open();
    });
    handles_ = std::make_shared<RoomHandles>(*this, root.Get("RoomHandles"));
    // The icon marks music as off, hence the negation; SetBGSwitch keeps the same rule.
    MusicDis->SetActive(!CommonData::Instance().GameData().MusicSwitch());

    RoomData& data = RoomData::Instance();
    CommonData& common = CommonData::Instance();
    // Categories are walked by key instead of by map iteration, which fixes the order of the tabs
    // and requires keys without gaps. With four rows keyed 1, 2, 3 and 5, key 4 is not found and
    // the set-up throws.
    const int categories = static_cast<int>(common.RoomPath.size());
    for (int key = 1; key <= categories; ++key) {
        auto row = common.RoomPath.find(key);
        if (row == common.RoomPath.end())
            throw std::runtime_error("the room category table must be keyed 1 to " +
                                     std::to_string(categories) + "; key " + std::to_string(key) +
                                     " is missing");
        const auto category = static_cast<RoomMoveType>(row->second.ID);
        // The character category uses its own page template, and its list node is remembered so
        // that BuildCharacterList can fill it further down. Without such a category that node
        // stays null and no character list is built.
        if (category == RoomMoveType::Body) {
            auto page = RoomVerticalItem::Make(bodyVerticalObj->Instantiate(VerticalParent.Get()), category);
            CreateBodyGridTransform = page->CreateTransform;
        } else {
            RoomVerticalItem::Make(verticalObj->Instantiate(VerticalParent.Get()), category);
        }
        RoomHorizontalItem::Make(horizontalObj->Instantiate(HorizontalParent.Get()), category);
    }
    // Cells come after the pages because each one is instantiated inside its page's
    // CreateTransform. TableOrder gives the sequence in which the cells line up.
    for (int id : data.TableOrder()) {
        const RoomJsonObject& row = data.RoomTableData().at(id);
        auto page = data.RoomVerticalGroup().find(row.categoryId);
        if (page == data.RoomVerticalGroup().end() || !page->second) continue;  // checked when loaded
        data.RoomAllGridItem()[id] =
            RoomGridItem::Make(gridObj->Instantiate(page->second->CreateTransform.Get()), row);
    }
    // Opens the page and the tab of the current group together; the two lookups share one key, so
    // the highlighted tab matches the visible page.
    if (auto page = data.RoomVerticalGroup().find(data.currentOpenGroup);
        page != data.RoomVerticalGroup().end())
        page->second->SetCanvasActive(true);
    if (auto tab = data.RoomHorizontal().find(data.currentOpenGroup); tab != data.RoomHorizontal().end())
        tab->second->SetActive(true);

    if (engine::Node* list = CreateBodyGridTransform.Get()) bodyItems = BuildCharacterList(*list);
    // LoadRoom takes its file names from currentRoom_, so the number is fetched first.
    currentRoom_ = common.GameData().CurrentRoom();
    LoadRoom();
    // Takes the advert lock off cells whose ids the game data lists as unlocked. This has to
    // follow the loop that creates the cells; an id with no locked cell is skipped.
    for (int id : common.GameData().GetRoomItem())
        if (auto cell = data.RoomAllGridLockItem.find(id);
            cell != data.RoomAllGridLockItem.end() && cell->second)
            cell->second->SetAdsItem(false);
    ScreenInit();
    InitText();
}

// Fills the scene from the files of currentRoom_ and sets the baseline that SaveRoom compares
// against. Each way out sets loaded_ last, because SaveRoom refuses to write while it is false.
void RoomPanel::LoadRoom() {
    const std::string file = RoomFile(currentRoom_);
    const std::string path = LocalDataManager::DataPath(file);
    unreadableRoom_ = false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // No room yet: the default background, and nothing to keep.
        BGID(CommonData::Instance().GetGlobalInt("DefaultBGID"));
        // The baseline is built from the scene right after the default background is set, so a
        // room that is only looked at counts as unchanged and no file is created for it.
        lastSaved_ = BuildRoomRecord();
        lastLooks_ = BuildRoomLooks();
        loaded_ = true;
        return;
    }
    auto room = LocalDataManager::Instance().ReadData<LocalRoomData>(file);
    if (!room) {
        engine::Log::Warning("room: the room file could not be read (room " + std::to_string(currentRoom_) +
                             "); the room starts empty and the file is kept until the room changes");
        // Tells SaveRoom to move the old file aside before its first write. Until the player
        // changes something the baseline matches and the file is not touched.
        unreadableRoom_ = true;
        BGID(CommonData::Instance().GetGlobalInt("DefaultBGID"));
        lastSaved_ = BuildRoomRecord();
        lastLooks_ = BuildRoomLooks();
        loaded_ = true;
        return;
    }
    // The looks beside it are outside bytes like any other: a damaged file is left out (the
    // objects stand as placed) and kept until the room is saved again.
    std::optional<RoomLooks> looks;
    const std::string looksFile = RoomLooksFile::FileName(currentRoom_);
    if (auto bytes = LocalDataManager::ReadSideFile(looksFile, RoomLooksFile::kMaxBytes)) {
        std::string why;
        looks = RoomLooksFile::Decode(*bytes, &why);
        if (!looks) engine::Log::Warning("room: " + looksFile + " is left out: " + why);
    }
    CreateRoom(*room, looks ? &*looks : nullptr);
    // The record as read, not one rebuilt from the scene. If a character could not be placed, the
    // rebuilt record differs from this one and the next save writes the shorter list.
    lastSaved_ = *room;
    // Taken from the objects, not from the decoded file: entries that were skipped as not matching
    // are no part of the scene and must not look like an edit.
    lastLooks_ = BuildRoomLooks();
    loaded_ = true;
}

// Lets go of the selection first, so the handles do not keep a target that is being destroyed.
// Doomed objects can still be children for a while, which is why the record and looks builders
// skip them.
void RoomPanel::ClearContent() {
    Select(nullptr);
    if (engine::Node* content = Content.Get())
        for (size_t i = 0; i < content->ChildCount(); ++i) engine::Node::Destroy(content->GetChild(i));
}

// Ignores numbers outside 0 to RoomCount - 1 and the room already open. The save runs while
// currentRoom_ and the scene still belong to the old room; changing the number or clearing the
// objects earlier would write the wrong content or the wrong file.
void RoomPanel::OpenRoom(int room) {
    if (room < 0 || room >= ConstClass::RoomCount || room == currentRoom_) return;
    Save();
    ClearContent();
    currentRoom_ = room;
    CommonData::Instance().GameData().SetCurrentRoom(room);
    LoadRoom();
}

// The open room is cleared through the scene and the usual save. Another room is cleared on disk
// alone, without being loaded.
void RoomPanel::ClearRoom(int room) {
    if (room < 0 || room >= ConstClass::RoomCount) return;
    const int defaultBg = CommonData::Instance().GetGlobalInt("DefaultBGID");
    if (room == currentRoom_) {
        ClearContent();
        BGID(defaultBg);
        Save();
        return;
    }
    // A room never opened is empty already.
    std::error_code ec;
    if (!std::filesystem::exists(LocalDataManager::DataPath(RoomFile(room)), ec)) return;
    LocalRoomData empty;
    // SaveData is given no other hint of which room is meant, so the number must be in the record.
    empty.SaveNameID = room;
    empty.BGID = defaultBg;
    // The looks go only once the empty record is written. If that write fails, the old record
    // remains and still has the looks that belong to it.
    if (LocalDataManager::Instance().SaveData(empty, ConstClass::RoomSave))
        LocalDataManager::RemoveSideFile(RoomLooksFile::FileName(room));
}

// The handles own the selection; the panel keeps no copy. A null item clears it, and before the
// handles exist the call does nothing.
void RoomPanel::Select(RoomMoveItem* item) {
    if (handles_) handles_->SetTarget(item);
}

RoomMoveItem* RoomPanel::Selected() const {
    return handles_ ? handles_->Target() : nullptr;
}

// Looked up on first use and then kept in a weak reference, so callers may come before or after
// Inited fetches it, and get null while there is no panel transform.
engine::Image* RoomPanel::BgImage() {
    if (!bgImage && panelTransform) bgImage = panelTransform->Get("BG").GetComponent<engine::Image>();
    return bgImage.Get();
}

// An id missing from the table changes neither the number nor the picture. For a known id the
// number is taken even if its sprite cannot be loaded; the previous picture then stays on screen.
void RoomPanel::BGID(int value) {
    auto& table = RoomData::Instance().RoomTableData();
    auto row = table.find(value);
    if (row == table.end()) {
        engine::Log::Warning("room: background " + std::to_string(value) +
                             " is not in the room table; the background stays");
        return;
    }
    bGID = value;
    if (engine::Image* img = BgImage()) {
        if (SpritePtr sprite = RoomLoader().LoadRoomImgSprite(row->second.categoryId, value))
            img->SetSprite(std::move(sprite));
    }
}

void RoomPanel::Update() {
    // Fitted again each frame, so a changed screen size or a newly set sprite needs no extra call.
    if (engine::Image* img = BgImage()) Helper::Envelope(img->node(), kBgSize);
    // The handles are shown only in plain editing: not with the bar folded, not in screen mode and
    // not under the open room picker.
    if (handles_) handles_->Follow(!flexState && !screenMode_ && !(picker_ && picker_->IsOpen()));
}

void RoomPanel::SetDeleteIcon(bool state) {
    if (engine::Node* n = DeleteIcon.Get()) n->SetActive(state);
}

// Rebuilds the record from the scene. Objects are listed in child order, and since a press moves
// an object to the end of its siblings, the list also stores what lies in front. BuildRoomLooks
// must walk the same objects in the same order, as its entries are matched by position.
LocalRoomData RoomPanel::BuildRoomRecord() const {
    LocalRoomData record;
    record.SaveNameID = currentRoom_;
    record.BGID = bGID;
    auto& items = *record.localRoomDataItems;
    engine::Node* content = Content.Get();
    if (!content) return record;
    std::vector<RoomMoveItem*> objects;
    content->GetComponentsInChildren<RoomMoveItem>(objects, true);
    // The objects that are kept but not drawn go back to their places in the list.
    auto unshown = unshown_.begin();
    auto putUnshown = [&] {
        // Puts an undrawn item back when the list has grown to its old place. For a record A, X, B
        // with X undrawn at place 1, nothing is inserted before A; before B the list holds one
        // item, so X goes in and the order is A, X, B again.
        while (unshown != unshown_.end() && unshown->first <= static_cast<size_t>(items.Count())) {
            items.Add(unshown->second);
            ++unshown;
        }
    };
    for (RoomMoveItem* obj : objects) {
        // Objects on their way out (dropped on the delete zone, delete-all) are gone already.
        if (obj->Doomed()) continue;
        LocalRoomDataItem item;
        const engine::Vec2 p = obj->node()->anchoredPosition();
        item.posX = p.x;
        item.posY = p.y;
        item.type = obj->moveType;
        switch (obj->moveType) {
            case RoomMoveType::Body:
                // Characters are identified by SaveNameID, the number of their own file, all other
                // kinds by ID, their room table row. CreateRoomItem and the key check in
                // CreateRoom read the same fields.
                item.SaveNameID = obj->SaveDataID;
                break;
            case RoomMoveType::Chat:
                item.ID = obj->SaveDataID;
                item.Text = obj->ChatText();
                break;
            default:
                item.ID = obj->SaveDataID;
                break;
        }
        putUnshown();
        items.Add(std::move(item));
    }
    putUnshown();
    // Items whose old place lies beyond the end of a list shortened by deletions are appended, so
    // none is lost.
    for (; unshown != unshown_.end(); ++unshown) items.Add(unshown->second);
    return record;
}

RoomLooks RoomPanel::BuildRoomLooks() const {
    RoomLooks looks;
    engine::Node* content = Content.Get();
    if (!content) return looks;
    std::vector<RoomMoveItem*> objects;
    content->GetComponentsInChildren<RoomMoveItem>(objects, true);
    for (RoomMoveItem* obj : objects)
        if (!obj->Doomed()) looks.items.push_back(obj->Look());
    return looks;
}

// Writes only what differs from the baseline and moves each baseline forward only after its own
// write succeeded. A failed step therefore stays pending and is tried again by the next save.
RoomPanel::SaveOutcome RoomPanel::SaveRoom() {
    if (!loaded_) return SaveOutcome::Unchanged;
    LocalRoomData record = BuildRoomRecord();
    RoomLooks looks = BuildRoomLooks();
    const bool sameRecord = lastSaved_ && SameRoom(*lastSaved_, record);
    // Only what is sized or turned matters: a room of objects as placed has no looks file.
    const bool sameLooks =
        lastLooks_ && (lastLooks_->AnyChanged() || looks.AnyChanged() ? *lastLooks_ == looks : true);
    // Leaves before the step that moves an unreadable file aside, so merely visiting such a room
    // keeps its file where it is.
    if (sameRecord && sameLooks) return SaveOutcome::Unchanged;
    const std::string kRoomFile = RoomFile(currentRoom_);
    const std::string kUnreadableCopy = UnreadableCopy(currentRoom_);
    auto failed = [this] {
        toldSaveFailed_ = true;
        PanelController::Instance().Open<ToastTip>({ToastType::LangID, kSaveFailedTextId});
        return SaveOutcome::Failed;
    };
    if (unreadableRoom_) {
        // The first save over a file we could not read: keep the player's old file aside first,
        // next to any kept on an earlier day ("RoomSave_0.unreadable", then ".2", ".3" …). A
        // rename needs no room on the disk and keeps the very bytes.
        std::error_code ec;
        std::string aside = kUnreadableCopy;
        // Looks for a free name: with the plain name and ".2" taken, the copy becomes ".3". The
        // search is bounded so it cannot run on without end.
        for (int n = 2; std::filesystem::exists(LocalDataManager::DataPath(aside), ec) && n < 1000; ++n)
            aside = kUnreadableCopy + "." + std::to_string(n);
        std::filesystem::rename(LocalDataManager::DataPath(kRoomFile), LocalDataManager::DataPath(aside), ec);
        // A failed rename matters only while the old file is still there to be overwritten. If it
        // has vanished in the meantime, there is nothing to keep and the save goes on.
        if (ec && std::filesystem::exists(LocalDataManager::DataPath(kRoomFile))) {
            engine::Log::Error("Write: the unreadable room file could not be kept aside (" + ec.message() +
                               "); it is not overwritten");
            return failed();
        }
        if (!ec) engine::Log::Info("room: the unreadable room file is kept as " + aside.substr(1));
        // Cleared as soon as the old file is out of the way; otherwise the next save would move
        // the newly written room aside too.
        unreadableRoom_ = false;
    }
    if (!sameRecord) {
        if (!LocalDataManager::Instance().SaveData(record, ConstClass::RoomSave)) return failed();
        // Set before the looks are written: if those fail, the next attempt finds the record
        // unchanged and retries the looks alone.
        lastSaved_ = std::move(record);
    }
    // After the record: a crash in between leaves the old looks, which apply only to objects of
    // the same kind and id.
    const std::string looksFile = RoomLooksFile::FileName(currentRoom_);
    // With no object scaled, turned or mirrored the file is removed instead of written, so looks
    // from an earlier save cannot be applied to the room later.
    const bool looksWritten = looks.AnyChanged()
                                  ? LocalDataManager::SaveSideFile(looksFile, RoomLooksFile::Encode(looks))
                                  : LocalDataManager::RemoveSideFile(looksFile);
    if (!looksWritten) return failed();
    lastLooks_ = std::move(looks);
    toldSaveFailed_ = false;
    return SaveOutcome::Saved;
}

void RoomPanel::CreateRoom(const LocalRoomData& data, const RoomLooks* looks) {
    BGID(data.BGID);
    // A background this build's table lacks is not drawn, but stays the room's.
    bGID = data.BGID;
    unshown_.clear();
    if (!data.localRoomDataItems) return;
    size_t index = 0;  // place in the record, where an object kept but not drawn goes back
    size_t drawn = 0;
    for (const LocalRoomDataItem& item : *data.localRoomDataItems) {
        // Characters need no row in the room table; whether their file can be read is decided in
        // CreateRoomItem. The other kinds count as known only when their row exists, which also
        // lets background ids and unfamiliar kinds fall through to the kept list.
        const bool known = item.type == RoomMoveType::Body ||
                           ((item.type == RoomMoveType::Decorate || item.type == RoomMoveType::Word ||
                             item.type == RoomMoveType::Chat) &&
                            RoomData::Instance().RoomTableData().count(item.ID));
        if (!known) {
            // Kept in the file, only not drawn: a table that lacks the row (or a newer game's kind
            // of object) must not cost the player what they placed.
            engine::Log::Warning("room: the room holds object " + std::to_string(item.ID) + " of kind " +
                                 std::to_string(static_cast<int>(item.type)) +
                                 ", which this game cannot show; it is kept in the room file");
            unshown_.emplace_back(index++, item);
            continue;
        }
        engine::Node* obj = CreateRoomItem(item);
        // A character whose file is gone takes no place in the count, because it will not be in
        // the rebuilt list either.
        if (!obj) continue;
        ++index;
        // The looks file counts the objects drawn, as BuildRoomLooks lists them.
        const size_t i = drawn++;
        if (!looks || i >= looks->items.size()) continue;
        const RoomObjectLook& look = looks->items[i];
        const int key = item.type == RoomMoveType::Body ? item.SaveNameID : item.ID;
        if (look.type != item.type || look.key != key) continue;  // the record was rewritten without it
        if (auto* move = obj->GetComponent<RoomMoveItem>()) move->SetLook(look);
    }
}

// Empty when the character's file is missing or unreadable; the number is part of the file name.
std::optional<LocalRoleData> RoomPanel::CreateRoleByData(int id) {
    return LocalDataManager::Instance().ReadData<LocalRoleData>(
        std::string(ConstClass::BodyDir) + ConstClass::BodySave + std::to_string(id) + ".data");
}

// Adds a character as a child of Content and marks it with the kind and number that
// BuildRoomRecord saves. It does not place it: CreateRoomItem sets the position afterwards, and
// other callers have to do so themselves. Returns null without a content node.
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
                engine::Log::Warning("room: the room names character " + std::to_string(item.SaveNameID) +
                                     ", whose file is gone or unreadable; it is left out");
                return nullptr;
            }
            // The number the room used to find the file wins over the one stored inside it, so the
            // object is saved back under a number that leads to the same file.
            record->SaveNameID = item.SaveNameID;
            obj = PlaceCharacter(*record);
            break;
        }
        case RoomMoveType::Decorate:
        case RoomMoveType::Word:
        case RoomMoveType::Chat: {
            if (!RoomData::Instance().RoomTableData().count(item.ID)) {
                engine::Log::Warning("room: the room holds object " + std::to_string(item.ID) +
                                     ", which the room table no longer has; it is left out");
                return nullptr;
            }
            const bool chat = item.type == RoomMoveType::Chat;
            obj = RoomItemMgr::CreateObject(
                *content, chat ? RoomItemMgr::kRoomChatItemTemplate : RoomItemMgr::kRoomItemTemplate,
                item.type, item.ID);
            // LoadText instead of SetText, so that text the fonts cannot fully show is still saved
            // back as it was read unless the player edits it.
            if (chat) obj->GetComponent<RoomMoveItem>()->LoadText(item.Text.value_or(std::string()));
            break;
        }
        default:
            return nullptr;
    }
    // The saved anchored position is the value BuildRoomRecord reads back, so loading and saving
    // leave it as it was.
    if (obj) obj->SetAnchoredPosition({item.posX, item.posY});
    return obj;
}

void RoomPanel::DeleteAll() {
    CommonObject::Play(SoundEffect::Delete);
    ClearContent();
    // New objects are offset diagonally by 10 units each time (RoomMoveItem::SetOffset); after
    // clearing the room the next one starts at 0, 0 again.
    CommonData::Instance().GameData().SetRoomPos(0);
}

void RoomPanel::AskDeleteCharacter(const std::shared_ptr<RoomGridBodyItem>& cell) {
    if (!cell) return;
    // Only a weak reference is kept, so a cell that disappears while the question is open is not
    // kept alive by it.
    deleting_ = cell;
    // The name alone is the fallback question; when the language table has the pattern, the name
    // is filled into it.
    std::string question = cell->ShownName();
    auto& texts = CommonData::Instance().LanguageData;
    if (auto pattern = texts.find(kDeleteCharacterText); pattern != texts.end())
        question = engine::FormatPattern(pattern->second.text, question);
    if (engine::Node* n = panelTransform ? panelTransform->Find("UI/DeleteRoleTip/bg/Text") : nullptr)
        if (auto* label = n->GetComponent<engine::Text>()) label->SetText(question);
    Helper::SetActive(DeleteRoleCanvas.Get(), true);
}

void RoomPanel::AnswerDeleteCharacter(bool remove) {
    Helper::SetActive(DeleteRoleCanvas.Get(), false);
    // The pending cell is taken and forgotten before anything is deleted, so one question leads to
    // one deletion at most. A refusal, or a cell that no longer exists, deletes nothing.
    auto cell = deleting_.lock();
    deleting_.reset();
    if (remove && cell) cell->Delete();
}

bool RoomPanel::AskingDeleteCharacter() const {
    const engine::CanvasGroup* group = DeleteRoleCanvas.Get();
    // The dialog's own canvas group serves as the state, so there is no separate flag that could
    // disagree with what is shown.
    return group && group->blocksRaycasts();
}

void RoomPanel::Flex() {
    flexState = !flexState;
    const bool f = flexState;
    if (engine::Image* img = Flex1.Get()) img->node()->SetActive(!f);
    if (engine::Image* img = Flex2.Get()) img->node()->SetActive(f);
    if (engine::Node* n = FlexObj.Get()) n->SetAnchoredPosition(f ? kFlexFolded : kFlexShown);
    // Both positions are computed from contentRest, not from the current one, so repeated folding
    // cannot drift. With a rest height of 100 the content goes to -130 and back to 100.
    if (engine::Node* n = Content.Get())
        n->SetAnchoredPosition(f ? contentRest + kContentFoldShift : contentRest);
    Helper::SetActive(UI.Get(), !f);
}

void RoomPanel::SetBGSwitch() {
    GameData& game = CommonData::Instance().GameData();
    game.SetMusicSwitch(!game.MusicSwitch());
    // Reads the switch back after changing it, so the icon shows what the game data really holds.
    if (engine::Node* n = MusicDis.Get()) n->SetActive(!game.MusicSwitch());
}

void RoomPanel::InitText() {
    auto& texts = CommonData::Instance().LanguageData;
    // A label missing from the layout is skipped silently, while a missing text is logged and
    // leaves the label as the layout has it.
    auto put = [&](const char* path, int id) {
        engine::Node* n = panelTransform ? panelTransform->Find(path) : nullptr;
        auto* label = n ? n->GetComponent<engine::Text>() : nullptr;
        if (!label) return;
        if (auto it = texts.find(id); it != texts.end())
            label->SetText(it->second.text);
        else
            engine::Log::Warning("room: text " + std::to_string(id) + " is missing from the language table");
    };
    put("UI/DeleteTip/bg/Text", 10015);
    put("UI/DeleteTip/bg/No/Text", 10019);
    put("UI/DeleteTip/bg/Yes/Text", 10018);
    put("UI/DeleteRoleTip/bg/No/Text", 10210);
    put("UI/DeleteRoleTip/bg/Yes/Text", 10209);
    if (picker_) picker_->InitText();
}

void RoomPanel::OnApplicationFocus(bool hasFocus) {
    // Losing focus may be the last chance to save before the app is stopped. It costs no write
    // when nothing changed, as SaveRoom then returns early.
    if (!hasFocus && panelTransform) SaveRoom();
}

void RoomPanel::Destroy(PanelBase* panel, const std::string& name) {
    // The save must come first: it reads the objects below Content and the current room number,
    // and the steps after it take the panel apart.
    SaveRoom();
    SetUpFailed();
    PanelBase::Destroy(panel, name);
}

// Drops everything that refers to the panel or to the shared room data. Destroy uses it as well,
// so it has to cope with a panel that was only partly built.
void RoomPanel::SetUpFailed() {
    bodyItems.clear();
    handles_.reset();
    picker_.reset();
    RoomData::ResetInstance();
    // Cleared only if it still points here, so a panel opened in the meantime keeps its own entry.
    if (_instance == this) _instance = nullptr;
}

void RoomPanel::OnShowed() {
    // The screens the player may have come from are closed only once the room is showing.
    PanelController::Instance().Close("DressPanel");
    PanelController::Instance().Close("StartPanel");
}

void RoomPanel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    // A capture stopped half-way must not leave the touch effect switched off.
    if (capturing_ && CommonObject::_instance) CommonObject::_instance->SetActive(true);
}
