// Screenshot mode of the room screen.
#include <memory>

#include "book/PictureSaver.h"
#include "book/Tools.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "platform/PictureFiles.h"
#include "room/GalleryPanel.h"
#include "room/RoomPanel.h"
#include "shell/CommonObject.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

std::string RoomPanel::CaptureStem(const std::tm& local) {
    return platform::PictureStamp(local) + "_room";
}

void RoomPanel::ScreenInit() {
    engine::Node& root = *panelTransform;
    engine::Node& panel = root.Get("ScreenPanel");
    ScreenPanel = panel.GetComponent<engine::CanvasGroup>();
    scrUI = &panel.Get("UI");
    flash = &panel.Get("flash");
    engine::Weak<RoomPanel> self = this;
    auto run = [self](engine::Routine (RoomPanel::*routine)(), const char* name) {
        return [self, routine, name] {
            RoomPanel* p = self.Get();
            // The panel's buttons are hidden while a capture runs; a tap already on its way waits out.
            if (!p || p->capturing_) return;
            (void)p->StartRoutine((p->*routine)(), name);
        };
    };
    // The ratio button is kept where a template has it; it changes nothing.
    if (engine::Node* ratio = panel.Find("Ratio"))
        if (auto* b = ratio->GetComponent<engine::Button>()) OnClickEventForButton(b, [] {});
    Wire("ScreenPanel/UI/Screen", run(&RoomPanel::ScreenClick, "RoomPanel.ScreenClick"));
    Wire("ScreenPanel/UI/Share", run(&RoomPanel::ShareClick, "RoomPanel.ShareClick"));
    Wire("ScreenPanel/UI/Close", [self] {
        if (RoomPanel* p = self.Get()) p->CloseScreen();
    });
    Wire("UI/Screen", [self] {
        if (RoomPanel* p = self.Get()) p->OpenScreen();
    });
    // The pictures taken so far, over the room.
    if (root.Find("UI/Gallery")) Wire("UI/Gallery", [] { PanelController::Instance().Open<GalleryPanel>(); });
    if (engine::Engine* eng = engine::Engine::Current())
        MainRect = {0, 0, static_cast<float>(eng->ScreenWidth()), static_cast<float>(eng->ScreenHeight())};
    rect = MainRect;
}

void RoomPanel::OpenScreen() {
    // Only from the unfolded bar, so leaving returns to it.
    if (screenMode_ || flexState) return;
    screenMode_ = true;
    // Flex toggles, and flexState is known to be false here, so this call folds. The fold button
    // is then hidden, which keeps the player from unfolding the bar while the mode is on.
    Flex();
    if (engine::Node* f = FlexObj.Get()) f->SetActive(false);
    Helper::SetActive(ScreenPanel.Get(), true);
}

// Refused during a capture, as unfolding the bar then could put it into the picture. Otherwise
// Flex undoes the fold made by OpenScreen.
void RoomPanel::CloseScreen() {
    if (!screenMode_ || capturing_) return;
    screenMode_ = false;
    Flex();
    if (engine::Node* f = FlexObj.Get()) f->SetActive(true);
    Helper::SetActive(ScreenPanel.Get(), false);
}

engine::Routine RoomPanel::ScreenClick() {
    CommonObject::Play(SoundEffect::Shutter);
    capturing_ = true;
    lastCaptureOk_ = false;
    if (CommonObject::_instance) CommonObject::_instance->SetActive(false);
    if (engine::Node* n = scrUI.Get()) n->SetActive(false);
    if (engine::Node* n = flash.Get()) n->SetActive(true);
    co_await engine::NextFrame();

    if (engine::Node* n = flash.Get()) n->SetActive(false);
    // The screen as it is now: a window resized since the screen was set up is captured whole.
    engine::Engine* eng = engine::Engine::Current();
    if (eng) rect = {0, 0, static_cast<float>(eng->ScreenWidth()), static_cast<float>(eng->ScreenHeight())};
    // The room alone: a toast still up from the last picture, or any window over the room, is not
    // part of the picture.
    engine::Node* room = panelTransform.Get();
    engine::ImageRGBA picture =
        eng && room ? eng->RenderToImage(static_cast<int>(rect.width), static_cast<int>(rect.height),
                                         engine::Color{0, 0, 0, 1}, *room)
                    : engine::ImageRGBA{};
    auto written = std::make_shared<platform::PictureWrite>();
    if (picture.Empty()) {
        written->error = "the room could not be drawn off screen";
        engine::Log::Error("Write: " + written->error);
    } else {
        co_await PictureSaver::Save(std::move(picture), engine::PngChannels::RGB, platform::PicturesFolder(),
                                    CaptureStem(platform::LocalTimeNow()), written);
    }
    co_await engine::NextFrame();

    if (written->ok) {
        scrPathName = written->path;
        Tools::Instance().ScanFile({scrPathName});
    }
    co_await engine::NextFrame();

    if (engine::Node* n = scrUI.Get()) n->SetActive(true);
    PictureSaver::Toast(*written);
    if (CommonObject::_instance) CommonObject::_instance->SetActive(true);
    lastCaptureOk_ = written->ok;
    capturing_ = false;
}

engine::Routine RoomPanel::ShareClick() {
    // Waits for the whole capture, including its toast. The outcome comes back through
    // lastCaptureOk_ and the path through scrPathName.
    co_await ScreenClick();
    // Nothing new to share when the capture failed; the toast has said so.
    if (lastCaptureOk_) Tools::Instance().ShareSprite(scrPathName, "share", "share");
}
