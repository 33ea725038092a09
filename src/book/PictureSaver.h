#pragma once
// Keeping a picture the player took: encoded as PNG and written as a new file with the crash-safe
// write on the picture writer's thread, while the game goes on drawing frames. The room's capture,
// the character picture and SharePic all go through here.
#include <memory>
#include <string>

#include "engine/PngEncoder.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "platform/PictureFiles.h"
#include "platform/PictureWriter.h"

class PictureSaver {
public:
    // Text ids of the two toasts: the picture is saved, the picture could not be saved.
    static constexpr int kSavedTextId = 10035;
    static constexpr int kFailedTextId = 10036;

    // Hands `image` to the writer as folder + stem (+ "_2" … when taken) + ".png"; the ticket is
    // done once it is on disk or has failed.
    static std::shared_ptr<const platform::PictureTicket> Submit(engine::ImageRGBA image,
                                                                 engine::PngChannels channels,
                                                                 const std::string& folder,
                                                                 const std::string& stem);
    // Hands `image` to the writer as folder + stem (+ "_2" … when taken) + ".png" and resumes once
    // it is on disk or has failed, with the outcome in `result`. Failures are logged.
    static engine::Routine Save(engine::ImageRGBA image, engine::PngChannels channels, std::string folder,
                                std::string stem, std::shared_ptr<platform::PictureWrite> result);
    // The toast for a finished write.
    static void Toast(const platform::PictureWrite& result);
};
