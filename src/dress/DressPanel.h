#pragma once
// The character editor: category tabs, one page of item cells per category, the composed
// character, the hair colour controls, save and delete-all prompts and the book button. Beyond
// those, randomize (with a per-category lock) and undo / redo of this opening's changes, which act
// through the same cell clicks and colour setter as the player.
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "assets/ILoader.h"
#include "data/GameEnums.h"
#include "dress/OutfitHistory.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/PanelBase.h"

namespace engine {
class CanvasGroup;
class Node;
class Tween;
}  // namespace engine

class DressPanel : public PanelBase {
public:
    static const char* Name() { return "DressPanel"; }
    // The live screen, or nullptr.
    static inline DressPanel* _instance = nullptr;

    // Opens the room screen after a save or "leave without saving"; the room installs it.
    static inline std::function<void()> openRoomScreen;
    // Opens the suit book; without one the book button says it is coming.
    static inline std::function<void()> openBookScreen;

    engine::Weak<engine::Node> VerticalParent;
    engine::Weak<engine::Node> HorizontalParent;
    engine::Weak<engine::Node> RoleTransform;
    TemplatePtr VerticalTemplate;
    TemplatePtr HorizontalTemplate;
    TemplatePtr DressTemplate;
    engine::Weak<engine::CanvasGroup> SaveTipCanvas;
    engine::Weak<engine::CanvasGroup> DeleteCanvas;
    // The first-run hint: what the tabs are for and where Save is; shown until the player has
    // seen it once. It catches no touch but its button's: the first touch anywhere puts it away.
    engine::Weak<engine::CanvasGroup> FirstHintCanvas;
    bool isAdd = false;

    static constexpr const char* kVerticalTemplate = "Prefabs/Dress/DressVerticalItem";
    static constexpr const char* kHorizontalTemplate = "Prefabs/Dress/DressHorizontalItem";
    static constexpr const char* kDressTemplate = "Prefabs/Dress/DressItem";

    void OnInit() override;
    // A saved character or a suit: its pictures start decoding while the loading screen shows.
    void BehindLoading(const std::vector<std::any>& para) override;
    void Inited() override;
    // Arguments: a DressOpenType, then the character number (Edit) or the book id (Suit).
    void OnShow(const std::vector<std::any>& para) override;
    void OnShowed() override;
    // The clicks every opening starts with: each category's take-off cell but the body's, then the
    // default body for a new character or a suit. Their deferred steps settle over the next frames.
    static void ClickOpeningCells(DressOpenType mode);
    void Destroy(PanelBase* panel, const std::string& name) override;
    void SetUpFailed() override;
    void Update() override;
    void OnDestroy() override;

    // Saves and leaves for the room. A save that fails keeps the player on this screen with the
    // character, and a toast says so.
    void Save();
    void SaveTip(bool isSave);
    void Delete(bool active);
    void InitText();

    // Undo, redo and randomize. Each plays as cell clicks over a few frames; buttons wait while one
    // plays.
    void Undo();
    void Redo();
    void Randomize();
    // Keeps or frees the open category from randomize.
    void ToggleLock();
    // The open category changed: the lock button shows its state.
    void OnTabSwitched();
    bool IsLocked(BigEquipType category) const { return locked_.count(category) > 0; }
    // Something the player did may have changed the outfit: it is recorded for undo once the
    // selection rules have settled.
    void NoteChange();
    // Hides the first-run hint for good; with `peek` the tab row then glides along and back once
    // to show that it scrolls.
    void DismissFirstHint(bool peek);
    bool FirstHintShown() const;
    // Puts the unlocked item `id` on through the ordinary click, once whatever is playing (undo,
    // redo, randomize) has finished; nothing when it is worn already or still locked.
    void WearUnlocked(int id);
    // The lock button's label: what it locks, and whether it does.
    std::string LockLabelText() const;
    // The row's own scroll hint shows until the player first scrolls the tab row.
    static constexpr float kScrolledFar = 60;
    static constexpr float kPeekDistance = 260;

    // Saves the composed character alone as a transparent PNG in the pictures folder, at twice its
    // size on screen, trimmed to its pixels; a toast says whether it worked.
    void SaveCharacterPicture();
    static constexpr float kCharacterPictureScale = 2.f;
    // True while the character picture is being written.
    bool SavingPicture() const { return savingPicture_; }
    // True while an undo, redo or randomize is being played, or is stopping.
    bool Busy() const { return applying_ || stopping_; }
    // Stops an undo, redo or randomize being played, where it is; returns the frames its last
    // clicks take to settle (0 when none was playing). What it had done stays until changed.
    int StopChanges();
    // "Yes" on the delete-all prompt: everything off but the body, once whatever plays has stopped.
    void DeleteAll();
    const OutfitHistory& History() const { return history_; }

    // Frames the selection rules take to settle after a click.
    static constexpr int kSettleFrames = 3;
    // The mark of a picture on its way: three bobbing dots on a pill, over the character and the
    // cells of the items waiting for their art.
    static constexpr const char* kArtOnItsWayTemplate = "Prefabs/Dress/ArtOnItsWay";
    static constexpr const char* kArtOnItsWayName = "ArtOnItsWay";

private:
    void BuildPages();
    void ShowOpenPage();
    void LeaveWithoutSaving();
    void PutOnStarterLook();
    void StartScrollHint();
    void WatchTabRow();
    engine::Routine WearWhenFree(int id);
    void FitCharacter();
    // Marks the cells of the worn items whose pictures are on their way, and the character while
    // any is; takes the marks away once the art has come.
    void ShowArtOnItsWay();
    void RefreshExtras();
    void Apply(const Outfit& target);
    engine::Routine ApplyOutfit(Outfit target);
    void OpenRoom();
    engine::Routine CharacterPicture();
    engine::Routine ClearWhenSettled();

    OutfitHistory history_;
    std::set<BigEquipType> locked_;
    int settle_ = -1;  // frames left until the next record; -1 when nothing is pending
    bool applying_ = false;
    bool stopping_ = false;  // a stopped undo, redo or randomize's clicks are settling
    bool savingPicture_ = false;
    bool baseline_ = true;  // the first record after opening is the opening state
    engine::Vec2 fittedFor_{};
    engine::Weak<engine::Node> scrollHint_;
    std::shared_ptr<engine::Tween> scrollHintBounce_;
    float tabRowStart_ = 0;
    bool peeking_ = false;
    std::set<int> artMarked_;
};
