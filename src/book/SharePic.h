#pragma once
// A capture-and-share helper that no screen uses (the room screen has its own capture): it takes
// what the screen shows at the end of a frame, keeps it in the data folder and shares it. Its
// routines run on the launch component, so they survive the closing of any screen.
#include <memory>
#include <string>

#include "core/SingleTon.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "platform/PictureWriter.h"

class SharePic : public SingleTon<SharePic> {
public:
    std::string ScreenshotName = "screenshot.png";
    // The screen's size in pixels at the last capture.
    float width = 0, height = 0;
    // The last picture written, once it is on disk.
    std::string lastPath;

    void Screenshot();
    engine::Routine GetScreenshot();
    // Writes the picture to the data folder as "dd-MM-yyyy_HH-mm-ss_" + ScreenshotName (dashes,
    // not colons, in the time: some file systems refuse colons) and shares it once it is written.
    void Save_Screenshot(engine::ImageRGBA screenshot);
    // Waits until the picture is written (every 0.05 s), then shares it; a failed write ends it.
    engine::Routine DelayedShare_Image(std::shared_ptr<const platform::PictureTicket> screenShot);
    void NativeShare_Image(const std::string& screenShotPath);
    // As the share above, with `text` as what is said with it.
    void ShareScreenshotWithText(const std::string& text, const std::string& path);
    engine::Routine delayedShare(std::string screenShotPath, std::string text);
    // Deletes the pictures this helper wrote, directly in the data folder; other files stay.
    void Clear_SavedScreenShots();

    // The file name without extension for a capture at `local`.
    std::string NameStem(const std::tm& local) const;

private:
    void Share(const std::string& path, const std::string& text, const std::string& subject);
};
