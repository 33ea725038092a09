/*
 * Builds the list of suit entries and carries each from locked to worn. The panel makes an entry
 * for every suit row, and the entry reads its count from the game data each time instead of
 * holding it, so progress text and lock state follow what is stored. A finished video stores the
 * reward first and then refreshes the entry. Putting a suit on runs as a routine outside the book,
 * because its first step closes the book; it then works through the hooks in
 * BookPanel::dressHooks.
 */
#include "book/BookPanel.h"

#include <stdexcept>

#include "ads/AdsFacade.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "data/LanguageManager.h"
#include "engine/Format.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "shell/CommonObject.h"
#include "shell/PanelController.h"

namespace {
// Throws when the root, the path or the text component is missing, so a template that doesn't fit
// fails while the entry is being built.
void SetText(engine::Node* root, std::string_view path, const std::string& text) {
    engine::Node* n = root ? root->Find(path) : nullptr;
    auto* label = n ? n->GetComponent<engine::Text>() : nullptr;
    if (!label) throw std::runtime_error("the book entry has no text at \"" + std::string(path) + "\"");
    label->SetText(text);
}

// A missing node and a node without a button end in the same exception, so callers can pass a weak
// handle's result unchecked.
engine::Button* ButtonOf(engine::Node* n, std::string_view what) {
    auto* b = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!b) throw std::runtime_error("the book entry's \"" + std::string(what) + "\" is not a button");
    return b;
}

// True when the panel `name` is registered and showing (not waiting out its keeping time).
bool IsOpen(const char* name) {
    // A closed panel can stay registered while it is cached, so finding it by name is not enough
    // to call it open.
    PanelBase* p = PanelController::Instance().Find(name);
    return p && !p->isCaching;
}
}  // namespace

// --- BookItem ------------------------------------------------------------------------------------

BookItem::BookItem(engine::Node* node, int id)
    : transform(node), m_table(CommonData::Instance().BookTable.at(id)) {
    // The row is copied in the initializer list before this check runs, so an id missing from the
    // table throws std::out_of_range first. The entry keeps that copy for life.
    if (!node) throw std::invalid_argument("a book entry needs its node");
    // The picture is optional: without the node, the image or a loader the entry still works,
    // whereas the two buttons below are required.
    if (engine::Node* picture = node->Find("showImage"))
        if (auto* image = picture->GetComponent<engine::Image>())
            if (ILoader* loader = LoaderManager::Instance().loader.get())
                image->SetSprite(loader->LoadBookSprite(id));
    BuyButton = node->Find("ToBuy");
    OneDress = node->Find("OneDress");
    if (!BuyButton || !OneDress)
        throw std::runtime_error("the book entry template lacks \"ToBuy\" or \"OneDress\"");
    InitText();
    // Counts outlive a run, so an entry can be unlocked as soon as it is built. A row with
    // AdvUnlockNum 0 is too, since 0 >= 0.
    if (Unlocked()) SetAlreadyBuy();
}

std::shared_ptr<BookItem> BookItem::Create(engine::Node* node, int id) {
    auto item = std::make_shared<BookItem>(node, id);
    // Wiring can't happen in the constructor: weak_from_this gives an empty pointer until
    // make_shared has finished, and the watch button would then do nothing.
    item->Wire();
    return item;
}

void BookItem::Wire() {
    std::weak_ptr<BookItem> weak = weak_from_this();
    engine::Node* node = transform.Get();
    ButtonOf(BuyButton.Get(), "ToBuy")->onClick.AddListener(node, [weak] {
        if (auto item = weak.lock()) item->ToBuy();
    });
    // Only the id is captured, so the routine needs neither this entry nor its nodes once the book
    // is closed.
    const int id = ID();
    ButtonOf(OneDress.Get(), "OneDress")->onClick.AddListener(node, [id] {
        // On the launch component: the book closes in the routine's first step.
        if (engine::Behaviour* host = RoutineHost::Get())
            (void)host->StartRoutine(OneDressFun(id), "BookItem.OneDressFun");
        else
            engine::Log::Warning("book: no launch component to put suit " + std::to_string(id) + " on from");
    });
}

int BookItem::Count() const {
    return CommonData::Instance().GameData().GetBookSuit(m_table.ID);
}

void BookItem::InitText() {
    engine::Node* node = transform.Get();
    ShowProgress();
    SetText(node, "ToBuy/Text", LanguageManager::Text(10034));
    SetText(node, "OneDress/Text", LanguageManager::Text(10014));
}

void BookItem::ShowProgress() {
    // The pattern takes the needed number twice: with 3 needed and 1 watched, its arguments are 3,
    // 1, 3.
    const int need = m_table.AdvUnlockNum;
    SetText(transform.Get(), "ToBuy/AdsText",
            engine::FormatPattern(LanguageManager::Text(10053), need, Count(), need));
}

void BookItem::SetAlreadyBuy() {
    if (engine::Node* b = BuyButton.Get()) b->SetActive(false);
    if (engine::Node* d = OneDress.Get()) d->SetActive(true);
}

void BookItem::ToBuy() {
    const auto& ads = AdsController::Instance().AdsInstance;
    if (!ads) {
        // A run without the advert layer: the same "not ready" toast a missing video gives.
        AdsController::Instance().ShowLoading("");
        return;
    }
    // The video may outlast the entry. The weak pointer tells whether there is still something to
    // refresh, and the copied id lets the reward be stored either way.
    std::weak_ptr<BookItem> weak = weak_from_this();
    const int id = ID();
    (void)ads->PlayStimulateAds(
        [weak, id] {
            if (auto item = weak.lock()) {
                item->CallBack();
                return;
            }
            // The book went while the video played: the watched video still counts.
            CommonData::Instance().GameData().SetBookSuit(id);
        },
        "");
}

void BookItem::CallBack() {
    // Must come first: ShowProgress and Unlocked both read the stored count again and would
    // otherwise show the state before this reward.
    CommonData::Instance().GameData().SetBookSuit(m_table.ID);
    ShowProgress();
    // With AdvUnlockNum 3, a reward taking the count from 2 to 3 passes here, swaps the buttons
    // and plays the sound; at 2 only the text changes.
    if (Unlocked()) {
        SetAlreadyBuy();
        CommonObject::Play(SoundEffect::Unlock);
    }
}

engine::Routine BookItem::OneDressFun(int bookID) {
    auto& panels = PanelController::Instance();
    panels.Close(BookPanel::Name());
    // The hooks are a static member, so this reference stays valid across the waits below.
    const auto& hooks = BookPanel::dressHooks;
    // The dress screen is tested before the room, and its branch ends the routine. With neither
    // screen open, closing the book is all that happens.
    if (IsOpen("DressPanel")) {
        // A randomize, undo or redo still playing would go on clicking over the suit.
        for (int frames = hooks.stopChanges ? hooks.stopChanges() : 0; frames > 0; --frames) {
            // If stopChanges returns 2, this waits two frames and checks the screen after each, so
            // leaving it ends the routine before anything is cleared.
            co_await engine::NextFrame();
            if (!IsOpen("DressPanel")) co_return;
        }
        // Clearing and dressing are a frame apart, in this order; swapped, the clearing would take
        // the new suit off again.
        if (hooks.clearAll) hooks.clearAll();
        co_await engine::NextFrame();
        // The player may have left the dress screen during that frame.
        if (IsOpen("DressPanel") && hooks.createByBook) hooks.createByBook(bookID);
        co_return;
    }
    if (IsOpen("RoomPanel")) {
        panels.Close("RoomPanel");
        if (hooks.openForSuit) hooks.openForSuit(bookID);
    }
}

// --- BookPanel -----------------------------------------------------------------------------------

void BookPanel::OnInit() {
    PanelPath = "Panel/BookPanel";
    panelOrder = PanelOrder::CanvasWindows;
    cacheType = CacheType::Cache;
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader) throw std::runtime_error("the suit book needs a loader");
    BookItemObject = loader->LoadTemplate(kBookItemTemplate);
    if (!BookItemObject)
        throw std::runtime_error("no book entry template at \"" + std::string(kBookItemTemplate) + "\"");
}

void BookPanel::Inited() {
    engine::Node& root = *panelTransform;
    CreateTransform = &root.Get(kContentPath);
    engine::Weak<BookPanel> self = this;
    OnClickEventForButton(root.Get("BG/Close").GetComponent<engine::Button>(), [self] {
        if (BookPanel* p = self.Get()) p->Close();
    });
    for (const auto& [id, row] : CommonData::Instance().BookTable) {
        // Rows of other kinds get no entry, so BookDict has no key for their ids.
        if (row.isSuit != SuitType::Suit) continue;
        engine::Node* node = BookItemObject->Instantiate(CreateTransform.Get());
        node->SetName("BookItem" + std::to_string(id));
        // BookDict holds the owning pointer. The watch button has only a weak one, so an entry
        // left out of the map would ignore its clicks.
        BookDict[id] = BookItem::Create(node, id);
    }
    InitText();
}

void BookPanel::InitText() {
    panelTransform->Get("BG/Head/Text").GetComponent<engine::Text>()->SetText(LanguageManager::Text(10012));
}
