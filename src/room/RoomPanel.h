#pragma once
// The room decorating screen: the room (background and the layer of placed objects) under the
// editing bar with the category tabs and pages, the delete zone, delete-all, music, the book and
// the fold button. It keeps several rooms ("RoomSave_<n>.data", each with how its objects are sized
// and turned beside it in "RoomSave_<n>.looks"), one open at a time: the one the player was last
// in is loaded when the screen is set up, saved when it is destroyed, when the player goes to
// another room and whenever the game loses focus. The picker lists the rooms; a selected object
// shows handles to size, turn and mirror it.
#include <any>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/ILoader.h"
#include "data/GameEnums.h"
#include "data/LocalRoleData.h"
#include "data/LocalRoomData.h"
#include "data/RoomLooks.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/PanelBase.h"

namespace engine {
class CanvasGroup;
class Image;
class Node;
}  // namespace engine
class RoomGridBodyItem;
class RoomHandles;
class RoomMoveItem;
class RoomPicker;

class RoomPanel : public PanelBase {
public:
    static const char* Name() { return "RoomPanel"; }
    static inline RoomPanel* _instance = nullptr;

    // What the room reaches in screens and services built elsewhere; each registration installs
    // its own. Unset, the action is logged and skipped.
    static inline std::function<void(DressOpenType, int)> openDressScreen;
    static inline std::function<void()> openBook;
    // The unlock window for a locked cell: the reward callback, the category and the row id (the
    // window is told it shows a room object).
    static inline std::function<void(std::function<void()>, RoomMoveType, int)> openUnlockWindow;
    // The congratulation window for an unlocked cell; the last argument runs once it has closed.
    static inline std::function<void(RoomMoveType, int, std::function<void()>)> openCongratulation;
    // Closes the room (it is saved as it goes) and opens the dress screen. Without a dress screen
    // installed the room stays open: closing it would leave the player on an empty screen.
    static bool LeaveForDressScreen(DressOpenType type, int saveId);
    // The book button: opens the suit book over the room. A book that is not installed or cannot
    // be built is logged, and the room stays as it is; false then.
    static bool OpenBook();
    // Opens the room screen (what the dress screen calls after saving or leaving).
    static void Open();

    engine::Weak<engine::Node> VerticalParent;
    engine::Weak<engine::Node> HorizontalParent;
    engine::Weak<engine::Node> CreateBodyGridTransform;
    engine::Weak<engine::Node> Content;
    TemplatePtr bodyVerticalObj, verticalObj, horizontalObj, gridObj;
    engine::Weak<engine::Node> FlexObj;
    engine::Weak<engine::Node> DeleteIcon;
    engine::Weak<engine::Node> MusicDis;
    engine::Weak<engine::CanvasGroup> UI;
    engine::Weak<engine::CanvasGroup> DeleteCanvas;
    // The question before a character's file is deleted from its card.
    engine::Weak<engine::CanvasGroup> DeleteRoleCanvas;
    engine::Weak<engine::Image> Flex1;
    engine::Weak<engine::Image> Flex2;
    bool flexState = false;

    // Screenshot mode: the editing bar folded away and a small panel to capture the room, share
    // the capture or leave. A capture is the room as drawn, without that panel, at the screen's
    // full size; it goes to the pictures folder as a new PNG, written off the main thread.
    engine::Weak<engine::CanvasGroup> ScreenPanel;
    std::string scrPathName;  // the last picture written
    engine::Rect rect;        // the capture rectangle, a copy of MainRect
    engine::Rect MainRect;    // the screen in pixels when screenshot mode was set up
    engine::Weak<engine::Node> scrUI;
    engine::Weak<engine::Node> flash;

    // Where the layout puts the room layer while the bar is shown.
    engine::Vec2 contentRest{};
    std::vector<std::shared_ptr<RoomGridBodyItem>> bodyItems;

    // "Delete “{0}”? …", {0} the character's name.
    static constexpr int kDeleteCharacterText = 10208;
    // The file of room `room` ("/RoomSave_3.data"), and where an unreadable one is moved before
    // the first save over it ("/RoomSave_3.unreadable").
    static std::string RoomFile(int room);
    static std::string UnreadableCopy(int room);
    static constexpr engine::Vec2 kBgSize{1080, 1920};

    int BGID() const { return bGID; }
    void BGID(int value);
    engine::Image* BgImage();

    void SetDeleteIcon(bool state);
    enum class SaveOutcome { Unchanged, Saved, Failed };
    // Writes the room file (and the file beside it) when the room changed. A failed write tells the
    // player (a toast) and keeps everything on screen as it is, so the next save tries again.
    SaveOutcome SaveRoom();
    // SaveRoom, true when a file was written.
    bool Save() { return SaveRoom() == SaveOutcome::Saved; }
    // The toast for a room that could not be saved.
    static constexpr int kSaveFailedTextId = 10060;
    // The record Save writes: the objects of the room layer in drawing order; and how each of
    // them, in the same order, is sized and turned (the file beside the record).
    LocalRoomData BuildRoomRecord() const;
    RoomLooks BuildRoomLooks() const;
    // Rebuilds a saved room; each object whose entry in `looks` names the same kind and id is
    // sized and turned as saved.
    void CreateRoom(const LocalRoomData& localRoomData, const RoomLooks* looks = nullptr);
    engine::Node* CreateRoomItem(const LocalRoomDataItem& localRoomDataItem);
    std::optional<LocalRoleData> CreateRoleByData(int id);
    // A saved character as a room object (not yet placed: callers set its position).
    engine::Node* PlaceCharacter(const LocalRoleData& record);
    void DeleteAll();
    // Asks before the character of `cell` is deleted, naming it; "Delete" deletes it, anything else
    // keeps it.
    void AskDeleteCharacter(const std::shared_ptr<RoomGridBodyItem>& cell);
    void AnswerDeleteCharacter(bool remove);
    bool AskingDeleteCharacter() const;

    // The room that is open, and going to another: this one is saved first, the other loaded (a
    // room never opened starts empty on the default background). The choice is remembered.
    int CurrentRoom() const { return currentRoom_; }
    void OpenRoom(int room);
    // Empties a room and gives it back the default background (the open one in place).
    void ClearRoom(int room);
    // The name a room shows: the player's, or "Room 2" and the like.
    static std::string RoomTitle(int room);
    RoomPicker* Picker() { return picker_.get(); }

    // The object whose handles show (the last one pressed), or none.
    void Select(RoomMoveItem* item);
    RoomMoveItem* Selected() const;

    void Flex();
    void ScreenInit();
    void OpenScreen();
    void CloseScreen();
    // The capture: flash for a frame, then the room without the panel, written, added to the
    // gallery and confirmed with a toast.
    engine::Routine ScreenClick();
    // A capture, then the picture shared (unless it could not be written).
    engine::Routine ShareClick();
    void RatioClick() {}
    bool InScreenMode() const { return screenMode_; }
    // True from the flash until the capture's toast.
    bool Capturing() const { return capturing_; }
    // The name of a capture taken at `local` (without folder and extension).
    static std::string CaptureStem(const std::tm& local);
    void SetBGSwitch();
    void InitText();

    void OnInit() override;
    // The saved characters (the list and those in the room): their pictures start decoding while
    // the loading screen shows.
    void BehindLoading(const std::vector<std::any>& para) override;
    void Inited() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void Destroy(PanelBase* panel, const std::string& name) override;
    void SetUpFailed() override;
    // Up and working: the screen the player came from (the dress screen, or the start screen's
    // "My room") closes only now, so a room that cannot open leaves the player where they were.
    void OnShowed() override;
    void OnDestroy() override;

private:
    void Wire(const char* path, std::function<void()> call);
    void LoadRoom();
    void ClearContent();
    int bGID = 0;
    std::weak_ptr<RoomGridBodyItem> deleting_;
    int currentRoom_ = 0;
    std::shared_ptr<RoomPicker> picker_;
    std::shared_ptr<RoomHandles> handles_;
    // Looks as last read or written (an absent file: every object as placed).
    std::optional<RoomLooks> lastLooks_;
    engine::Weak<engine::Image> bgImage;
    // The room as last read or written: a save that would write the same bytes is skipped.
    std::optional<LocalRoomData> lastSaved_;
    // The room file could not be read: it stays as it is until the player changes the room.
    bool unreadableRoom_ = false;
    // The room has been set up from its file (or found to have none): only then may it be saved,
    // or a screen that failed half-way would write an empty room over the player's.
    bool loaded_ = false;
    // Saved objects that are not drawn (their table row or kind is unknown to this build), with
    // their place in the saved list: they go back into the file where they were.
    std::vector<std::pair<size_t, LocalRoomDataItem>> unshown_;
    // The last save failed and the player was told; leaving for the dress screen then goes.
    bool toldSaveFailed_ = false;
    bool screenMode_ = false;
    bool capturing_ = false;
    bool lastCaptureOk_ = false;
};
