/*
 * Lists a folder's pictures and deletes them by name. Both operations share one name test, so
 * whatever can't be listed by name can't be deleted either. Nothing is cached: each listing reads
 * the folder afresh.
 */
#include "platform/PictureList.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace platform {

bool IsListedPictureName(const std::string& name) {
    // More than four characters, so that something stands before ".png".
    if (name.size() <= 4 || name.front() == '.') return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    std::string ext = name.substr(name.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png";
}

std::vector<PictureEntry> ListPictures(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<PictureEntry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        // A symbolic link is followed only to a regular file: is_regular_file looks through it.
        if (!it->is_regular_file(fileEc) || fileEc) continue;
        std::string name = it->path().filename().string();
        if (!IsListedPictureName(name)) continue;
        const auto written = it->last_write_time(fileEc);
        // A file that vanishes during the scan is skipped, without ending the listing.
        if (fileEc) continue;
        const auto size = it->file_size(fileEc);
        if (fileEc) continue;
        PictureEntry e;
        e.path = it->path().string();
        e.name = std::move(name);
        // Counted from the file clock's epoch, which needn't be 1970: compare these values, don't
        // show them as dates.
        e.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
        e.size = size;
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const PictureEntry& a, const PictureEntry& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.name > b.name;
    });
    return out;
}

bool DeletePicture(const std::string& folder, const std::string& name, std::string& error) {
    // Must precede the join below, since a name with a separator could lead out of the folder.
    if (!IsListedPictureName(name)) {
        error = "\"" + name + "\" is not a picture of the game's folder";
        return false;
    }
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    // Removing a missing file leaves ec clear, hence success.
    std::filesystem::remove(path, ec);
    if (ec) {
        error = "cannot delete " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace platform
