// The gallery over a folder of 200 room captures (1080 x 1920 PNG), in one run:
//   - opening it: from the tap's Open to the first frame that shows the panel, next to opening it
//     over an empty folder;
//   - how long after the open the first screen of thumbnails is drawn (decoded on worker threads);
//   - what decoding those 200 thumbnails on the main thread would cost instead, the baseline the
//     worker threads and the rows-near-the-screen rule are there to avoid.
// Rounds alternate between the full and the empty folder; medians are printed.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GameUiRoot.h"
#include "engine/Engine.h"
#include "engine/SpriteAtlas.h"
#include "engine/Texture.h"
#include "platform/PictureFiles.h"
#include "platform/PictureList.h"
#include "platform/SafeWrite.h"
#include "room/GalleryPanel.h"
#include "room/GalleryThumbnails.h"
#include "shell/PanelController.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;
constexpr int kPictures = 200;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A picture with the detail of a room capture (PNG compresses flat colour far better than a real
// room, so a soft pattern keeps the file and its decode honest).
std::vector<uint8_t> RoomLikePicture() {
    engine::ImageRGBA img;
    img.width = kW;
    img.height = kH;
    img.rgba.resize(static_cast<size_t>(kW) * kH * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>(200 + (x * 7 + y) % 40 + (seed >> 29));
            p[1] = static_cast<uint8_t>(170 + (y / 9) % 60);
            p[2] = static_cast<uint8_t>(210 + (x / 13 + y / 17) % 30);
            p[3] = 255;
        }
    return img.EncodePng();
}

fs::path MakeFolder(const fs::path& root, const std::string& name, int count,
                    const std::vector<uint8_t>& png) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < count; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "20270101_%06d_room.png", i);
        const fs::path path = dir / file;
        if (!fs::exists(path)) platform::WriteFileAtomically(path.string(), png);
        fs::last_write_time(path, now - std::chrono::seconds(count - i));
    }
    return dir;
}

struct Opening {
    double open = 0;         // Open to the first frame showing the panel
    double firstScreen = 0;  // Open to the frame that shows every thumbnail of the first screen
};

Opening OpenGallery(engine::Engine& eng, const fs::path& folder, int visibleCells) {
    platform::SetPicturesFolder(folder.string());
    auto& panels = PanelController::Instance();
    Opening o;
    const auto t0 = Clock::now();
    panels.Open<GalleryPanel>();
    GalleryPanel* g = nullptr;
    for (int i = 0; i < 600 && !g; ++i) {
        eng.RunFrame();
        if (auto* p = dynamic_cast<GalleryPanel*>(panels.Find(GalleryPanel::Name())); p && !p->isLoading)
            g = p;
    }
    o.open = Ms(Clock::now() - t0);
    if (!g) return o;
    auto shown = [&] {
        const auto& cells = g->Cells();
        const int want = std::min<int>(visibleCells, static_cast<int>(cells.size()));
        for (int i = 0; i < want; ++i)
            if (!cells[i].sprite) return false;
        return true;
    };
    for (int i = 0; i < 2000 && !shown(); ++i) {
        eng.RunFrame();
        SDL_Delay(1);
    }
    o.firstScreen = Ms(Clock::now() - t0);
    panels.Close(GalleryPanel::Name());
    for (int i = 0; i < 5; ++i) eng.RunFrame();
    return o;
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    const fs::path root =
        fs::temp_directory_path() / ("wardrobe-bench-gallery-" + std::to_string(::getpid()));
    const std::vector<uint8_t> png = RoomLikePicture();
    const fs::path full = MakeFolder(root, "full", kPictures, png);
    const fs::path empty = MakeFolder(root, "empty", 0, png);

    engine::Engine eng(engine::EngineConfig::Headless(kW, kH, WARDROBE_RES_DIR));
    gameui::BuildUiRoot(eng);
    // Opened from the room, whose art is in already.
    const auto art = engine::SpriteAtlas::Get("Atlas/Static/roomcommon");
    // Four rows of three fill the first screen.
    constexpr int kFirstScreen = 12;

    (void)OpenGallery(eng, full, kFirstScreen);  // warm-up
    std::vector<double> openFull, openEmpty, firstScreen;
    for (int r = 0; r < rounds; ++r) {
        const Opening f = OpenGallery(eng, full, kFirstScreen);
        openFull.push_back(f.open);
        firstScreen.push_back(f.firstScreen);
        openEmpty.push_back(OpenGallery(eng, empty, 0).open);
    }

    // The baseline: every thumbnail decoded where the gallery is opened.
    const auto listed = platform::ListPictures(full.string());
    const auto t0 = Clock::now();
    for (const auto& e : listed) (void)GalleryThumbnails::Run({0, e.path, 286, 508});
    const double inline200 = Ms(Clock::now() - t0);

    std::printf("gallery open, %d pictures: %.1f ms (goal <= 300), empty folder %.1f ms\n", kPictures,
                Median(openFull), Median(openEmpty));
    std::printf("first screen of thumbnails (%d) drawn after %.1f ms\n", kFirstScreen, Median(firstScreen));
    std::printf("the %d thumbnails decoded on the main thread instead: %.1f ms\n", kPictures, inline200);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
