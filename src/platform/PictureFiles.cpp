/*
 * Works out the folder for pictures, stamps names with the time, writes each picture under a name
 * not yet taken and clears away abandoned staging files. A folder set by the caller wins over the
 * platform's own. On desktop Linux that one comes from the environment, then the user-dirs text,
 * then the home folder. Folder paths that aren't empty end in '/', so a name can be appended
 * directly. The set folder is the only state kept between calls.
 */
#include "platform/PictureFiles.h"

#include <cstdlib>
#include <filesystem>

#include "platform/FileText.h"
#include "platform/SafeWrite.h"

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// Empty means that no folder was set, and PicturesFolder then falls through to the platform's
// choice.
std::string& PicturesSetting() {
    static std::string path;
    return path;
}

// Empty stays empty: adding a '/' would turn "no folder" into the root folder.
std::string Slashed(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

// Works on the text alone, so the folder needn't exist and links aren't resolved: "/a/b/../c"
// becomes "/a/c/".
std::string Normal(const std::string& p) {
    return Slashed(std::filesystem::path(p).lexically_normal().string());
}

// '\r' is cut only at the end, which lets a file with CRLF line ends still pass the closing quote
// test.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

#if defined(__linux__) && !defined(__ANDROID__)
// A relative HOME is ignored in favour of the password database; empty when neither gives an
// absolute path.
std::string HomeFolder() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    const struct passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : std::string();
}

// An absolute XDG_CONFIG_HOME decides alone: if its file can't be read, the one under the home
// folder isn't tried.
std::string ReadUserDirs(const std::string& home) {
    std::string file;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && c[0] == '/')
        file = Slashed(c) + "user-dirs.dirs";
    else if (!home.empty())
        file = Slashed(home) + ".config/user-dirs.dirs";
    if (file.empty()) return {};
    return ReadWholeFile(file).value_or(std::string());
}
#endif

}  // namespace

std::string PicturesDirFromUserDirs(std::string_view text, const std::string& home) {
    std::string found;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        constexpr std::string_view key = "XDG_PICTURES_DIR";
        // Only a prefix test; a longer key such as XDG_PICTURES_DIR_OLD fails at the '=' check
        // below.
        if (line.substr(0, key.size()) != key) continue;
        line = Trim(line.substr(key.size()));
        if (line.empty() || line.front() != '=') continue;
        line = Trim(line.substr(1));
        // The file's format: a double-quoted "$HOME/…" or absolute path.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        line = line.substr(1, line.size() - 2);
        std::string value;
        // A backslash is dropped and the character after it kept, so \" gives a plain quote.
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                value.push_back(line[++i]);
            else
                value.push_back(line[i]);
        }
        // $HOME must be the whole first path part: "$HOME/Pics" with home "/home/u" gives
        // "/home/u/Pics", while "$HOMES/Pics" stays unexpanded and is skipped as not absolute.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        }
        if (value.empty() || value.front() != '/') continue;
        found = Normal(value);  // the last usable line wins, as xdg-user-dir reads it
    }
    return found;
}

// Takes its inputs as arguments and reads no environment or file itself. Relative values count as
// unset.
std::string UserPicturesFolder(const char* xdgPicturesDir, std::string_view userDirsText, const char* home) {
    if (xdgPicturesDir && xdgPicturesDir[0] == '/') return Normal(xdgPicturesDir);
    const std::string h = home && home[0] == '/' ? std::string(home) : std::string();
    if (std::string fromFile = PicturesDirFromUserDirs(userDirsText, h); !fromFile.empty()) return fromFile;
    if (h.empty()) return {};
    return Normal(h + "/Pictures");
}

std::string PicturesFolder() {
    // A set folder is returned as it is, without the game's subfolder.
    if (!PicturesSetting().empty()) return PicturesSetting();
#if defined(__ANDROID__)
    return "/storage/emulated/0/Camera/screenshot/";
#elif defined(__EMSCRIPTEN__)
    // In the page's memory: each picture goes on to the player as a download (platform/Download.h).
    return std::string("/pictures/") + kPicturesSubfolder + "/";
#elif defined(__linux__)
    const std::string home = HomeFolder();
    std::string base = UserPicturesFolder(std::getenv("XDG_PICTURES_DIR"), ReadUserDirs(home), home.c_str());
    if (base.empty()) {
        // No home at all: beside the working folder is the one place left the player can find.
        std::error_code ec;
        // If the working folder can't be read either, base stays empty and the result is a
        // relative path.
        base = Slashed(std::filesystem::current_path(ec).string());
    }
    return base + kPicturesSubfolder + "/";
#else
    return std::string(kPicturesSubfolder) + "/";
#endif
}

void SetPicturesFolder(const std::string& path) {
    if (path.empty()) {
        PicturesSetting().clear();
        return;
    }
    std::error_code ec;
    // Made absolute now, so a later change of working folder doesn't move the pictures.
    PicturesSetting() = Normal(std::filesystem::absolute(path, ec).string());
    if (ec) PicturesSetting() = Normal(path);
}

std::string PictureStamp(const std::tm& t) {
    char buf[32];
    // Fixed-width fields from year down to second make names sort by time.
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &t);
    return buf;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

// Tries stem.png, stem_2.png, stem_3.png and so on until a write succeeds. The write itself
// reports a taken name, so there is no separate check beforehand that another writer could
// overtake.
PictureWrite WriteNewPicture(const std::string& folder, const std::string& stem, const std::string& extension,
                             std::span<const uint8_t> bytes) {
    PictureWrite out;
    const std::string dir = Slashed(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder is no error for create_directories; the second test catches a path that
    // is there but isn't a folder.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        out.error = "cannot create the pictures folder " + dir + (ec ? ": " + ec.message() : std::string());
        return out;
    }
    // Beyond this many pictures in one second something is wrong with the clock or the folder.
    constexpr int kMaxSameSecond = 1000;
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const std::string name = stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + extension;
        // The staging file is hidden, so a picture viewer watching the folder never lists it.
        WriteResult r = WriteNewFileAtomically(dir + name, bytes, dir + "." + name + StagingSuffix());
        if (r) {
            out.ok = true;
            out.warning = r.warning;
            out.path = dir + name;
            return out;
        }
        // Only a taken name is worth another try; any other failure ends the loop with its own
        // message.
        if (!r.exists) {
            out.error = r.error;
            return out;
        }
    }
    out.error = "cannot save " + dir + stem + extension + ": " + std::to_string(kMaxSameSecond) +
                " pictures of that second exist";
    return out;
}

}  // namespace platform

namespace platform {

int RemoveStalePictureStaging(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    // A missing or unreadable folder sets ec, which ends the scan with the count so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Ours: hidden, named after a picture, ".part" at the end, its writer gone.
        if (name.size() < 2 || name.front() != '.' || !IsStaleStagingName(name)) continue;
        // Undoes the staging name: ".a.png.4242.part" loses ".part", then the all-digit ".4242",
        // leaving ".a.png". Without a process number, ".a.png" is left alone because "png" isn't
        // digits.
        std::string stem = name.substr(0, name.size() - 5);
        if (const size_t dot = stem.find_last_of('.');
            dot != std::string::npos && stem.find_first_not_of("0123456789", dot + 1) == std::string::npos &&
            dot + 1 < stem.size())
            stem.resize(dot);
        if (!stem.ends_with(".png") && !stem.ends_with(".jpg")) continue;
        // Kept apart from ec, so one file that can't be checked or removed doesn't stop the scan.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        if (std::filesystem::remove(it->path(), fileEc)) ++removed;
    }
    return removed;
}

}  // namespace platform
