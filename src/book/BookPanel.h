#pragma once
// The suit book: a window listing the themed suits of the book table, each with its picture. An
// entry unlocks after its number of rewarded videos, counted per entry in the preference store and
// kept across runs; an unlocked entry's button puts the suit on, on the open dress screen or, from
// the room screen, on a new character in the dress screen.
#include <functional>
#include <map>
#include <memory>

#include "assets/ILoader.h"
#include "data/JsonRecords.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/PanelBase.h"

namespace engine {
class Node;
}

class BookItem : public std::enable_shared_from_this<BookItem> {
public:
    engine::Weak<engine::Node> transform;
    BookJsonObject m_table;
    engine::Weak<engine::Node> BuyButton;
    engine::Weak<engine::Node> OneDress;

    // Wraps the entry node made from the template for book row `id` (which must exist) and wires
    // its buttons. Made through Create, since the buttons hold the entry weakly.
    BookItem(engine::Node* transform, int id);
    static std::shared_ptr<BookItem> Create(engine::Node* transform, int id);

    int ID() const { return m_table.ID; }
    // The rewarded videos watched for this entry so far.
    int Count() const;
    bool Unlocked() const { return Count() >= m_table.AdvUnlockNum; }

    void InitText();
    void SetAlreadyBuy();
    // The watch button: asks for a rewarded video; the reward runs CallBack.
    void ToBuy();
    // One reward received: the count goes up and is kept, the progress text follows.
    void CallBack();
    // The put-it-on button, run on the launch component: closes the book, then dresses.
    static engine::Routine OneDressFun(int bookID);

private:
    void Wire();
    // "ToBuy/AdsText": the videos needed, watched and needed again (text 10053).
    void ShowProgress();
};

class BookPanel : public PanelBase {
public:
    static const char* Name() { return "BookPanel"; }
    static constexpr const char* kBookItemTemplate = "Prefabs/Suit/BookItem";
    static constexpr const char* kContentPath = "BG/SuitPanel/Scroll View/Viewport/mask2d/Content";

    TemplatePtr BookItemObject;
    engine::Weak<engine::Node> CreateTransform;
    std::map<int, std::shared_ptr<BookItem>> BookDict;

    // What putting a suit on means to the dress screen; the dress subsystem installs these. The
    // book itself only knows the screens by name.
    struct DressHooks {
        std::function<void()> clearAll;         // everything off except the body
        std::function<void(int)> createByBook;  // the suit on, on the open screen's character
        std::function<void(int)> openForSuit;   // the dress screen opened on a new character wearing it
        // Stops whatever is changing the open screen's character (randomize, undo, redo) and gives
        // the frames its last clicks take to settle; 0 when nothing was playing.
        std::function<int()> stopChanges;
    };
    static inline DressHooks dressHooks;

    void OnInit() override;
    void Inited() override;
    void InitText();
};
