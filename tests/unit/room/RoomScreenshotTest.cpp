// Screenshot mode of the room screen: entering and leaving keep the bar, the room and the fold
// button as they were; a capture flashes for one frame, hides the panel's buttons until it is
// done, and writes a picture of the screen as it is at the time.
#include <gtest/gtest.h>

#include "RoomScene.h"
#include "engine/Engine.h"
#include "engine/Texture.h"
#include "platform/PictureFiles.h"

namespace {

class RoomScreenshotTest : public roomtest::RoomScene {
protected:
    void SetUp() override {
        RoomScene::SetUp();
        pictures = dataDir / "pictures";
        platform::SetPicturesFolder(pictures.string());
    }
    void TearDown() override {
        platform::SetPicturesFolder("");
        RoomScene::TearDown();
    }
    std::vector<std::filesystem::path> Written() {
        std::vector<std::filesystem::path> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(pictures, ec)) out.push_back(e.path());
        return out;
    }
    std::filesystem::path pictures;
};

TEST_F(RoomScreenshotTest, EnteringAndLeavingKeepTheBarTheRoomAndTheFoldButtonAsTheyWere) {
    RoomPanel* room = OpenRoom();
    ASSERT_TRUE(room);
    const engine::Vec2 roomAt = room->Content->anchoredPosition();
    const engine::Vec2 foldAt = room->FlexObj->anchoredPosition();
    room->OpenScreen();
    EXPECT_TRUE(room->InScreenMode());
    EXPECT_TRUE(room->flexState) << "the bar folds away";
    EXPECT_FALSE(room->FlexObj->ActiveSelf());
    EXPECT_EQ(room->ScreenPanel->alpha(), 1.f);
    EXPECT_NE(room->Content->anchoredPosition().y, roomAt.y) << "the room moves down with the bar";
    room->CloseScreen();
    EXPECT_FALSE(room->InScreenMode());
    EXPECT_FALSE(room->flexState);
    EXPECT_TRUE(room->FlexObj->ActiveSelf());
    EXPECT_EQ(room->ScreenPanel->alpha(), 0.f);
    EXPECT_EQ(room->Content->anchoredPosition().y, roomAt.y);
    EXPECT_EQ(room->FlexObj->anchoredPosition().y, foldAt.y);

    // From a folded bar there is no way in (its button is hidden with the bar).
    room->Flex();
    room->OpenScreen();
    EXPECT_FALSE(room->InScreenMode());
}

TEST_F(RoomScreenshotTest, ACaptureFlashesForOneFrameAndWritesTheScreenAsItIsNow) {
    RoomPanel* room = OpenRoom();
    ASSERT_TRUE(room);
    room->OpenScreen();
    Frames(2);
    // The window grew since the screen was set up: the capture follows the screen.
    eng->SetScreenSize(720, 1280);
    Frames(2);
    (void)room->StartRoutine(room->ScreenClick(), "capture");
    EXPECT_TRUE(room->Capturing());
    EXPECT_TRUE(room->flash->ActiveSelf());
    EXPECT_FALSE(room->scrUI->ActiveSelf()) << "no second capture can start";
    Frames(1);
    EXPECT_FALSE(room->flash->ActiveSelf()) << "one frame of flash";
    for (int i = 0; i < 600 && room->Capturing(); ++i) Frames(1);
    ASSERT_FALSE(room->Capturing());
    EXPECT_TRUE(room->scrUI->ActiveSelf());
    const auto files = Written();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string(), room->scrPathName);
    const engine::ImageRGBA picture = engine::ImageRGBA::LoadPng(files[0].string());
    EXPECT_EQ(picture.width, 720);
    EXPECT_EQ(picture.height, 1280);
}

}  // namespace
