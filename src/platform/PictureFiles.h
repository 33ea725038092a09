#pragma once
// Where the pictures the player takes go, what they are called, and how they are written. On the
// Linux desktop they go to the user's pictures folder by the XDG rules, in a folder of the game's
// own; a setting (the game's --pictures-dir) puts them elsewhere. Names carry the local date and a
// 24-hour time; a second picture in the same second gets "_2", "_3" … (after the first in a
// listing by name), so no picture is ever
// written over another.
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The game's own folder under the pictures folder.
inline constexpr const char* kPicturesSubfolder = "Wardrobe Studio";

// The folder pictures are written to, with a trailing '/': the one set, else on the desktop the
// user's pictures folder + "Wardrobe Studio/" (see UserPicturesFolder), on Android the camera
// folder, in a browser "/pictures/Wardrobe Studio/" in the page's memory. Not created here.
std::string PicturesFolder();
// Sets the folder (absolute; a relative one is taken from the working folder); empty goes back to
// the one the environment gives.
void SetPicturesFolder(const std::string& path);

// The user's pictures folder by the XDG rules, with a trailing '/': $XDG_PICTURES_DIR when it is
// absolute, else XDG_PICTURES_DIR in the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs), else ~/Pictures. `userDirsText` is that file's text (empty when
// there is none). Empty when no home folder is known.
[[nodiscard]] std::string UserPicturesFolder(const char* xdgPicturesDir, std::string_view userDirsText,
                                             const char* home);
// XDG_PICTURES_DIR from a user-dirs file's text ("$HOME/…" or an absolute path), with a
// trailing '/'; empty when the file does not set it usably.
[[nodiscard]] std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home);

// "yyyyMMdd_HHmmss" on the 24-hour clock, e.g. 20261225_140509.
[[nodiscard]] std::string PictureStamp(const std::tm& local);
// The local time now as a std::tm.
[[nodiscard]] std::tm LocalTimeNow();

struct PictureWrite {
    PictureWrite(bool ok_ = false, std::string path_ = {}, std::string error_ = {})
        : ok(ok_), path(std::move(path_)), error(std::move(error_)) {}
    bool ok = false;
    std::string path;     // the file written
    std::string error;    // what went wrong, naming the file or folder
    std::string warning;  // the picture is written, but its folder could not be synced
};

// Removes the hidden staging files ('.' + picture name + [".<pid>"] + ".part") that writes of
// runs that have ended left in `folder`; returns how many. Pictures of a game still running (on
// another data folder) are not touched.
int RemoveStalePictureStaging(const std::string& folder);

// Writes `bytes` to `folder` + `stem` + `extension` with the crash-safe write, creating the folder
// (and its parents) when missing. A name already taken gets "_2", "_3" … before the extension;
// nothing is ever replaced.
PictureWrite WriteNewPicture(const std::string& folder, const std::string& stem, const std::string& extension,
                             std::span<const uint8_t> bytes);

}  // namespace platform
