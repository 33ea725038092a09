/*
 * Picks the folder for saves once, remembers it and creates it. PersistentDataPath does the
 * choosing on first use: from environment values on desktop Linux, through SDL elsewhere, with a
 * temporary folder as the fallback. SetPersistentDataPath puts its own path into the same stored
 * state. DataFolderProblem only reports what that state holds, so it says nothing about the
 * environment until PersistentDataPath has run.
 */
#include "platform/DataFolder.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/Log.h"

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {
namespace {
// Where SDL_GetPrefPath puts the game's folder: kept so data from earlier builds stays found.
constexpr const char* kOrganisation = "studio.wardrobe";
constexpr const char* kApplication = "WardrobeStudio";

std::string& Stored() {
    static std::string path;
    return path;
}
std::string& StoredProblem() {
    static std::string problem;
    return problem;
}
bool chosen = false;  // the folder was picked from the environment (or set)
std::string WithSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}
// An absolute path, normalised ("/data//" and "/data/" are one folder); empty otherwise.
std::string Usable(const char* value) {
    // Relative values are turned away, as they would depend on the working directory; "/data/x/.."
    // becomes "/data/".
    if (!value || value[0] != '/') return {};
    return WithSlash(std::filesystem::path(value).lexically_normal().string());
}

#if defined(__linux__) && !defined(__ANDROID__)
const char* AccountHome() {
    // The result points into storage that getpwuid reuses, so it must be used before another
    // lookup.
    const struct passwd* pw = ::getpwuid(::getuid());
    return pw ? pw->pw_dir : nullptr;
}
#endif

// A folder no one else can read or plant files in, new for this run.
std::string PrivateTemporaryFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "wardrobe-studio-XXXXXX").string();
    // On an error the folder part is empty and the pattern would be relative, so /tmp is named
    // outright.
    if (ec) pattern = "/tmp/wardrobe-studio-XXXXXX";
#if !defined(_WIN32)
    // mkdtemp replaces the X's inside pattern and creates the folder with mode 0700, so pattern is
    // then the real path.
    if (::mkdtemp(pattern.data())) return WithSlash(pattern);
#endif
    return {};
}

void Create(const std::string& path) {
    std::error_code ec;
    // A folder that already exists is no error here; a failure is only logged and the path stays
    // in use.
    std::filesystem::create_directories(path, ec);
    if (ec) engine::Log::Error("save: cannot create data folder " + path + ": " + ec.message());
}
}  // namespace

// Only XDG_DATA_HOME is taken as the data folder itself; the homes get .local/share/ added, so
// /home/player gives /home/player/.local/share/.
std::string UserDataFolder(const char* xdgDataHome, const char* home, const char* accountHome) {
    if (std::string d = Usable(xdgDataHome); !d.empty()) return d;
    if (std::string h = Usable(home); !h.empty()) return h + ".local/share/";
    if (std::string a = Usable(accountHome); !a.empty()) return a + ".local/share/";
    return {};
}

DataFolderChoice ChooseDataFolder(const char* xdgDataHome, const char* home, const char* accountHome) {
    DataFolderChoice choice;
    if (std::string base = UserDataFolder(xdgDataHome, home, accountHome); !base.empty()) {
        choice.path = base + kOrganisation + "/" + kApplication + "/";
        return choice;
    }
    choice.path = PrivateTemporaryFolder();
    choice.problem =
        "No per-user folder for saves: XDG_DATA_HOME and HOME are unset, empty or not absolute, "
        "and the user database names no home. Progress is kept only for this run";
    choice.problem +=
        choice.path.empty() ? " (no temporary folder could be made either)" : " in " + choice.path;
    choice.problem += "; set HOME or start the game with --data-dir FOLDER.";
    return choice;
}

const std::string& PersistentDataPath() {
    std::string& path = Stored();
    if (!chosen) {
        chosen = true;
#if defined(__linux__) && !defined(__ANDROID__)
        // SDL takes an empty XDG_DATA_HOME or HOME at its word and would put saves at the root.
        DataFolderChoice choice =
            ChooseDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), AccountHome());
#else
        DataFolderChoice choice;
        if (char* pref = SDL_GetPrefPath(kOrganisation, kApplication)) {
            choice.path = WithSlash(pref);
            SDL_free(pref);
        } else {
            choice.path = PrivateTemporaryFolder();
            choice.problem = std::string("No per-user folder for saves (") + SDL_GetError() +
                             "). Progress is kept only for this run in " + choice.path + ".";
        }
#endif
        path = choice.path;
        StoredProblem() = choice.problem;
        if (!choice.problem.empty()) engine::Log::Error("save: " + choice.problem);
        if (!path.empty()) Create(path);
    }
    return path;
}

// An empty path clears chosen, so the next PersistentDataPath call chooses again. References
// returned earlier show the change, as they refer to the same string.
void SetPersistentDataPath(const std::string& path) {
    Stored() = WithSlash(path);
    StoredProblem().clear();
    chosen = !path.empty();
    if (chosen) Create(Stored());
}

const std::string& DataFolderProblem() {
    return StoredProblem();
}

bool DataFolderIsReadOnly() {
#if defined(_WIN32)
    return false;
#else
    // Asking for the path may choose and create the folder first. A missing folder gives false, as
    // is_directory fails before access is asked.
    const std::string& path = PersistentDataPath();
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec) && ::access(path.c_str(), W_OK) != 0;
#endif
}

}  // namespace platform
