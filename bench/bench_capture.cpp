// The room's capture, in one run:
//   - the capture frame on the main thread (the room drawn off screen at 1080 x 1920 and read back),
//     then what the picture writer does off it (RGB PNG encoded, written with the crash-safe write),
//     next to encoding the same pixels with the fastest encoders Debian has: libjpeg-turbo (JPEG,
//     quality 90) and libspng (PNG, its fastest settings), and libpng at its defaults as the
//     engine's screenshot PNG writes;
//   - the frames around a real capture in screenshot mode: the capture frame and the slowest other
//     frame until the picture is written, against a frame of the same screen without a capture.
// Each figure is printed next to its baseline.
#include <SDL.h>
#include <spng.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "GameUiRoot.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "book/BookComponents.h"
#include "data/CommonData.h"
#include "data/LanguageManager.h"
#include "data/LocalDataManager.h"
#include "dress/DressComponents.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/PngEncoder.h"
#include "engine/Texture.h"
#include "platform/DataFolder.h"
#include "platform/PictureFiles.h"
#include "room/RoomCharacters.h"
#include "room/RoomComponents.h"
#include "room/RoomData.h"
#include "room/RoomItems.h"
#include "room/RoomPanel.h"
#include "shell/PanelController.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kW = 1080, kH = 1920;
constexpr double kFrameMs = 1000.0 / 60.0;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
using benchworld::Median;
template <typename F>
double MedianOf(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        t.push_back(Ms(Clock::now() - t0));
    }
    return Median(t);
}

size_t TurboJpeg(const engine::ImageRGBA& img) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, img.rgba.data(), img.width, img.width * 4, img.height, TJPF_RGBA, &out, &size, TJSAMP_420,
                90, TJFLAG_FASTDCT);
    tjFree(out);
    tjDestroy(h);
    return size;
}

size_t Spng(const engine::ImageRGBA& img) {
    // RGB like the capture, so both PNG encoders do the same work.
    std::vector<uint8_t> rgb(static_cast<size_t>(img.width) * img.height * 3);
    for (size_t i = 0, j = 0; i < img.rgba.size(); i += 4, j += 3) std::copy_n(&img.rgba[i], 3, &rgb[j]);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(img.width);
    ihdr.height = static_cast<uint32_t>(img.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int err = 0;
    void* out = spng_get_png_buffer(ctx, &size, &err);
    free(out);
    spng_ctx_free(ctx);
    return err ? 0 : size;
}
}  // namespace

int main() {
    const auto dir = benchworld::FreshDataFolder("capture");
    std::filesystem::create_directories(dir / "pictures");
    platform::SetPicturesFolder((dir / "pictures").string());
    RegisterBookComponents();
    RegisterDressComponents();
    RegisterRoomComponents();
    auto eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(kW, kH, WARDROBE_RES_DIR));
    if (!eng->Ok()) {
        std::fprintf(stderr, "engine: %s\n", eng->InitError().c_str());
        return 1;
    }
    gameui::BuildUiRoot(*eng);

    // A decorated room: 6 characters and 12 objects.
    const std::vector<int32_t> outfit = {17001, 3002, 1002,  12001, 13001, 9002,  4001, 5001,
                                         6002,  7001, 18001, 16001, 2003,  15002, 8001};
    for (int n = 1; n <= 6; ++n) {
        LocalRoleData r;
        r.SaveNameID = n;
        r.BodyColor = 1 + n % 3;
        r.HairColor = "D96E9A";
        r.NickName = "c" + std::to_string(n);
        for (int id : outfit) r.RoleDataIDList().Add(id);
        LocalDataManager::Instance().SaveData(r, "/BodyDir/BodySave_");
    }
    PanelController::Instance().Open<RoomPanel>();
    for (int i = 0; i < 3; ++i) eng->RunFrame();
    RoomPanel* room = RoomPanel::_instance;
    if (!room) {
        std::fprintf(stderr, "the room screen did not open\n");
        return 1;
    }
    std::vector<engine::Node*> objects;
    for (auto& cell : room->bodyItems) objects.push_back(cell->AddRoomPlayer());
    for (int id : {30004, 30008, 30012, 30016, 30003, 50004, 50008, 50002, 50006, 50001, 40004, 40002})
        objects.push_back(
            RoomItemMgr::Instance().OnClickRoomItem(*RoomData::Instance().RoomAllGridItem().at(id)));
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i]->SetAnchoredPosition(
            {-380.f + static_cast<float>(i % 6) * 150.f, 500.f - static_cast<float>(i / 6) * 300.f});
    room->OpenScreen();
    for (int i = 0; i < 10; ++i) eng->RunFrame();

    // The capture frame's own work, and the writer's, next to the other encoders.
    const int runs = 9;
    engine::ImageRGBA pixels;
    const double capture = MedianOf(runs, [&] { pixels = eng->RenderToImage(kW, kH); });
    std::vector<uint8_t> png;
    const double ourEncode =
        MedianOf(runs, [&] { png = engine::EncodePng(pixels, engine::PngChannels::RGB).bytes; });
    int n = 0;
    const double ourWrite = MedianOf(runs, [&] {
        (void)platform::WriteNewPicture((dir / "bench").string(), "p" + std::to_string(n++), ".png", png);
    });
    size_t jpegSize = 0, spngSize = 0, defaultSize = 0;
    const double jpeg = MedianOf(runs, [&] { jpegSize = TurboJpeg(pixels); });
    const double spng = MedianOf(runs, [&] { spngSize = Spng(pixels); });
    const double libpngDefault = MedianOf(
        runs, [&] { defaultSize = engine::EncodePng(pixels, engine::PngChannels::RGB, 6).bytes.size(); });

    std::printf("capture and write of a %d x %d room picture, median of %d runs\n", kW, kH, runs);
    std::printf("  main thread: draw off screen + read back            %8.1f ms\n", capture);
    std::printf("  writer thread: PNG (RGB, libpng level 1, sub)       %8.1f ms  %7zu KB\n", ourEncode,
                png.size() / 1024);
    std::printf("  writer thread: crash-safe write (sync, link)        %8.1f ms\n", ourWrite);
    std::printf("  writer thread: encode + write                       %8.1f ms\n", ourEncode + ourWrite);
    std::printf("  baseline: libjpeg-turbo JPEG q90 4:2:0 fast DCT     %8.1f ms  %7zu KB  (ours %.2fx)\n",
                jpeg, jpegSize / 1024, ourEncode / jpeg);
    std::printf("  baseline: libspng PNG level 1, sub                  %8.1f ms  %7zu KB  (ours %.2fx)\n",
                spng, spngSize / 1024, ourEncode / spng);
    std::printf("  libpng at its default level 6                       %8.1f ms  %7zu KB  (ours %.2fx)\n",
                libpngDefault, defaultSize / 1024, ourEncode / libpngDefault);

    // A real capture in screenshot mode, frame by frame, against frames of the same screen.
    std::vector<double> idle;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = Clock::now();
        eng->RunFrame();
        idle.push_back(Ms(Clock::now() - t0));
    }
    const size_t before = std::distance(std::filesystem::directory_iterator(dir / "pictures"),
                                        std::filesystem::directory_iterator{});
    (void)room->StartRoutine(room->ScreenClick(), "bench capture");
    std::vector<double> frames;
    while (room->Capturing() && frames.size() < 600) {
        const auto t0 = Clock::now();
        eng->RunFrame();
        frames.push_back(Ms(Clock::now() - t0));
    }
    const size_t after = std::distance(std::filesystem::directory_iterator(dir / "pictures"),
                                       std::filesystem::directory_iterator{});
    // The flash frame, then the capture frame; every later one runs while the writer works.
    const auto slowest = std::max_element(frames.begin(), frames.end());
    std::vector<double> others(frames.begin(), frames.end());
    if (slowest != frames.end()) others.erase(others.begin() + (slowest - frames.begin()));
    const double worstOther = others.empty() ? 0 : *std::max_element(others.begin(), others.end());
    // The software renderer draws this screen in about two frame times already: a frame counts as
    // dropped when it takes a whole frame longer than the screen's idle frame.
    const double idleMs = Median(idle);
    int dropped = 0;
    for (double f : others)
        if (f > idleMs + kFrameMs) ++dropped;
    std::printf("screenshot mode capture: %zu frames until the toast, picture written: %s\n", frames.size(),
                after == before + 1 ? "yes" : "NO");
    std::printf("  the capture frame                                   %8.1f ms\n",
                slowest == frames.end() ? 0.0 : *slowest);
    std::printf(
        "  slowest other frame while the picture is written    %8.1f ms  (idle frame of the screen %.2f "
        "ms)\n",
        worstOther, idleMs);
    std::printf("  other frames a frame (%.1f ms) or more over the idle frame: %d\n", kFrameMs, dropped);
    std::filesystem::remove_all(dir);
    return after == before + 1 ? 0 : 1;
}
