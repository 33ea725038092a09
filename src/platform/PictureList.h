#pragma once
// The pictures the game took, as the gallery shows them: the PNG files of the pictures folder,
// newest first. Only what looks like ours is listed (a visible ".png" file directly in the folder);
// staged files, folders and anything else the player keeps there are left out and left alone.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PictureEntry {
    std::string path;      // folder + name
    std::string name;      // the file name
    int64_t modified = 0;  // last write, nanoseconds since the epoch (for ordering and caching)
    uint64_t size = 0;     // bytes
};

// The pictures in `folder` (with or without a trailing '/'), newest first; among pictures written
// in the same instant, the name that sorts last first ("…_2.png" after "….png"). A folder that is
// missing or unreadable lists nothing.
std::vector<PictureEntry> ListPictures(const std::string& folder);

// True when `name` is a picture ListPictures would list: no folder part, not hidden, ends in
// ".png" (any case).
bool IsListedPictureName(const std::string& name);

// Deletes the picture `name` in `folder`. Refuses a name ListPictures would not list, so nothing
// outside the folder's own pictures can go. False with the reason in `error`; a picture already
// gone counts as deleted.
bool DeletePicture(const std::string& folder, const std::string& name, std::string& error);

}  // namespace platform
