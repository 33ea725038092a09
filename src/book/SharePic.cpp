/*
 * Captures a finished frame, has it written as a PNG and shares the file. Screenshot starts
 * GetScreenshot, which passes the image to Save_Screenshot; that submits it to PictureSaver and
 * starts DelayedShare_Image, which waits on the ticket. ShareScreenshotWithText is a second way
 * in, for a path the caller already has, and polls the disk instead. Both ways end in Share. Saved
 * names contain the stem of ScreenshotName, by which the clean-up finds them again.
 */
#include "book/SharePic.h"

#include <filesystem>

#include "book/PictureSaver.h"
#include "book/Tools.h"
#include "core/RoutineHost.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/DataFolder.h"
#include "platform/PictureFiles.h"

namespace {
// Cuts at the last dot: "my.shot.png" gives "my.shot", and a name without a dot comes back whole.
std::string Stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Without a launch component the routine is dropped with a warning and never starts.
void Run(engine::Routine routine, const char* name) {
    if (engine::Behaviour* host = RoutineHost::Get())
        (void)host->StartRoutine(std::move(routine), name);
    else
        engine::Log::Warning(std::string("share: no launch component to run ") + name + " on");
}
}  // namespace

std::string SharePic::NameStem(const std::tm& local) const {
    char buf[32];
    // With a four-digit year the pattern gives 19 characters, so 20 of the 32 bytes are used,
    // terminator included.
    std::strftime(buf, sizeof buf, "%d-%m-%Y_%H-%M-%S", &local);
    return std::string(buf) + "_" + Stem(ScreenshotName);
}

void SharePic::Screenshot() {
    Run(GetScreenshot(), "SharePic.GetScreenshot");
}

engine::Routine SharePic::GetScreenshot() {
    co_await engine::EndOfFrame();
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) co_return;
    width = static_cast<float>(eng->ScreenWidth());
    height = static_cast<float>(eng->ScreenHeight());
    Save_Screenshot(eng->Capture());
}

void SharePic::Save_Screenshot(engine::ImageRGBA screenshot) {
    const std::string folder = platform::PersistentDataPath();
    const std::string stem = NameStem(platform::LocalTimeNow());
    // The stem is only exact to the second; a second capture within it gets the same stem, and the
    // writer adds "_2".
    auto ticket = PictureSaver::Submit(std::move(screenshot), engine::PngChannels::RGBA, folder, stem);
    Run(DelayedShare_Image(ticket), "SharePic.DelayedShare_Image");
}

engine::Routine SharePic::DelayedShare_Image(std::shared_ptr<const platform::PictureTicket> screenShot) {
    while (!screenShot->Done()) co_await engine::Seconds(0.05f);
    const platform::PictureWrite& written = screenShot->Result();
    if (!written.ok) {
        engine::Log::Error("Write: " + written.error);
        co_return;
    }
    lastPath = written.path;
    NativeShare_Image(written.path);
}

void SharePic::NativeShare_Image(const std::string& screenShotPath) {
    Share(screenShotPath, "Test text", "Test subject.");
}

void SharePic::ShareScreenshotWithText(const std::string& text, const std::string& path) {
    Run(delayedShare(path, text), "SharePic.delayedShare");
}

engine::Routine SharePic::delayedShare(std::string screenShotPath, std::string text) {
    // The picture may still be on its way to disk; the crash-safe write makes it appear whole.
    // Not forever: a picture that never arrives is given up after a while, and the log says so.
    constexpr int kTries = 200;  // 10 s
    for (int i = 0; i < kTries; ++i) {
        // The error_code form keeps a failed check from throwing: it counts as "not there yet" and
        // is tried again.
        std::error_code ec;
        if (std::filesystem::exists(screenShotPath, ec)) {
            Share(screenShotPath, text, "");
            co_return;
        }
        co_await engine::Seconds(0.05f);
    }
    engine::Log::Warning("share: " + screenShotPath + " never appeared; nothing was shared");
}

void SharePic::Share(const std::string& path, const std::string& text, const std::string& subject) {
    // The platform's share takes a title and a link; the body text stands for the title.
    Tools::Instance().ShareSprite(path, text.empty() ? subject : text, "");
}

void SharePic::Clear_SavedScreenShots() {
    const std::string folder = platform::PersistentDataPath();
    // "_screenshot" for the default name. It is searched for anywhere in the file name, so the
    // numbered "_2" variants match too.
    const std::string mark = "_" + Stem(ScreenshotName);
    std::error_code ec;
    // If the folder cannot be opened, this form gives an empty range and the loop body never runs.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // Only names this helper gives: "<date>_<time>_screenshot[_N].png".
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0 ||
            name.find(mark) == std::string::npos)
            continue;
        // A file that cannot be deleted is logged and the loop goes on with the next.
        std::filesystem::remove(entry.path(), ec);
        if (ec) engine::Log::Warning("share: cannot delete " + entry.path().string() + ": " + ec.message());
    }
}
