#pragma once
// The room decorating screen: the room (background and the layer of placed objects) under the
// editing bar with the category tabs and pages, the delete zone, delete-all, music, the book and
// the fold button. It keeps exactly one room, "RoomSave_0.data": loaded when the screen is set up,
// saved when it is destroyed and whenever the game loses focus.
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
    static inline std::function<void(RoomMoveType, int)> openCongratulation;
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

    static constexpr const char* kRoomFile = "/RoomSave_0.data";
    // Where an unreadable room file is kept before the first save over it.
    static constexpr const char* kUnreadableCopy = "/RoomSave_0.unreadable";
    static constexpr engine::Vec2 kBgSize{1080, 1920};

    int BGID() const { return bGID; }
    void BGID(int value);
    engine::Image* BgImage();

    void SetDeleteIcon(bool state);
    // Writes the room file; false when it was not written (nothing changed, or the write failed).
    bool Save();
    // The record Save writes: the objects of the room layer in drawing order.
    LocalRoomData BuildRoomRecord() const;
    void CreateRoom(const LocalRoomData& localRoomData);
    engine::Node* CreateRoomItem(const LocalRoomDataItem& localRoomDataItem);
    std::optional<LocalRoleData> CreateRoleByData(int id);
    // A saved character as a room object (not yet placed: callers set its position).
    engine::Node* PlaceCharacter(const LocalRoleData& record);
    void DeleteAll();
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
    void Inited() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void Destroy(PanelBase* panel, const std::string& name) override;
    void SetUpFailed() override;
    // Up and working: the screen the player came from (the dress screen) closes only now, so a
    // room that cannot open leaves the player where they were.
    void OnShowed() override;
    void OnDestroy() override;

private:
    void Wire(const char* path, std::function<void()> call);
    void LoadRoom();
    int bGID = 0;
    engine::Weak<engine::Image> bgImage;
    // The room as last read or written: a save that would write the same bytes is skipped.
    std::optional<LocalRoomData> lastSaved_;
    // The room file could not be read: it stays as it is until the player changes the room.
    bool unreadableRoom_ = false;
    bool saved_ = false;
    bool screenMode_ = false;
    bool capturing_ = false;
    bool lastCaptureOk_ = false;
};
