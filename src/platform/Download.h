#pragma once
// Handing a file the game wrote to the player as a download. A browser page keeps its files in
// memory, out of the player's reach, so a picture the player takes is also offered as a download
// (the browser saves it where the player keeps downloads). On the desktop and on Android the file
// written is the player's already: nothing more happens there.
#include <string>

namespace platform {

// True where files the game writes are out of the player's reach and are offered as downloads.
bool OffersDownloads();

// Offers the file at `path` as a download named by its last path component, as a file of type
// `mimeType`. False (with `error` saying why) when the file cannot be read or the page refuses;
// true and nothing else where OffersDownloads() is false.
bool OfferDownload(const std::string& path, const std::string& mimeType, std::string& error);

}  // namespace platform
