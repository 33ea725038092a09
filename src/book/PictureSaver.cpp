/*
 * Turns a captured image into a PNG file without holding up the frame loop. Submit packs encoding
 * and writing into one job for the picture writer and returns its ticket at once. Save builds on
 * it: it checks the ticket once a frame, copies the outcome to the caller's result, and then
 * offers the file as a download. Toast turns that outcome into a message.
 */
#include "book/PictureSaver.h"

#include "engine/Log.h"
#include "platform/Download.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

std::shared_ptr<const platform::PictureTicket> PictureSaver::Submit(engine::ImageRGBA image,
                                                                    engine::PngChannels channels,
                                                                    const std::string& folder,
                                                                    const std::string& stem) {
    // The job owns the image and copies of the names, so the caller's variables may go before it
    // runs. An encoding failure comes back as a result with an empty path, the same way a failed
    // write is reported.
    return platform::PictureWriter::Instance().Submit(
        [image = std::move(image), channels, folder, stem]() -> platform::PictureWrite {
            engine::PngResult png = engine::EncodePng(image, channels);
            if (!png)
                return {false, {}, "cannot encode the picture for " + folder + stem + ".png: " + png.error};
            return platform::WriteNewPicture(folder, stem, ".png", png.bytes);
        });
}

engine::Routine PictureSaver::Save(engine::ImageRGBA image, engine::PngChannels channels, std::string folder,
                                   std::string stem, std::shared_ptr<platform::PictureWrite> result) {
    // The routine takes its parameters by value because they must survive its suspensions.
    // `result` must not be null, and its content counts only once the routine has ended.
    auto ticket = Submit(std::move(image), channels, folder, stem);
    while (!ticket->Done()) co_await engine::NextFrame();
    *result = ticket->Result();
    if (result->ok) {
        engine::Log::Info("share: picture saved: " + result->path);
        // A warning doesn't undo success: the picture counts as saved and the download is still
        // offered.
        if (!result->warning.empty()) engine::Log::Warning("Write: " + result->warning);
        // In a browser the file is in the page's memory: the player gets it as a download.
        if (std::string error; !platform::OfferDownload(result->path, "image/png", error)) {
            // A failed offer turns the outcome into a failure, so Toast shows kFailedTextId,
            // though the file was written and its path is kept.
            engine::Log::Error("share: the picture could not be offered as a download: " + error);
            *result = {false, result->path, error};
        }
    } else
        engine::Log::Error("Write: " + result->error);
}

void PictureSaver::Toast(const platform::PictureWrite& result) {
    PanelController::Instance().Open<ToastTip>({ToastType::LangID, result.ok ? kSavedTextId : kFailedTextId});
}
