#include "platform/DataFolder.h"

#include <SDL.h>

#include <filesystem>

#include "engine/Log.h"

namespace platform {
namespace {
std::string& Stored() {
    static std::string path;
    return path;
}
std::string WithSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}
}  // namespace

const std::string& PersistentDataPath() {
    std::string& path = Stored();
    if (path.empty()) {
        if (char* pref = SDL_GetPrefPath("studio.wardrobe", "WardrobeStudio")) {
            path = WithSlash(pref);
            SDL_free(pref);
        } else {
            path = WithSlash(std::filesystem::temp_directory_path().string() + "/wardrobe-studio");
            engine::Log::Warning(std::string("No preference path from SDL (") + SDL_GetError() +
                                 "), using " + path);
        }
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    return path;
}

void SetPersistentDataPath(const std::string& path) {
    Stored() = WithSlash(path);
    std::error_code ec;
    std::filesystem::create_directories(Stored(), ec);
    if (ec) engine::Log::Error("Cannot create data folder " + Stored() + ": " + ec.message());
}

}  // namespace platform
