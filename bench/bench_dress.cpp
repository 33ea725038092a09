// The composed character against the same pictures drawn bare, in one run:
//   - composing a 20-layer character from a saved record (read the file, put every item on through
//     the selection rules, first frame drawn) against 20 image nodes with the same sprites, built and
//     drawn once;
//   - the same, against every picture the composed character draws (overlays and tints included),
//     drawn bare: the composer's own share;
//   - one click's full cycle (the click, its deferred step, the frame in which the new item shows)
//     against the same pictures drawn bare, running as many frames with the coat swapped.
// After the benchmarks it prints each figure next to its baseline and the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
#include "engine/Resources.h"
#include "platform/DataFolder.h"

namespace {

// The shipped catalogue has one layer per category; two extra rows on layers of their own, drawn
// with pictures of existing items, make the character 20 layers deep.
class BenchLoader : public AtlasLoader {
public:
    std::map<int, int> alias;
    SpritePtr LoadImgSprite(BigEquipType category, int id) override {
        auto it = alias.find(id);
        return AtlasLoader::LoadImgSprite(category, it == alias.end() ? id : it->second);
    }
};

class Host : public engine::Behaviour {
public:
    std::vector<std::function<void()>> queued;
    void Update() override {
        auto now = std::move(queued);
        queued.clear();
        for (auto& f : now) f();
    }
};

struct World {
    std::unique_ptr<engine::Engine> eng;
    Host* host = nullptr;
    engine::Node* canvas = nullptr;
    BenchLoader* loader = nullptr;
    std::vector<int> outfit;  // 20 ids on 20 layers
    int swapFrom = 0, swapTo = 0;
    std::string error;

    World() {
        const auto dir = std::filesystem::temp_directory_path() / ("wardrobe-bench-dress-" + std::to_string(::getpid()));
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

std::map<std::string, double> g_times;  // benchmark name -> real time per iteration, ns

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
        if (role->WornIds().size() != w.outfit.size()) state.SkipWithError("the record did not come back whole");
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
        w.host->queued.push_back([id] { DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id)); });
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

BENCHMARK(BM_ComposeFromRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bare20Sprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSamePictures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClickCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSwapTwoFrames)->Unit(benchmark::kMicrosecond);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                g_times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (!g_times.count(a) || !g_times.count(b) || g_times[b] <= 0) return;
        std::printf("%s: %.1f us, bare %.1f us, ratio %.2f\n", what, g_times[a], g_times[b], g_times[a] / g_times[b]);
    };
    ratio("compose 20 layers from a saved record", "BM_ComposeFromRecord", "BM_Bare20Sprites");
    ratio("compose 20 layers from a saved record, against the same tinted pictures with overlays",
          "BM_ComposeFromRecord", "BM_BareSamePictures");
    ratio("one click to the frame it shows", "BM_ClickCycle", "BM_BareSwapTwoFrames");
    benchmark::Shutdown();
    return 0;
}
