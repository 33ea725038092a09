#pragma once
// What the benchmarks that run the game's own screens set up alike: SDL's dummy drivers, a fresh
// data folder of the process's own (English, with the folder characters are saved in), a host that
// runs queued calls in its Update as a tap's handler runs, and the median of a run of timings.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Device.h"
#include "platform/DataFolder.h"

namespace benchworld {

// A fresh "<temp>/wardrobe-bench-<name>-<pid>" as the game's data folder; the caller removes it.
inline std::filesystem::path FreshDataFolder(const std::string& name) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("wardrobe-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "BodyDir");
    platform::SetPersistentDataPath(dir.string() + "/");
    engine::Device::SetLanguageOverride(10);
    return dir;
}

// Runs what it is given in its Update, as a tap's handler runs.
class QueueHost : public engine::Behaviour {
public:
    std::vector<std::function<void()>> queued;
    void Update() override {
        auto now = std::move(queued);
        queued.clear();
        for (auto& f : now) f();
    }
};

// The median (the mean of the middle two for an even count; 0 for none).
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace benchworld
