/*
 * Runs the dress screen from building its pages to saving the character. Inited builds tabs, cells
 * and the character, and OnShow dresses it for the opening mode. Clicks are carried out by
 * DressItemMgr over the following frames, so changes are announced with NoteChange, and Update
 * records the settled outfit in the undo history. Undo, redo and randomize replay clicks in
 * ApplyOutfit, and other changes are refused or wait while it plays. Closing discards the
 * DressData registry that the cells live in.
 */
#include "dress/DressPanel.h"

#include <stdexcept>

#include "assets/LoaderManager.h"
#include "book/PictureSaver.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LanguageManager.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/DressRole.h"
#include "dress/OutfitRandomizer.h"
#include "dress/StarterLook.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Format.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "platform/PictureFiles.h"
#include "shell/CommonObject.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

namespace {
// The character's canvas, and how large it may grow on tall screens.
constexpr engine::Vec2 kRoleCanvas{720, 1280};
constexpr float kMaxRoleScale = 0.95f;

// Openers may pass the mode as the enum or as a plain int. Anything else throws, since without a
// mode the screen cannot tell what to show.
DressOpenType ModeOf(const std::any& a) {
    if (auto* m = std::any_cast<DressOpenType>(&a)) return *m;
    if (auto* i = std::any_cast<int>(&a)) return static_cast<DressOpenType>(*i);
    throw std::invalid_argument("the dress screen's first argument is not a DressOpenType");
}

int IntOf(const std::any& a) {
    if (auto* i = std::any_cast<int>(&a)) return *i;
    throw std::invalid_argument("the dress screen's second argument is not a number");
}

// Throws when the node has no button, so a template that lacks one fails while the screen is being
// set up and not at the first press.
engine::Button* ButtonAt(engine::Node& root, std::string_view path) {
    auto* b = root.Get(path).GetComponent<engine::Button>();
    if (!b) throw std::runtime_error("the dress screen's \"" + std::string(path) + "\" is not a button");
    return b;
}

// Goes straight to the selection rules. DressItem::OnClickItem would turn the click away while an
// outfit is being played, make a sound and note a change for each item. GridItem throws for an id
// without a cell.
void Click(int id) {
    DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id));
}

// What randomize and the starter looks may put on: items of this screen not behind an advert.
bool Wearable(int id) {
    auto& cells = DressData::Instance().DressAllGridItem();
    auto it = cells.find(id);
    return it != cells.end() && it->second && !it->second->isAdsItem;
}

int Roll(int n) {
    return engine::Random::Range(0, n);
}

// Where the marks of art on its way stand: by the character's head (from the character's centre,
// at the character's size: it follows the character as it is fitted to the screen), and low on a
// cell, over its thumbnail's lower edge.
constexpr engine::Vec2 kCharacterMarkAt{-388, 176};
constexpr float kCharacterMarkScale = 0.94f;
constexpr engine::Vec2 kCellMarkAt{0, 34};
constexpr float kCellMarkScale = 0.5f;

// Puts the mark of art on its way on `parent` (made from the template the first time) or takes it
// away.
void Mark(engine::Node* parent, bool on, engine::Vec2 anchor, engine::Vec2 at, float scale) {
    if (!parent) return;
    // The mark is found again by its name, so a parent gets one mark that is then shown and
    // hidden. Switching off a parent that never had one loads nothing.
    engine::Node* mark = parent->Find(DressPanel::kArtOnItsWayName);
    if (!on) {
        if (mark) mark->SetActive(false);
        return;
    }
    if (!mark) {
        ILoader* loader = LoaderManager::Instance().loader.get();
        TemplatePtr made = loader ? loader->LoadTemplate(DressPanel::kArtOnItsWayTemplate) : nullptr;
        if (!made) {
            engine::Log::Warning(std::string("dress: no template ") + DressPanel::kArtOnItsWayTemplate +
                                 ": art on its way is not shown");
            return;
        }
        mark = made->Instantiate(parent);
        mark->SetName(DressPanel::kArtOnItsWayName);
        mark->SetAnchors(anchor, anchor);
        Helper::BobInTurn(mark->Find("Dots"), 14, 0.32f, 0.14f);
    }
    // Set on each showing and not just at creation, because the character's mark has to follow the
    // character's scale.
    mark->SetAnchoredPosition(at);
    mark->SetLocalScale({scale, scale});
    // Moves the mark behind its siblings in order, which draws it over them.
    mark->SetAsLastSibling();
    mark->SetActive(true);
}
}  // namespace

// BuildPages instantiates these three templates without checking them again, so a missing one has
// to stop the screen here.
void DressPanel::OnInit() {
    PanelBase::OnInit();
    isLoading = true;
    PanelPath = "Panel/DressPanel";
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader) throw std::runtime_error("the dress screen needs a loader");
    VerticalTemplate = loader->LoadTemplate(kVerticalTemplate);
    HorizontalTemplate = loader->LoadTemplate(kHorizontalTemplate);
    DressTemplate = loader->LoadTemplate(kDressTemplate);
    if (!VerticalTemplate || !HorizontalTemplate || !DressTemplate)
        throw std::runtime_error("the dress screen's page, tab or cell template is missing");
}

// Starts fetching pictures ahead of OnShow, which does the real work. Create comes with the mode
// alone and has nothing to fetch. A suit number that is not in the book table is passed over here.
void DressPanel::BehindLoading(const std::vector<std::any>& para) {
    if (para.size() < 2) return;
    switch (ModeOf(para.at(0))) {
        case DressOpenType::Edit:
            DressRole::PrefetchSaved({IntOf(para.at(1))});
            break;
        case DressOpenType::Suit:
            if (auto book = CommonData::Instance().BookTable.find(IntOf(para.at(1)));
                book != CommonData::Instance().BookTable.end())
                if (ILoader* loader = LoaderManager::Instance().loader.get())
                    loader->PrefetchImgSprites(book->second.group.suitId);
            break;
        default:
            break;
    }
}

// The order matters: the cells must exist before the saved unlocks are applied to them, and the
// character must exist before it is fitted. _instance is set first, so code reached during the
// building can find the screen.
void DressPanel::Inited() {
    PanelBase::Inited();
    _instance = this;
    engine::Node& root = *panelTransform;
    VerticalParent = &root.Get("UI/Scroll/Vertical");
    HorizontalParent = &root.Get("UI/Scroll/Horizontal/Viewport/mask/Content");
    RoleTransform = &root.Get("Player");
    SaveTipCanvas = root.Get("UI/SaveTip").GetComponent<engine::CanvasGroup>();
    DeleteCanvas = root.Get("UI/DeleteTip").GetComponent<engine::CanvasGroup>();
    FirstHintCanvas = root.Get("UI/FirstHint").GetComponent<engine::CanvasGroup>();

    // Handlers hold the screen weakly and do nothing once it has gone.
    engine::Weak<DressPanel> self = this;
    // Turns a member function without arguments into such a handler. Buttons that pass an argument
    // have their own lambda.
    auto on = [self](void (DressPanel::*step)()) {
        return [self, step] {
            if (DressPanel* p = self.Get()) (p->*step)();
        };
    };
    OnClickEventForButton(ButtonAt(root, "UI/Save"), [self] {
        if (DressPanel* p = self.Get()) p->SaveTip(true);
    });
    OnClickEventForButton(ButtonAt(root, "UI/Delete"), [self] {
        if (DressPanel* p = self.Get()) p->Delete(true);
    });
    OnClickEventForButton(ButtonAt(root, "UI/SaveTip/bg/Yes"), on(&DressPanel::Save));
    OnClickEventForButton(ButtonAt(root, "UI/SaveTip/bg/No"), on(&DressPanel::LeaveWithoutSaving));
    OnClickEventForButton(ButtonAt(root, "UI/SaveTip/bg/Close"), [self] {
        if (DressPanel* p = self.Get()) p->SaveTip(false);
    });
    OnClickEventForButton(ButtonAt(root, "UI/DeleteTip/bg/Yes"), on(&DressPanel::DeleteAll));
    auto hideDelete = [self] {
        if (DressPanel* p = self.Get()) p->Delete(false);
    };
    OnClickEventForButton(ButtonAt(root, "UI/DeleteTip/bg/No"), hideDelete);
    OnClickEventForButton(ButtonAt(root, "UI/DeleteTip/bg/Close"), hideDelete);
    OnClickEventForButton(ButtonAt(root, "UI/BookButton"), [] {
        if (openBookScreen) {
            openBookScreen();
            return;
        }
        engine::Log::Warning("dress: no suit book is installed; the book button does nothing");
    });
    OnClickEventForButton(ButtonAt(root, "UI/PictureButton"), on(&DressPanel::SaveCharacterPicture));
    OnClickEventForButton(ButtonAt(root, "UI/Extras/Random"), on(&DressPanel::Randomize));
    OnClickEventForButton(ButtonAt(root, "UI/Extras/Lock"), on(&DressPanel::ToggleLock));
    OnClickEventForButton(ButtonAt(root, "UI/Extras/Undo"), on(&DressPanel::Undo));
    OnClickEventForButton(ButtonAt(root, "UI/Extras/Redo"), on(&DressPanel::Redo));
    OnClickEventForButton(ButtonAt(root, "UI/FirstHint/OK"), [self] {
        if (DressPanel* p = self.Get()) p->DismissFirstHint(true);
    });

    BuildPages();
    // The character goes under "Player"; creating it creates the composer.
    ILoader* loader = LoaderManager::Instance().loader.get();
    TemplatePtr role = loader->LoadTemplate(DressRole::kRoleTemplate);
    if (!role)
        throw std::runtime_error("no character template at \"" + std::string(DressRole::kRoleTemplate) +
                                 "\"");
    role->Instantiate(RoleTransform.Get());
    // Needs DressRole::_instance, which exists once the character template has been instantiated.
    FitCharacter();

    ShowOpenPage();
    // DressItem::Create has put an entry here for each row that starts locked, and given it the
    // badge. The ids the player has already unlocked now lose theirs. The entries stay in the map,
    // so it still lists cells unlocked since.
    auto& locks = DressData::Instance().DressAllLockItem;
    for (int id : CommonData::Instance().GameData().GetDressItem()) {
        auto it = locks.find(id);
        // A list edited by hand or left by an older catalogue must not cost the player the screen.
        if (it == locks.end() || !it->second) {
            engine::Log::Warning("dress: the unlocked item " + std::to_string(id) + " is not a locked item");
            continue;
        }
        it->second->SetAdsItem(false);
    }
    InitText();
    RefreshExtras();
    if (!CommonData::Instance().GameData().SeenHint(ConstClass::HintFirstRun))
        Helper::SetActive(FirstHintCanvas.Get(), true);
    StartScrollHint();
}

// Makes the pages and tabs first, then hangs one cell per dress row under its category's page. The
// keys of DressPath must run from 1 without gaps: with 8 entries the loop asks for 1 to 8, and
// at() throws on a missing one.
void DressPanel::BuildPages() {
    auto& common = CommonData::Instance();
    auto& data = DressData::Instance();
    const int categories = static_cast<int>(common.DressPath.size());
    for (int key = 1; key <= categories; ++key) {
        const auto category = static_cast<BigEquipType>(common.DressPath.at(key).ID);
        // Named by category and id, so tests and tools can tell the copies apart.
        engine::Node* page = VerticalTemplate->Instantiate(VerticalParent.Get());
        page->SetName("Page" + std::to_string(static_cast<int>(category)));
        data.DressVerticalGroup()[category] = std::make_shared<DressVerticalItem>(page, category);
        engine::Node* tab = HorizontalTemplate->Instantiate(HorizontalParent.Get());
        tab->SetName("Tab" + std::to_string(static_cast<int>(category)));
        data.DressHorizontal()[category] = std::make_shared<DressHorizontalItem>(tab, category);
    }
    auto& pages = data.DressVerticalGroup();
    // Cells are created in table order, which becomes their order as children of the page.
    for (int id : InTableOrder(common.DressTableData(), common.DressTableOrder)) {
        const DressJsonObject& row = common.DressTableData().at(id);
        auto page = pages.find(row.BigEquipTypeID);
        if (page == pages.end() || !page->second)
            throw std::out_of_range("dress row " + std::to_string(id) + " has a category without a page");
        engine::Node* cell = DressTemplate->Instantiate(page->second->CreateTransform);
        cell->SetName("Cell" + std::to_string(id));
        // Create also files a locked row under DressAllLockItem, which Inited goes through
        // afterwards.
        data.DressAllGridItem()[id] = DressItem::Create(cell, row);
    }
}

// Does by hand the part of a tab click that shows the page and the highlight. OnClickItem would
// also bring up the colour panel and perhaps an advert.
void DressPanel::ShowOpenPage() {
    auto& data = DressData::Instance();
    data.DressVerticalGroup().at(data.currentOpenGroup)->SetCanvasActive(true);
    data.DressHorizontal().at(data.currentOpenGroup)->SetBGActive(true);
}

// Each path must lead to a node with a Text on it, as the component is used without a check.
void DressPanel::InitText() {
    engine::Node& root = *panelTransform;
    auto set = [&](std::string_view path, int id) {
        root.Get(path).GetComponent<engine::Text>()->SetText(LanguageManager::Text(id));
    };
    // The prompt's buttons say what they do: "Don't save" leaves the character behind.
    set("UI/SaveTip/bg/Text", 10023);
    set("UI/SaveTip/bg/No/Text", 10201);
    set("UI/SaveTip/bg/Yes/Text", 10200);
    set("UI/DeleteTip/bg/Text", 10024);
    set("UI/DeleteTip/bg/No/Text", 10019);
    set("UI/DeleteTip/bg/Yes/Text", 10018);
    set("UI/FirstHint/Tabs/Text", 10205);
    set("UI/FirstHint/Save/Text", 10206);
    set("UI/FirstHint/OK/Text", 10207);
    set("UI/CustomColor/BG/Title/Text", 10090);
}

// A take-off click clears its category at once and starts no deferred step, so all of them can be
// made in one frame. The default body's click comes last and goes on at the end of the frame. Edit
// leaves it out and loads the saved character next.
void DressPanel::ClickOpeningCells(DressOpenType mode) {
    auto& common = CommonData::Instance();
    for (const auto& [key, path] : common.DressPath)
        if (path.ID != 1)
            DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(path.DeleteID));
    if (mode == DressOpenType::Create || mode == DressOpenType::Suit)
        Click(common.GetGlobalInt("DefaultBodyID"));
}

// Edit and Suit read a second argument, the character's number or the book's; at() throws when it
// is missing. isAdd decides what Save does later: true takes a new number, false writes to the one
// kept in currentSaveID.
void DressPanel::OnShow(const std::vector<std::any>& para) {
    auto& common = CommonData::Instance();
    const DressOpenType mode = ModeOf(para.at(0));
    ClickOpeningCells(mode);
    switch (mode) {
        case DressOpenType::Create:
            isAdd = true;
            PutOnStarterLook();
            break;
        case DressOpenType::Edit: {
            const int number = IntOf(para.at(1));
            isAdd = false;
            common.currentSaveID = number;
            if (DressRole::_instance && !DressRole::_instance->CreateBuyLocalData(number))
                engine::Log::Warning("dress: character " + std::to_string(number) + " could not be read");
            break;
        }
        case DressOpenType::Suit: {
            const int book = IntOf(para.at(1));
            isAdd = true;
            if (DressRole::_instance) DressRole::_instance->CreateByBook(book);
            break;
        }
        default:
            break;
    }
    // Undo starts from what this opening shows once its clicks have settled.
    baseline_ = true;
    NoteChange();
}

// A new character is not a bald, faceless doll: it starts in one of the starter looks, at random.
void DressPanel::PutOnStarterLook() {
    // Pick gets the wearable test, so a look is judged against the cells of this screen and their
    // locks. Null means that no look could be chosen.
    if (const StarterLookJsonObject* look = StarterLook::Pick(Wearable, Roll))
        StarterLook::PutOn(*look);
    else
        engine::Log::Warning("dress: no starter look can be worn; the new character starts in the body only");
}

void DressPanel::OnShowed() {
    PanelController::Instance().Close("StartPanel");
}

void DressPanel::SaveTip(bool isSave) {
    Helper::SetActive(SaveTipCanvas.Get(), isSave);
}

void DressPanel::Delete(bool active) {
    Helper::SetActive(DeleteCanvas.Get(), active);
}

// A new character takes its number just before it is written, while an edited one keeps the number
// OnShow stored. The room opens after a successful save; a failed one returns to the character
// with a toast.
void DressPanel::Save() {
    CommonObject::Play(SoundEffect::Save);
    auto& common = CommonData::Instance();
    auto& progress = common.GameData();
    // Kept for the failure branch, since both values are overwritten before the save is tried.
    const bool wasAdd = isAdd;
    const int previousSaveID = common.currentSaveID;
    if (isAdd) {
        isAdd = false;
        common.currentSaveID = progress.NewCharacterNumber();
    }
    if (DressRole::_instance && !DressRole::_instance->SaveRole()) {
        // Closing now would throw the character away without a word: the player stays with it, is
        // told, and may try again. The number stays used: a failed save may still have left its
        // file, and the next try takes a fresh one.
        engine::Log::Error("dress: character " + std::to_string(common.currentSaveID) + " was not saved");
        // Only a new character has something to put back. If currentSaveID was 3 and the new
        // number is 7, a failure restores 3 and sets isAdd again. An edited character simply keeps
        // its number.
        if (wasAdd) {
            isAdd = true;
            common.currentSaveID = previousSaveID;
        }
        SaveTip(false);
        PanelController::Instance().Open<ToastTip>({ToastType::Text, LanguageManager::Text(10017)});
        return;
    }
    OpenRoom();
}

void DressPanel::LeaveWithoutSaving() {
    OpenRoom();
}

void DressPanel::OpenRoom() {
    // This screen stays until the room is up (the room closes it then): a room that cannot open
    // leaves the player here, with the character, rather than on no screen at all.
    if (!openRoomScreen) {
        engine::Log::Warning("dress: no room screen is installed; the dress screen stays");
        return;
    }
    try {
        openRoomScreen();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("dress: the room could not be opened (") + e.what() +
                           "); the dress screen stays");
    }
}

// With the registry gone, a click's deferred step that is still waiting sees that its registry has
// been replaced or removed, and stops before it touches a cell.
void DressPanel::Destroy(PanelBase* panel, const std::string& name) {
    PanelBase::Destroy(panel, name);
    DressData::ResetInstance();
}

// Undoes what a broken-off set-up may have left: a registry filled in part by BuildPages, and
// _instance, which Inited sets before the steps that can throw.
void DressPanel::SetUpFailed() {
    DressData::ResetInstance();
    if (_instance == this) _instance = nullptr;
}

// The comparison keeps a newer screen's pointer when that screen has already taken _instance over.
void DressPanel::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    PanelBase::OnDestroy();
}

// Scales the character to fit its area, keeping its proportions. An area of 540 x 1280 gives
// min(0.75, 1) = 0.75; one of 1080 x 1280 gives min(1.5, 1) = 1, which the limit lowers to 0.95.
void DressPanel::FitCharacter() {
    engine::Node* area = RoleTransform.Get();
    if (!area || !DressRole::_instance) return;
    const engine::Vec2 size = area->Size();
    // Update calls this every frame, so an unchanged size ends here. The size is noted only once
    // there is a character, so a call made too early is made good by a later one.
    if (size == fittedFor_) return;
    fittedFor_ = size;
    float k = std::min(size.x / kRoleCanvas.x, size.y / kRoleCanvas.y);
    k = std::min(k, kMaxRoleScale);
    // An area without width or height would shrink the character to nothing; the old scale stays
    // until the size changes again.
    if (k <= 0) return;
    DressRole::_instance->node()->SetLocalScale({k, k});
}

// Compares the items whose pictures are still coming with those already marked and touches the
// difference. With 3 and 5 marked and 5 and 8 coming, 3 loses its mark, 8 gets one and 5 is left
// alone.
void DressPanel::ShowArtOnItsWay() {
    DressRole* role = DressRole::_instance;
    std::set<int> now;
    if (role) now = role->ArtOnItsWay();
    // Returns early only when nothing is marked or coming. While something is, the character's
    // mark is placed again on each call, because the character may have been refitted.
    if (now == artMarked_ && now.empty()) return;
    if (now != artMarked_) {
        auto& cells = DressData::Instance().DressAllGridItem();
        auto mark = [&](int id, bool on) {
            if (auto cell = cells.find(id); cell != cells.end() && cell->second)
                Mark(cell->second->transform.Get(), on, {0.5f, 0}, kCellMarkAt, kCellMarkScale);
        };
        for (int id : artMarked_)
            if (!now.count(id)) mark(id, false);
        for (int id : now)
            if (!artMarked_.count(id)) mark(id, true);
        if (now.empty()) engine::Log::Info("dress: no worn picture is on its way any more");
        artMarked_ = std::move(now);
    }
    // The mark hangs under the area and not under the character, so the character's scale has to
    // be applied to its offset and size by hand.
    const float k = role ? role->node()->localScale().x : 1.f;
    Mark(RoleTransform.Get(), !artMarked_.empty(), {0.5f, 0.5f}, kCharacterMarkAt * k,
         kCharacterMarkScale * k);
}

// FitCharacter comes before ShowArtOnItsWay, which reads the scale it sets.
void DressPanel::Update() {
    FitCharacter();
    ShowArtOnItsWay();
    WatchTabRow();
    // The hint does not stand in the way: the first touch anywhere puts it away and still does
    // what it touched (a tab opens, as the hint asks). Its own button puts it away with a glide of
    // the tab row; any other touch leaves the row still under the player's finger.
    if (engine::Engine* eng = engine::Engine::Current(); FirstHintShown() && eng->PointerDownThisFrame()) {
        engine::Node* ok = panelTransform->Find("UI/FirstHint/OK");
        // A press on OK itself is left to that button's click, which dismisses the hint with the
        // glide. Dismissing it here as well would lose the glide.
        if (!ok || eng->Events().Pressed() != ok) DismissFirstHint(false);
    }
    // A touch during the row's glide hands the row back to the player at once.
    if (engine::Engine* eng = engine::Engine::Current(); peeking_ && eng->PointerDownThisFrame()) {
        // The glide's end callback is not relied on after a kill, so peeking_ is cleared here.
        // Left set, it would keep WatchTabRow from noticing the player's own scrolling.
        if (engine::Node* content = HorizontalParent.Get()) engine::Tweens::Kill(content);
        peeking_ = false;
    }
    // settle_ is -1 when nothing waits to be recorded. Otherwise it counts down by one per frame
    // and the outfit is read at 0: set to 2, it falls to 1, then 0, and the third pass records.
    // The count stands still while Busy().
    if (settle_ < 0 || Busy()) return;
    if (settle_ > 0) {
        --settle_;
        return;
    }
    settle_ = -1;
    // The first settled outfit after opening becomes the start of the history, so undo cannot go
    // back to the states the opening clicks went through.
    if (baseline_) {
        history_.Reset(Outfit::Current());
        baseline_ = false;
    } else {
        history_.Record(Outfit::Current());
    }
    RefreshExtras();
}

// The outfit is not read here, because a click finishes at the end of its frame or, for a
// replacement, in the next one. A further change starts the count again, so changes made in quick
// succession become one undo step.
void DressPanel::NoteChange() {
    settle_ = kSettleFrames;
}

// Draws the buttons from the history, Busy(), the locks and the open tab. Nothing calls it per
// frame, so code that changes one of these has to call it afterwards.
void DressPanel::RefreshExtras() {
    engine::Node* root = panelTransform.Get();
    if (!root) return;
    auto dim = [&](std::string_view path, bool on) {
        if (auto* b = root->Get(path).GetComponent<engine::Button>()) b->SetInteractable(on);
        if (auto* img = root->Get(path).GetComponent<engine::Image>()) img->SetAlpha(on ? 1.f : 0.45f);
    };
    dim("UI/Extras/Undo", history_.CanUndo() && !Busy());
    dim("UI/Extras/Redo", history_.CanRedo() && !Busy());
    dim("UI/Extras/Random", !Busy());
    const BigEquipType open = DressData::Instance().currentOpenGroup;
    if (auto* img = root->Get("UI/Extras/Lock").GetComponent<engine::Image>())
        if (ILoader* loader = LoaderManager::Instance().loader.get())
            img->SetSprite(loader->LoadDressCommonSprite(IsLocked(open) ? "btn_lock_on" : "btn_lock_off"));
    if (engine::Node* label = root->Find("UI/Extras/LockLabel/Text"))
        if (auto* text = label->GetComponent<engine::Text>()) text->SetText(LockLabelText());
    // Badges go on all the tabs, not just the open one, since locks stay set when the player moves
    // to another category.
    for (const auto& [category, tab] : DressData::Instance().DressHorizontal())
        if (tab && tab->transform)
            if (engine::Node* badge = tab->transform->Find("Lock")) badge->SetActive(IsLocked(category));
}

void DressPanel::OnTabSwitched() {
    RefreshExtras();
}

void DressPanel::ToggleLock() {
    const BigEquipType open = DressData::Instance().currentOpenGroup;
    // erase returns how many entries it removed: 1 means the category was locked and is now free,
    // 0 means it was free and has to be inserted.
    if (!locked_.erase(open)) locked_.insert(open);
    RefreshExtras();
}

void DressPanel::Undo() {
    // A change that is still settling is not in the history yet. Stepping back now would start
    // from an outfit older than the one on screen.
    if (Busy() || settle_ >= 0 || !history_.CanUndo()) return;
    Apply(history_.Undo());
}

void DressPanel::Redo() {
    if (Busy() || settle_ >= 0 || !history_.CanRedo()) return;
    Apply(history_.Redo());
}

// Picks from items that have a cell and are not behind an advert, and passes the locked categories
// along with the current outfit. The result is played by the same routine as undo and redo.
void DressPanel::Randomize() {
    if (Busy() || settle_ >= 0) return;
    auto& cells = DressData::Instance().DressAllGridItem();
    auto wearable = [&cells](int id) {
        auto it = cells.find(id);
        return it != cells.end() && it->second && !it->second->isAdsItem;
    };
    auto roll = [](int n) { return engine::Random::Range(0, n); };
    Outfit next = OutfitRandomizer::Pick(Outfit::Current(), locked_, wearable, roll);
    // Raised before RefreshExtras, so the buttons are dimmed as soon as the playing begins.
    applying_ = true;
    RefreshExtras();
    (void)StartRoutine(ApplyOutfit(std::move(next)), "ApplyOutfit");
    // What randomize gave is recorded like any change once it has played.
    baseline_ = false;
}

// Used by Undo and Redo, which have moved the history to the target by the time this runs;
// ApplyOutfit relies on that to recognise them.
void DressPanel::Apply(const Outfit& target) {
    applying_ = true;
    RefreshExtras();
    (void)StartRoutine(ApplyOutfit(target), "ApplyOutfit");
}

// Brings the character to the target by clicking cells, category by category, then sets the
// colours and ends the busy state. DressItemMgr remembers just the latest clicked cell, so two
// clicks in one frame would make both deferred steps act on the second; hence the wait after each
// click.
engine::Routine DressPanel::ApplyOutfit(Outfit target) {
    // Decided before the first wait. When the target is what the history holds as present, the end
    // of the routine must not record it again.
    const bool fromHistory = !(target == Outfit{}) && history_.Present() == target;
    auto settle = [] { return engine::NextFrame(); };
    // One click at a time: the rules finish a click over the frame after it.
    for (int pass = 0; pass < 2; ++pass) {
        const Outfit now = Outfit::Current();
        // Putting an item on takes off items of other categories in the same slot, so a later
        // category can disturb one already done. The second pass repairs the categories that still
        // differ, and is skipped when the outfit already matches.
        if (now.worn == target.worn) break;
        for (const auto& [key, path] : CommonData::Instance().DressPath) {
            const auto category = static_cast<BigEquipType>(path.ID);
            // Read again for each category, since the clicks for the one before may have changed
            // this one too.
            const Outfit cur = Outfit::Current();
            auto have = cur.worn.find(category);
            auto want = target.worn.find(category);
            const std::set<int> empty;
            const std::set<int>& h = have == cur.worn.end() ? empty : have->second;
            const std::set<int>& w = want == target.worn.end() ? empty : want->second;
            if (h == w) continue;
            // A body is replaced by clicking another one, so there is no take-off click first. A
            // target without a body leaves the present one on.
            if (category == BigEquipType::Body) {
                if (w.empty()) continue;
                Click(*w.begin());
            } else {
                // A click on a worn item takes it off, so the category is emptied first. With 11
                // and 12 worn and 12 and 13 wanted, both go, then 12 and 13 are clicked. Without
                // the emptying, the click on 12 would remove it.
                if (!h.empty()) Click(path.DeleteID);
                for (int i = 0; i < kSettleFrames; ++i) co_await settle();
                for (int id : w) {
                    Click(id);
                    for (int i = 0; i < kSettleFrames; ++i) co_await settle();
                }
                continue;
            }
            for (int i = 0; i < kSettleFrames; ++i) co_await settle();
        }
    }
    // An empty colour is a colour too: a new character's hair before any swatch was picked.
    if (DressRole::_instance && DressRole::_instance->HairColorID() != target.hair)
        DressRole::_instance->HairColorID(target.hair);
    // Colours are set after the last click, when the items they belong to are on.
    if (DressRole::_instance && DressRole::_instance->WornItemColors() != target.colors)
        DressRole::_instance->SetItemColors(target.colors);
    applying_ = false;
    // An undo or redo lands on its own step; randomize records a new one.
    if (fromHistory)
        settle_ = -1;
    else
        history_.Record(Outfit::Current());
    RefreshExtras();
}

// Stops the playing routine and returns the frames the caller must let pass, 0 when nothing was
// playing. The outfit stays as far as it had got. The last click's deferred step runs on the
// launch component, not on this screen, so it still finishes.
int DressPanel::StopChanges() {
    if (!applying_) return 0;
    // The name must match the one given to StartRoutine in Randomize and Apply.
    StopRoutine("ApplyOutfit");
    applying_ = false;
    RefreshExtras();
    return kSettleFrames;
}

void DressPanel::DeleteAll() {
    // The prompt closes in either case; a second Yes while the first is still waiting in
    // ClearWhenSettled does nothing more.
    Delete(false);
    if (stopping_) return;
    CommonObject::Play(SoundEffect::Delete);
    (void)StartRoutine(ClearWhenSettled(), "DressPanel.DeleteAll");
}

// Takes off everything but the body. When nothing was playing there is no wait. NoteChange makes
// the clearing a step that undo can take back.
engine::Routine DressPanel::ClearWhenSettled() {
    const int frames = StopChanges();
    if (frames > 0) {
        // Clicks of the stopped routine finish first, or one would put an item back on after.
        stopping_ = true;
        RefreshExtras();
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
        stopping_ = false;
    }
    DressItemMgr::Instance().ClearAll(false);
    NoteChange();
    RefreshExtras();
}

void DressPanel::SaveCharacterPicture() {
    // One picture at a time: the flag stays up until CharacterPicture has finished, so further
    // presses are ignored without a sound.
    if (savingPicture_) return;
    savingPicture_ = true;
    CommonObject::Play(SoundEffect::Shutter);
    (void)StartRoutine(CharacterPicture(), "DressPanel.CharacterPicture");
}

engine::Routine DressPanel::CharacterPicture() {
    // A picture is of the whole character: while worn art is still on its way (in a browser) it
    // waits for it with the loading marks showing, and the marks are gone before it is taken.
    while (DressRole::_instance && !DressRole::_instance->ArtOnItsWay().empty()) co_await engine::NextFrame();
    // Called directly, since Update may not have run since the last picture arrived and the marks
    // would still be under the node that is drawn.
    ShowArtOnItsWay();
    engine::Engine* eng = engine::Engine::Current();
    engine::Node* role = RoleTransform.Get();
    engine::ImageRGBA picture =
        eng && role ? eng->RenderNodeToImage(*role, kCharacterPictureScale) : engine::ImageRGBA{};
    // Shared, because the saving fills it in while this routine is suspended, and the toast reads
    // it afterwards.
    auto result = std::make_shared<platform::PictureWrite>();
    // An empty picture skips the writing but still reaches the lines below, so the flag is cleared
    // and the player is told.
    if (picture.Empty()) {
        result->error = "the character draws nothing";
        engine::Log::Error("Write: " + result->error);
    } else {
        co_await PictureSaver::Save(std::move(picture), engine::PngChannels::RGBA, platform::PicturesFolder(),
                                    platform::PictureStamp(platform::LocalTimeNow()) + "_character", result);
    }
    // Not a guard object: if the screen goes, this routine goes with it and nothing may touch it.
    savingPicture_ = false;
    PictureSaver::Toast(*result);
}

// Puts the open category's name into the locked or unlocked pattern. The name's id is the base
// plus the category's number, so category 4 uses kCategoryNameBase + 4. If either text is missing
// the label is empty.
std::string DressPanel::LockLabelText() const {
    const BigEquipType open = DressData::Instance().currentOpenGroup;
    const auto& texts = CommonData::Instance().LanguageData;
    auto name = texts.find(LanguageManager::kCategoryNameBase + static_cast<int>(open));
    auto pattern = texts.find(IsLocked(open) ? 10204 : 10203);
    if (name == texts.end() || pattern == texts.end()) return std::string();
    return engine::FormatPattern(pattern->second.text, name->second.text);
}

// The canvas group's blocking of touches stands for "shown", so there is no second flag to keep in
// step with it.
bool DressPanel::FirstHintShown() const {
    const engine::CanvasGroup* group = FirstHintCanvas.Get();
    return group && group->blocksRaycasts();
}

// Hides the hint and stores that it was seen, so it does not return at the next opening. The glide
// is left out once the player is known to have scrolled the row.
void DressPanel::DismissFirstHint(bool peek) {
    if (!FirstHintShown()) return;
    Helper::SetActive(FirstHintCanvas.Get(), false);
    CommonData::Instance().GameData().MarkHintSeen(ConstClass::HintFirstRun);
    // The row glides along and back once, so the player sees that it holds more than fits.
    engine::Node* content = HorizontalParent.Get();
    if (!peek || !content || CommonData::Instance().GameData().SeenHint(ConstClass::HintTabScroll)) return;
    const engine::Vec2 rest = content->anchoredPosition();
    // Set before the glide moves the row, or WatchTabRow would take the movement for the player's
    // own and retire the scroll hint.
    peeking_ = true;
    engine::Weak<DressPanel> self = this;
    auto glide = engine::Tweens::MakeSequence();
    // The row moves out, rests and returns to the exact starting point: 0.7 + 0.25 + 0.6 = 1.55
    // seconds in all.
    glide->Append(engine::Tweens::AnchorMove(content, {rest.x - kPeekDistance, rest.y}, 0.7f));
    glide->AppendInterval(0.25f);
    glide->Append(engine::Tweens::AnchorMove(content, rest, 0.6f));
    glide->AppendCallback([self] {
        if (DressPanel* p = self.Get()) p->peeking_ = false;
    });
    // Naming the row as the target lets the Kill in Update find the whole sequence when the player
    // touches the screen.
    glide->SetTarget(content);
    glide->SetLink(this);
}

void DressPanel::StartScrollHint() {
    engine::Node* hint = panelTransform ? panelTransform->Find("UI/Scroll/ScrollHint") : nullptr;
    engine::Node* content = HorizontalParent.Get();
    if (!hint || !content) return;
    scrollHint_ = hint;
    // The row's resting place, against which WatchTabRow measures how far it has been pulled. It
    // must be taken before anything scrolls the row.
    tabRowStart_ = content->anchoredPosition().x;
    const bool show = !CommonData::Instance().GameData().SeenHint(ConstClass::HintTabScroll);
    hint->SetActive(show);
    if (!show) return;
    const engine::Vec2 rest = hint->localPosition();
    // Swings 16 units to the right and back, half a second each way, without end. The handle is
    // kept so that WatchTabRow can stop it.
    scrollHintBounce_ = engine::Tweens::LocalMove(hint, {rest.x + 16, rest.y}, 0.5f);
    scrollHintBounce_->SetEase(engine::Ease::InOutSine).SetLoops(-1, engine::LoopType::Yoyo);
}

// Once the player has pulled the row along by themselves the hint has done its job, for good.
void DressPanel::WatchTabRow() {
    engine::Node* hint = scrollHint_.Get();
    engine::Node* content = HorizontalParent.Get();
    if (!hint || !hint->ActiveSelf() || !content || peeking_) return;
    // Pulling the row to the left lowers its x. From a start of 10 the hint goes once x is at or
    // below 10 - kScrolledFar; a pull to the right does not count.
    if (content->anchoredPosition().x > tabRowStart_ - kScrolledFar) return;
    if (scrollHintBounce_) scrollHintBounce_->Kill();
    scrollHintBounce_.reset();
    hint->SetActive(false);
    CommonData::Instance().GameData().MarkHintSeen(ConstClass::HintTabScroll);
}

// Called when the congratulation for an unlocked item is done. It starts a routine because an
// outfit may be playing at that moment.
void DressPanel::WearUnlocked(int id) {
    (void)StartRoutine(WearWhenFree(id), "DressPanel.WearUnlocked");
}

engine::Routine DressPanel::WearWhenFree(int id) {
    // Undo, redo and randomize play their own clicks; this one waits its turn.
    while (Busy()) co_await engine::NextFrame();
    // Looked up after the wait, as the outfit just played may have changed the selection.
    auto& data = DressData::Instance();
    auto cell = data.DressAllGridItem().find(id);
    if (cell == data.DressAllGridItem().end() || !cell->second || cell->second->isAdsItem) co_return;
    const DressJsonObject& row = cell->second->m_table;
    auto& selection = data.DressThumbItemDict();
    // A click on an item already worn would take it off, so there is nothing to do when the slot
    // already holds this cell.
    if (auto worn = selection.find(row.BigEquipTypeID); worn != selection.end()) {
        auto slot = worn->second.find(row.SmallEquipType);
        if (slot != worn->second.end() && slot->second == cell->second) co_return;
    }
    DressItemMgr::Instance().OnClickDressItem(*cell->second);
    // Makes the new item an undo step of its own once it has settled.
    NoteChange();
}
