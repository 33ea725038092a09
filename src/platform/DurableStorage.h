#pragma once
// Where the player's files outlive the page. On the desktop and on Android the data folder is an
// ordinary folder and a synced write is durable by itself. In a browser the folder is kept in
// IndexedDB: its files are read into memory once when the game starts, and every durable write
// (a save replaced, a preference set) is followed by a flush of the folder back to IndexedDB.
#include <functional>
#include <string>

namespace platform {

// Makes `folder` the durable data folder and calls `ready` once its files can be read: at once
// on the desktop, after IndexedDB has been read in a browser (from the browser's event loop; a
// failure to read is logged and the game starts with what there is).
void MountDurableFolder(const std::string& folder, std::function<void()> ready);

// Called after each write that must survive: in a browser it starts a flush to IndexedDB, or
// marks one to follow if a flush is under way, so the last write is always flushed.
void DurableWriteDone();

// Offers `bytes` to the player as a downloaded file named `fileName` (a browser's download; on
// the desktop the file already sits in the data folder, and this does nothing). False when the
// browser refused it.
bool OfferDownload(const std::string& fileName, const std::string& mimeType, const void* bytes, size_t size);

}  // namespace platform
