// The composed character against the same pictures drawn bare, in one run:
//   - composing a 20-layer character from a saved record (read the file, put every item on through
//     the selection rules, first frame drawn) against 20 image nodes with the same sprites, built and
//     drawn once;
//   - the same, against every picture the composed character draws (overlays and tints included),
//     drawn bare: the composer's own share;
//   - one click's full cycle (the click, its deferred step, the frame in which the new item shows)
//     against the same pictures drawn bare, running as many frames with the coat swapped.
// Every benchmark runs several times, the runs of all of them shuffled together, so a figure and
// its baseline share the machine's ups and downs; after the benchmarks it prints each figure's
// median next to its baseline's and the ratio of the two medians.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "data/LocalDataManager.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/DressRole.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/RenderCache.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "platform/DataFolder.h"

namespace {

// The shipped catalogue has one layer per category; two extra rows on layers of their own, drawn
// with pictures of existing items, make the character 20 layers deep.
class BenchLoader : public AtlasLoader {
public:
    std::map<int, int> alias;
    bool fromAtlas = false;  // every worn picture from the dress atlas's pages, as before parts
    SpritePtr LoadImgSprite(BigEquipType category, int id) override {
        auto it = alias.find(id);
        if (it != alias.end()) id = it->second;
        return fromAtlas ? GetSpriteFromAtlas(kDressImg, std::to_string(id))
                         : AtlasLoader::LoadImgSprite(category, id);
    }
    SpritePtr LoadFrameImgSprite(BigEquipType category, const std::string& name) override {
        return fromAtlas ? GetSpriteFromAtlas(kDressImg, name)
                         : AtlasLoader::LoadFrameImgSprite(category, name);
    }
    SpritePtr LoadhandImgSprite(BigEquipType category, int id) override {
        return fromAtlas ? GetSpriteFromAtlas(kDressImg, std::to_string(id) + "line")
                         : AtlasLoader::LoadhandImgSprite(category, id);
    }
    SpritePtr LoadHairLightSprite(BigEquipType category, int id) override {
        return fromAtlas ? GetSpriteFromAtlas(kDressImg, std::to_string(id) + "light")
                         : AtlasLoader::LoadHairLightSprite(category, id);
    }
    void PrefetchImgSprites(const std::vector<int>& ids) override { PrefetchWornSprites(ids, {}); }
    void PrefetchWornSprites(const std::vector<int>& ids, const std::vector<TintedItem>& coloured) override {
        if (fromAtlas) return;
        std::vector<int> real;
        for (int id : ids) real.push_back(alias.count(id) ? alias.at(id) : id);
        std::vector<TintedItem> tinted;
        for (TintedItem item : coloured) {
            if (alias.count(item.id)) item.id = alias.at(item.id);
            tinted.push_back(item);
        }
        AtlasLoader::PrefetchWornSprites(real, tinted);
    }
    SpritePtr LoadImgTintedSprite(BigEquipType category, int id, engine::Color tint) override {
        if (alias.count(id)) id = alias.at(id);
        return fromAtlas ? nullptr : AtlasLoader::LoadImgTintedSprite(category, id, tint);
    }
};

using Host = benchworld::QueueHost;

struct World {
    std::unique_ptr<engine::Engine> eng;
    Host* host = nullptr;
    engine::Node* canvas = nullptr;
    BenchLoader* loader = nullptr;
    std::vector<int> outfit;  // 20 ids on 20 layers
    int swapFrom = 0, swapTo = 0;
    std::string error;

    World() {
        const auto dir =
            std::filesystem::temp_directory_path() / ("wardrobe-bench-dress-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        platform::SetPersistentDataPath(dir.string() + "/");
        engine::Resources::SetRoot(WARDROBE_RES_DIR);
        RegisterDressComponents();
        try {
            CommonData::Instance().InitCommonTable();
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        CommonData::Instance().LanguageData[DressRole::kNickNameTextId].text = "Cutie {0}";
        eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(720, 1280, WARDROBE_RES_DIR));
        if (!eng->Ok()) {
            error = eng->InitError();
            return;
        }
        auto owned = std::make_unique<BenchLoader>();
        loader = owned.get();
        LoaderManager::Instance().loader = std::move(owned);
        host = eng->SceneRoot().CreateChild("Launch")->AddComponent<Host>();
        RoutineHost::Set(host);
        canvas = eng->SceneRoot().CreateChild("Canvas");
        canvas->AddComponent<engine::Canvas>();

        auto& table = CommonData::Instance().DressTableData();
        std::map<BigEquipType, std::vector<int>> items;
        // Still pictures only, so both sides redraw exactly when something changes.
        for (const auto& [id, row] : table)
            if (id != CommonData::Instance().DressPath.at(static_cast<int>(row.BigEquipTypeID)).DeleteID &&
                row.aminType == AnimType::None)
                items[row.BigEquipTypeID].push_back(id);
        for (auto& [category, ids] : items) outfit.push_back(ids.front());
        int extra = 900001;
        for (BigEquipType c : {BigEquipType::Neck, BigEquipType::FaceDress}) {
            DressJsonObject row = table.at(items[c].back());
            row.ID = extra;
            row.SmallEquipType = static_cast<int16_t>(1000 + extra % 10);
            row.layerIndex01 = static_cast<int16_t>(row.layerIndex01 + 1);
            table[extra] = row;
            loader->alias[extra] = items[c].back();
            outfit.push_back(extra++);
        }
        swapFrom = items[BigEquipType::Coat].front();
        swapTo = items[BigEquipType::Coat].back();
    }
    ~World() {
        eng.reset();
        RoutineHost::Set(nullptr);
        DressData::ResetInstance();
        LoaderManager::ResetInstance();
        CommonData::ResetInstance();
        std::error_code ec;
        std::filesystem::remove_all(platform::PersistentDataPath(), ec);
    }

    // Every picture the composed character draws, with its tint, back to front.
    std::vector<std::pair<std::shared_ptr<engine::Sprite>, engine::Color>> Pictures() {
        std::vector<std::pair<std::shared_ptr<engine::Sprite>, engine::Color>> pictures;
        DressRole* role = NewCharacter();
        for (int id : outfit) DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
        eng->RunFrame();
        std::vector<engine::Image*> images;
        role->node()->GetComponentsInChildren(images);
        for (auto* image : images)
            if (image->enabled() && image->sprite()) pictures.emplace_back(image->sprite(), image->color());
        engine::Node::Destroy(role->node());
        eng->RunFrame();
        return pictures;
    }

    DressRole* NewCharacter() {
        DressData::ResetInstance();
        for (const auto& [id, row] : CommonData::Instance().DressTableData())
            DressData::Instance().DressAllGridItem()[id] = std::make_shared<DressItem>(row);
        return loader->LoadTemplate(DressRole::kRoleTemplate)->Instantiate(canvas)->GetComponent<DressRole>();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// Benchmark name -> real and CPU time per iteration of each of its runs, in microseconds.
std::map<std::string, std::vector<double>> g_times;
std::map<std::string, std::vector<double>> g_cpu;

using benchworld::Median;

void BM_ComposeFromRecord(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    // The record, saved once by the composer itself.
    {
        DressRole* role = w.NewCharacter();
        for (int id : w.outfit) DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
        CommonData::Instance().currentSaveID = 1;
        if (!role->SaveRole()) {
            state.SkipWithError("cannot save the record");
            return;
        }
        engine::Node::Destroy(role->node());
        w.eng->RunFrame();
    }
    for (auto _ : state) {
        DressRole* role = w.NewCharacter();
        role->CreateBuyLocalData(1);
        w.eng->RunFrame();
        state.PauseTiming();
        if (role->WornIds().size() != w.outfit.size())
            state.SkipWithError("the record did not come back whole");
        engine::Node::Destroy(role->node());
        w.eng->RunFrame();
        state.ResumeTiming();
    }
}

void BM_Bare20Sprites(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    auto& table = CommonData::Instance().DressTableData();
    for (auto _ : state) {
        engine::Node* root = w.canvas->CreateChild("Bare");
        for (int id : w.outfit) {
            auto* image = root->CreateChild(std::to_string(id))->AddComponent<engine::Image>();
            image->SetSprite(w.loader->LoadImgSprite(table.at(id).BigEquipTypeID, id));
            image->SetNativeSize();
        }
        w.eng->RunFrame();
        state.PauseTiming();
        engine::Node::Destroy(root);
        w.eng->RunFrame();
        state.ResumeTiming();
    }
}

// The same pictures the composed character draws (its 20 layers plus the hair lights and the hand
// line, with the same tints), drawn bare: what the composer adds beyond drawing them.
void BM_BareSamePictures(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    const auto pictures = w.Pictures();
    for (auto _ : state) {
        engine::Node* root = w.canvas->CreateChild("Bare");
        for (auto& [sprite, colour] : pictures) {
            auto* image = root->CreateChild("p")->AddComponent<engine::Image>();
            image->SetSprite(sprite);
            image->SetColor(colour);
            image->SetNativeSize();
        }
        w.eng->RunFrame();
        state.PauseTiming();
        engine::Node::Destroy(root);
        w.eng->RunFrame();
        state.ResumeTiming();
    }
    state.counters["pictures"] = static_cast<double>(pictures.size());
}

void BM_ClickCycle(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    DressRole* role = w.NewCharacter();
    for (int id : w.outfit) DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
    w.eng->RunFrame();
    bool to = true;
    for (auto _ : state) {
        const int id = to ? w.swapTo : w.swapFrom;
        to = !to;
        // A replacement: the old coat goes at the end of the click's frame, the new one shows in
        // the next frame.
        w.host->queued.push_back(
            [id] { DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id)); });
        w.eng->RunFrame();
        w.eng->RunFrame();
    }
    if (role->WornIds().size() != w.outfit.size()) state.SkipWithError("the click cycle lost a layer");
    engine::Node::Destroy(role->node());
    w.eng->RunFrame();
}

// The composed character's pictures drawn bare, the coat swapped and two frames run: the work a
// click's cycle cannot avoid.
void BM_BareSwapTwoFrames(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.error.empty()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    auto from = w.loader->LoadImgSprite(BigEquipType::Coat, w.swapFrom);
    auto to = w.loader->LoadImgSprite(BigEquipType::Coat, w.swapTo);
    engine::Node* root = w.canvas->CreateChild("Bare");
    engine::Image* coat = nullptr;
    for (auto& [sprite, colour] : w.Pictures()) {
        auto* image = root->CreateChild("p")->AddComponent<engine::Image>();
        image->SetSprite(sprite);
        image->SetColor(colour);
        image->SetNativeSize();
        if (sprite == from) coat = image;
    }
    if (!coat) {
        state.SkipWithError("the coat is not among the pictures");
        return;
    }
    w.eng->RunFrame();
    bool flip = true;
    for (auto _ : state) {
        coat->SetSprite(flip ? to : from);
        coat->SetNativeSize();
        flip = !flip;
        w.eng->RunFrame();
        w.eng->RunFrame();
    }
    engine::Node::Destroy(root);
    w.eng->RunFrame();
}

// --- a crowd: 50 composed characters on screen, as a room shows them ---------------------------

constexpr int kCrowd = 50;

struct Crowd {
    std::vector<DressRole*> roles;
    std::vector<engine::RenderCache*> caches;
    engine::Node* root = nullptr;
};

// Fifty characters at a third of their size in ten rows of five, overlapping as in a room; every
// one has held still for a frame, so each draws from its picture.
Crowd& TheCrowd() {
    static Crowd crowd;
    World& w = TheWorld();
    if (!crowd.roles.empty() || !w.error.empty()) return crowd;
    for (int i = 0; i < kCrowd; ++i) {
        DressRole* role = w.NewCharacter();
        for (int id : w.outfit) DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
        role->node()->SetLocalScale({0.3f, 0.3f});
        role->node()->SetAnchoredPosition({-288.f + 144.f * (i % 5), -540.f + 120.f * (i / 5)});
        crowd.roles.push_back(role);
        crowd.caches.push_back(role->node()->GetComponent<engine::RenderCache>());
    }
    for (int f = 0; f < 3; ++f) {
        w.eng->RequestRedraw();
        w.eng->RunFrame();
    }
    return crowd;
}

bool AllFromPictures(const Crowd& crowd) {
    for (size_t i = 0; i < crowd.caches.size(); ++i)
        if (!crowd.caches[i] || !crowd.caches[i]->DrewFromPicture()) return false;
    return true;
}

// The quads the characters draw when drawn one sprite at a time (a recorded frame draws every
// cached subtree directly).
std::vector<engine::Renderer::QuadRecord> RecordFrame(World& w) {
    std::vector<engine::Renderer::QuadRecord> quads;
    w.eng->Render().Record(&quads);
    w.eng->RequestRedraw();
    w.eng->RunFrame();
    w.eng->Render().Record(nullptr);
    return quads;
}

SDL_FRect ScreenRect(const engine::Rect& world, int height) {
    return {world.x, static_cast<float>(height) - world.yMax(), world.width, world.height};
}

// A bare SDL program's frame: clear, then each sprite as one copy from its page.
void BareDraw(SDL_Renderer* sdl, int height, const std::vector<engine::Renderer::QuadRecord>& sprites,
              SDL_Texture* picture, const std::vector<engine::Rect>& pictures) {
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (const engine::Rect& r : pictures) {
        const SDL_FRect dst = ScreenRect(r, height);
        SDL_RenderCopyF(sdl, picture, nullptr, &dst);
    }
    for (const auto& q : sprites) {
        SDL_Texture* native = q.texture ? q.texture->Native() : nullptr;
        if (!native) continue;
        const float tw = static_cast<float>(q.texture->Width()), th = static_cast<float>(q.texture->Height());
        const SDL_Rect src{static_cast<int>(q.uv0.x * tw), static_cast<int>(q.uv0.y * th),
                           static_cast<int>((q.uv1.x - q.uv0.x) * tw),
                           static_cast<int>((q.uv1.y - q.uv0.y) * th)};
        const SDL_FRect dst{q.corners[0].x, static_cast<float>(height) - q.corners[1].y,
                            q.corners[2].x - q.corners[0].x, q.corners[1].y - q.corners[0].y};
        SDL_SetTextureColorMod(native, static_cast<Uint8>(q.color.r * 255),
                               static_cast<Uint8>(q.color.g * 255), static_cast<Uint8>(q.color.b * 255));
        SDL_RenderCopyF(sdl, native, &src, &dst);
        SDL_SetTextureColorMod(native, 255, 255, 255);
    }
    SDL_RenderPresent(sdl);
}

void BM_Crowd50Still(benchmark::State& state) {
    World& w = TheWorld();
    Crowd& crowd = TheCrowd();
    if (!w.error.empty() || crowd.roles.empty()) {
        state.SkipWithError("no crowd");
        return;
    }
    for (auto _ : state) {
        w.eng->RequestRedraw();
        w.eng->RunFrame();
    }
    if (!AllFromPictures(crowd)) state.SkipWithError("a still character was not drawn from its picture");
    state.counters["draw_calls"] = w.eng->Render().FrameStats().drawCalls;
}

void BM_Bare50Quads(benchmark::State& state) {
    World& w = TheWorld();
    Crowd& crowd = TheCrowd();
    if (!w.error.empty() || crowd.roles.empty() || !crowd.caches[0]->Picture()) {
        state.SkipWithError("no crowd");
        return;
    }
    std::vector<engine::Rect> places;
    for (auto* c : crowd.caches) places.push_back(c->PictureRect());
    SDL_Renderer* sdl = w.eng->Render().Native();
    SDL_Texture* picture = crowd.caches[0]->Picture()->Native();
    const int height = w.eng->Render().Height();
    for (auto _ : state) BareDraw(sdl, height, {}, picture, places);
    w.eng->RequestRedraw();
}

// One character follows the pointer by half a pixel a frame (so it never holds still on a whole
// pixel and draws sprite by sprite) while the other 49 stand.
void BM_Crowd50OneDragged(benchmark::State& state) {
    World& w = TheWorld();
    Crowd& crowd = TheCrowd();
    if (!w.error.empty() || crowd.roles.empty()) {
        state.SkipWithError("no crowd");
        return;
    }
    engine::Node* dragged = crowd.roles.back()->node();
    const engine::Vec2 home = dragged->anchoredPosition();
    int step = 0;
    for (auto _ : state) {
        ++step;
        dragged->SetAnchoredPosition({home.x + 0.5f * (step % 64), home.y + 0.5f * (step % 64)});
        w.eng->RunFrame();
    }
    bool stillFromPictures = true;
    for (size_t i = 0; i + 1 < crowd.caches.size(); ++i)
        stillFromPictures = stillFromPictures && crowd.caches[i]->DrewFromPicture();
    if (!stillFromPictures) state.SkipWithError("a character that stood still was drawn sprite by sprite");
    if (crowd.caches.back()->DrewFromPicture())
        state.SkipWithError("the dragged character drew from its picture");
    state.counters["draw_calls"] = w.eng->Render().FrameStats().drawCalls;
    dragged->SetAnchoredPosition(home);
    for (int f = 0; f < 3; ++f) {
        w.eng->RequestRedraw();
        w.eng->RunFrame();
    }
}

// The same frame drawn bare: 49 pictures and the dragged character's sprites, one copy each.
void BM_BareDraggedSprites(benchmark::State& state) {
    World& w = TheWorld();
    Crowd& crowd = TheCrowd();
    if (!w.error.empty() || crowd.roles.empty() || !crowd.caches[0]->Picture()) {
        state.SkipWithError("no crowd");
        return;
    }
    std::vector<engine::Rect> places;
    for (size_t i = 0; i + 1 < crowd.caches.size(); ++i) places.push_back(crowd.caches[i]->PictureRect());
    for (size_t i = 0; i + 1 < crowd.roles.size(); ++i) crowd.roles[i]->node()->SetActive(false);
    const auto sprites = RecordFrame(w);
    for (size_t i = 0; i + 1 < crowd.roles.size(); ++i) crowd.roles[i]->node()->SetActive(true);
    SDL_Renderer* sdl = w.eng->Render().Native();
    SDL_Texture* picture = crowd.caches[0]->Picture()->Native();
    const int height = w.eng->Render().Height();
    for (auto _ : state) BareDraw(sdl, height, sprites, picture, places);
    state.counters["sprites"] = static_cast<double>(sprites.size());
    for (int f = 0; f < 3; ++f) {
        w.eng->RequestRedraw();
        w.eng->RunFrame();
    }
}

// Every character drawn sprite by sprite, bare: what the crowd would cost without its pictures.
void BM_BareCrowdAllSprites(benchmark::State& state) {
    World& w = TheWorld();
    Crowd& crowd = TheCrowd();
    if (!w.error.empty() || crowd.roles.empty()) {
        state.SkipWithError("no crowd");
        return;
    }
    const auto sprites = RecordFrame(w);
    SDL_Renderer* sdl = w.eng->Render().Native();
    const int height = w.eng->Render().Height();
    for (auto _ : state) BareDraw(sdl, height, sprites, nullptr, {});
    state.counters["sprites"] = static_cast<double>(sprites.size());
    for (int f = 0; f < 3; ++f) {
        w.eng->RequestRedraw();
        w.eng->RunFrame();
    }
}

BENCHMARK(BM_ComposeFromRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare20Sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSamePictures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSwapTwoFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crowd50Still)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare50Quads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Crowd50OneDragged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDraggedSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCrowdAllSprites)->Unit(benchmark::kMicrosecond);

// --- one character in a fresh process: pages, memory, first frame ------------------------------

long StatusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

// bench_dress --character save|all|one [--atlas]: "save" writes the 20-layer record and a one-layer
// record to the data folder named by WARDROBE_BENCH_DATA; "all" and "one" put one of them on a new
// character and print "pages P rss_mb R peak_mb H first_frame_ms F". --atlas takes the pictures
// from the dress atlas's pages instead of pages of parts (the way before parts).
int CharacterRun(const std::string& mode, bool fromAtlas) {
    const char* data = std::getenv("WARDROBE_BENCH_DATA");
    if (!data) {
        std::fprintf(stderr, "set WARDROBE_BENCH_DATA to a data folder\n");
        return 2;
    }
    World& w = TheWorld();
    if (!w.error.empty()) {
        std::fprintf(stderr, "%s\n", w.error.c_str());
        return 1;
    }
    const std::string own = platform::PersistentDataPath();
    std::error_code ec;
    std::filesystem::remove_all(own, ec);
    platform::SetPersistentDataPath(std::string(data) + "/");
    w.loader->fromAtlas = fromAtlas;
    if (mode == "save") {
        for (int record : {1, 2}) {
            DressRole* role = w.NewCharacter();
            // Record 2 wears the body alone: one layer.
            for (size_t i = 0; i < (record == 1 ? w.outfit.size() : 1); ++i)
                DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(w.outfit[i]));
            CommonData::Instance().currentSaveID = record;
            if (!role->SaveRole()) return 1;
            std::printf("record %d: %zu layers\n", record, role->WornIds().size());
            engine::Node::Destroy(role->node());
            w.eng->RunFrame();
        }
        std::fflush(stdout);
        std::_Exit(0);  // the records stay in the data folder
    }
    w.eng->RunFrame();
    DressRole* role = w.NewCharacter();
    const auto t0 = std::chrono::steady_clock::now();
    if (!role->CreateBuyLocalData(mode == "all" ? 1 : 2)) return 1;
    const auto t1 = std::chrono::steady_clock::now();
    w.eng->RunFrame();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double composeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    std::printf("layers %zu pages %zu rss_mb %.1f peak_mb %.1f first_frame_ms %.2f compose_ms %.2f\n",
                role->WornIds().size(), engine::Texture::ResidentPages(), StatusKb("VmRSS:") / 1024.0,
                StatusKb("VmHWM:") / 1024.0, ms, composeMs);
    std::fflush(stdout);
    std::_Exit(0);  // the figures are out; tearing the world down measures nothing
}

// Colours, measured in rounds that interleave their steps, so a machine that slows down for a while
// slows every figure alike; medians of the rounds, side by side:
//   - a plain item click to the frame it shows (the coat swapped, two frames);
//   - a colour change of a worn top to the frame it shows;
//   - the character's first frame from a record whose items have colours of the player's, against
//     the same record in its own colours, opened as the dress screen opens a saved character: its
//     pictures start decoding as the loading screen goes up, it is put on a frame later and drawn
//     twice behind the loading screen; timed, the first frame seen, and (for information) the
//     whole opening from reading the record on.

void ColourFigures() {
    World& w = TheWorld();
    if (!w.error.empty()) return;
    using clock = std::chrono::steady_clock;
    auto us = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::micro>(b - a).count();
    };
    auto& table = CommonData::Instance().DressTableData();
    int top = 0;
    std::vector<std::string> palette;
    for (int id : w.outfit)
        if (table.count(id) && DressRole::Recolourable(table.at(id)) &&
            table.at(id).BigEquipTypeID != BigEquipType::Brow) {
            top = id;
            palette = DressRole::Palette(table.at(id));
            break;
        }
    if (!top || palette.size() < 2) {
        std::printf("colour figures: the outfit wears nothing recolourable\n");
        return;
    }
    // Two records of the same character: in its own colours (3) and with every item it can colour
    // coloured (4).
    {
        DressRole* role = w.NewCharacter();
        for (int id : w.outfit) DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
        CommonData::Instance().currentSaveID = 3;
        role->SaveRole();
        for (int id : w.outfit)
            if (table.count(id) && DressRole::Recolourable(table.at(id)))
                role->ItemColorID(id, palette[id % palette.size()]);
        CommonData::Instance().currentSaveID = 4;
        role->SaveRole();
        engine::Node::Destroy(role->node());
        w.eng->RunFrame();
    }
    // Of each opening, the whole of it: from reading the record to the first frame seen.
    std::vector<double> wholePlain, wholeColoured;
    auto open = [&](int record) {
        const auto t0 = clock::now();
        DressRole::PrefetchSaved({record});
        w.eng->RunFrame();  // the loading screen's frame
        DressRole* role = w.NewCharacter();
        role->CreateBuyLocalData(record);
        w.eng->RunFrame();  // drawn behind the loading screen, and drawn into its picture
        w.eng->RequestRedraw();
        w.eng->RunFrame();
        const auto tm = clock::now();
        w.eng->RequestRedraw();  // the loading screen goes
        w.eng->RunFrame();
        const auto t1 = clock::now();
        (record == 3 ? wholePlain : wholeColoured).push_back(us(t0, t1));
        return std::pair{role, us(tm, t1)};
    };
    std::vector<double> click, colour, firstPlain, firstColoured;
    bool to = true;
    constexpr int kRounds = 41;
    for (int round = 0; round < kRounds; ++round) {
        // Which record opens first alternates from round to round.
        const int first = round % 2 ? 4 : 3;
        auto [role, t] = open(first);
        (first == 3 ? firstPlain : firstColoured).push_back(t);
        for (int k = 0; k < 2; ++k) {
            const int id = to ? w.swapTo : w.swapFrom;
            to = !to;
            auto t0 = clock::now();
            w.host->queued.push_back(
                [id] { DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id)); });
            w.eng->RunFrame();
            w.eng->RunFrame();
            click.push_back(us(t0, clock::now()));
            t0 = clock::now();
            role->ItemColorID(top, palette[static_cast<size_t>(round * 2 + k) % palette.size()]);
            w.eng->RunFrame();
            colour.push_back(us(t0, clock::now()));
        }
        engine::Node::Destroy(role->node());
        w.eng->RunFrame();
        auto [other, t2] = open(first == 3 ? 4 : 3);
        (first == 3 ? firstColoured : firstPlain).push_back(t2);
        engine::Node::Destroy(other->node());
        w.eng->RunFrame();
    }
    const double mClick = Median(click), mColour = Median(colour), mPlain = Median(firstPlain),
                 mColoured = Median(firstColoured);
    std::printf(
        "colour change of a worn top to its frame: %.1f us, plain item click to its frame %.1f us, ratio "
        "%.2f "
        "(medians of %zu interleaved rounds)\n",
        mColour, mClick, mClick > 0 ? mColour / mClick : 0, colour.size());
    std::printf(
        "first frame seen of a saved character with colours: %.1f us, the same in its own colours %.1f "
        "us, ratio %.2f; against a plain item click ratio %.2f; the whole opening from reading the record "
        "%.1f us against %.1f us (medians of %d interleaved rounds)\n",
        mColoured, mPlain, mPlain > 0 ? mColoured / mPlain : 0, mClick > 0 ? mColoured / mClick : 0,
        Median(wholeColoured), Median(wholePlain), kRounds);
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                std::string name = r.benchmark_name();
                name = name.substr(0, name.find('/'));
                g_times[name].push_back(r.GetAdjustedRealTime());
                g_cpu[name].push_back(r.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--character")
        return CharacterRun(argv[2], argc >= 4 && std::string(argv[3]) == "--atlas");
    // Unless asked otherwise: five runs of each, shuffled together.
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (char* a : args)
            if (std::strncmp(a, flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_times[a].empty() || g_times[b].empty()) return;
        const double ta = Median(g_times[a]), tb = Median(g_times[b]);
        const double ca = Median(g_cpu[a]), cb = Median(g_cpu[b]);
        if (tb <= 0 || cb <= 0) return;
        // On a shared machine the CPU time is the steadier figure; both are printed.
        std::printf(
            "%s: %.1f us, bare %.1f us, ratio %.2f (CPU time %.1f us against %.1f us, ratio %.2f; "
            "medians of %zu and %zu runs)\n",
            what, ta, tb, ta / tb, ca, cb, ca / cb, g_times[a].size(), g_times[b].size());
    };
    ratio("compose 20 layers from a saved record", "BM_ComposeFromRecord", "BM_Bare20Sprites");
    ratio("compose 20 layers from a saved record, against the same tinted pictures with overlays",
          "BM_ComposeFromRecord", "BM_BareSamePictures");
    ratio("one click to the frame it shows", "BM_ClickCycle", "BM_BareSwapTwoFrames");
    ratio("50 composed characters, still, a frame", "BM_Crowd50Still", "BM_Bare50Quads");
    ratio("50 composed characters, one dragged, a frame", "BM_Crowd50OneDragged", "BM_BareDraggedSprites");
    ratio("50 composed characters, still, against every sprite drawn bare", "BM_Crowd50Still",
          "BM_BareCrowdAllSprites");
    ColourFigures();
    benchmark::Shutdown();
    return 0;
}
