// One frame of a busy screen through the engine (update, layout, draw list, batched geometry),
// next to a bare SDL loop that puts the same quads on the same kind of surface with the same
// software renderer. Both run in one process so the ratio is taken on the same machine state.
//
// The scene: 1,000 sprites cut from one 256 x 256 atlas (four regions; one in five rotated, one in
// four scaled) spread over a 1080 x 1920 screen, then 100 short labels. A few sprites move every
// frame so the scene is live; the labels never change, so they stay laid out.
//
// Then the glyph atlas on its own: the same 100 labels still, against the same labels each under
// a scale tween (the bounce every button gives when pressed), in one run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/FontSystem.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Texture.h"

namespace {

constexpr int kScreenW = 1080, kScreenH = 1920;
constexpr int kSprites = 1000, kTexts = 100;
constexpr int kMoving = 10;  // sprites nudged every frame
constexpr int kAtlasSize = 256;

// Regions of the atlas, in pixels from its top left.
constexpr SDL_Rect kRegions[] = {{0, 0, 128, 128}, {128, 0, 128, 64}, {128, 64, 64, 64}, {0, 128, 96, 128}};

struct QuadLayout {
    int region = 0;
    int cx = 0, cy = 0;  // centre in screen pixels, y down
    float scale = 1;
    float degrees = 0;  // counter-clockwise as seen on screen
};

struct LabelLayout {
    std::string text;
    int cx = 0, cy = 0;
    int w = 0, h = 0;
};

struct SceneLayout {
    std::vector<QuadLayout> quads;
    std::vector<LabelLayout> texts;
    engine::TextStyle style;
};

// A fixed pseudo-random layout, the same for both loops and every run.
const SceneLayout& Scene() {
    static const SceneLayout scene = [] {
        SceneLayout s;
        uint32_t state = 12345;
        auto next = [&](int n) {
            state = state * 1664525u + 1013904223u;
            return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
        };
        for (int i = 0; i < kSprites; ++i) {
            QuadLayout q;
            q.region = i % 4;
            q.cx = 40 + next(kScreenW - 80);
            q.cy = 40 + next(kScreenH - 80);
            if (i % 4 == 1) q.scale = (i % 8 == 1) ? 1.5f : 0.75f;
            if (i % 5 == 2) q.degrees = static_cast<float>(10 + next(70));
            s.quads.push_back(q);
        }
        const char* words[] = {"Dress", "Hat", "Shoes", "Bag", "Платье", "衣服", "帽子", "구두"};
        for (int i = 0; i < kTexts; ++i) {
            LabelLayout t;
            t.text = std::string(words[i % 8]) + " " + std::to_string(i + 1);
            t.w = 240;
            t.h = 48;
            t.cx = 140 + (i % 4) * 266;
            t.cy = 60 + (i / 4) * 72;
            s.texts.push_back(t);
        }
        s.style.fontSize = 28;
        s.style.wrap = false;
        return s;
    }();
    return scene;
}

// Discs of four colours with soft, transparent edges, so blending does real work.
engine::ImageRGBA MakeAtlas() {
    engine::ImageRGBA img;
    img.width = img.height = kAtlasSize;
    img.rgba.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    const uint8_t colours[4][3] = {{230, 90, 140}, {90, 170, 230}, {250, 210, 80}, {120, 200, 120}};
    for (int r = 0; r < 4; ++r) {
        const SDL_Rect& g = kRegions[r];
        const float cx = g.x + g.w / 2.f, cy = g.y + g.h / 2.f;
        const float rx = g.w / 2.f, ry = g.h / 2.f;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = d >= 1 ? 0.f : (d > 0.8f ? (1 - d) / 0.2f : 1.f);
                uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kAtlasSize + x) * 4];
                p[0] = colours[r][0];
                p[1] = colours[r][1];
                p[2] = colours[r][2];
                p[3] = static_cast<uint8_t>(a * 255.f + 0.5f);
            }
    }
    return img;
}

// With BENCH_FRAME_DUMP=DIR each loop saves its last frame as a PNG there, to see that both draw
// the same picture.
void DumpFrame(const char* name, const engine::ImageRGBA& img) {
    if (const char* dir = SDL_getenv("BENCH_FRAME_DUMP")) img.SavePng(std::string(dir) + "/" + name + ".png");
}

// Nudges the first few sprites back and forth by up to 7 pixels.
int Wobble(int64_t frame, int index) {
    return static_cast<int>((frame + index) % 8);
}

void BM_EngineFrame(benchmark::State& state) {
    const SceneLayout& scene = Scene();
    engine::Engine eng(engine::EngineConfig::Headless(kScreenW, kScreenH));
    if (!eng.Ok()) {
        state.SkipWithError(("engine did not start: " + eng.InitError()).c_str());
        return;
    }
    engine::Node* canvas = eng.SceneRoot().CreateChild("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();

    auto atlas = engine::Texture::FromImage(MakeAtlas());
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (int r = 0; r < 4; ++r) {
        auto s = std::make_shared<engine::Sprite>();
        s->name = "piece" + std::to_string(r);
        s->texture = atlas;
        const SDL_Rect& g = kRegions[r];
        s->region = {static_cast<float>(g.x), static_cast<float>(g.y), static_cast<float>(g.w),
                     static_cast<float>(g.h)};
        s->originalSize = {static_cast<float>(g.w), static_cast<float>(g.h)};
        sprites.push_back(std::move(s));
    }
    // The canvas centre is the origin of anchored positions; world y goes up.
    const auto anchored = [](int cx, int cy) {
        return engine::Vec2{static_cast<float>(cx - kScreenW / 2), static_cast<float>(kScreenH / 2 - cy)};
    };
    std::vector<engine::Node*> moving;
    for (size_t i = 0; i < scene.quads.size(); ++i) {
        const QuadLayout& q = scene.quads[i];
        engine::Node* n = canvas->CreateChild("Sprite" + std::to_string(i));
        auto* image = n->AddComponent<engine::Image>();
        image->SetSprite(sprites[q.region]);
        image->SetNativeSize();
        n->SetAnchoredPosition(anchored(q.cx, q.cy));
        n->SetLocalScale({q.scale, q.scale});
        n->SetLocalRotation(q.degrees);
        if (static_cast<int>(i) < kMoving) moving.push_back(n);
    }
    for (size_t i = 0; i < scene.texts.size(); ++i) {
        const LabelLayout& t = scene.texts[i];
        engine::Node* n = canvas->CreateChild("Label" + std::to_string(i));
        auto* text = n->AddComponent<engine::Text>();
        text->SetText(t.text);
        text->style() = scene.style;
        n->SetSizeDelta({static_cast<float>(t.w), static_cast<float>(t.h)});
        n->SetAnchoredPosition(anchored(t.cx, t.cy));
    }
    eng.RunFrame();  // rasterises the labels and uploads the textures once

    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < moving.size(); ++i) {
            const QuadLayout& q = scene.quads[i];
            moving[i]->SetAnchoredPosition(anchored(q.cx + Wobble(frame, static_cast<int>(i)), q.cy));
        }
        eng.RunFrame();
        benchmark::ClobberMemory();
    }
    const auto stats = eng.Render().FrameStats();
    state.SetLabel(std::to_string(stats.quads) + " quads in " + std::to_string(stats.drawCalls) +
                   " draw calls");
    if (SDL_getenv("BENCH_FRAME_DUMP")) DumpFrame("engine", eng.Capture());
}

// The same picture with nothing but SDL: one copy per sprite and per label.
void BM_BareSdlFrame(benchmark::State& state) {
    const SceneLayout& scene = Scene();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError((std::string("SDL video: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError((std::string("software renderer: ") + SDL_GetError()).c_str());
        if (target) SDL_FreeSurface(target);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    // Textures made the way the engine makes them: an RGBA32 surface handed to the renderer, alpha
    // blended, linear filtering. Rotated quads come out of the software renderer sampled nearest
    // whichever way they are drawn, so the rotated copies here sample nearest too: a smoothed
    // rotation would cost the bare loop four times as much and flatter the engine.
    const auto upload = [&](const uint8_t* rgba, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                        rgba + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    };
    const engine::ImageRGBA atlasPixels = MakeAtlas();
    SDL_Texture* atlas = upload(atlasPixels.rgba.data(), atlasPixels.width, atlasPixels.height);
    SDL_Texture* atlasNearest = upload(atlasPixels.rgba.data(), atlasPixels.width, atlasPixels.height);
    SDL_SetTextureScaleMode(atlasNearest, SDL_ScaleModeNearest);
    std::vector<SDL_Texture*> labels;
    for (const LabelLayout& t : scene.texts) {
        const engine::TextImage img = engine::FontSystem::Instance().Render(t.text, scene.style, t.w, t.h);
        labels.push_back(upload(img.rgba.data(), img.width, img.height));
    }

    std::vector<SDL_FRect> dst(scene.quads.size());
    const auto place = [&](size_t i, int dx) {
        const QuadLayout& q = scene.quads[i];
        const SDL_Rect& g = kRegions[q.region];
        const float w = g.w * q.scale, h = g.h * q.scale;
        dst[i] = {q.cx + dx - w / 2, q.cy - h / 2, w, h};
    };
    for (size_t i = 0; i < scene.quads.size(); ++i) place(i, 0);
    std::vector<SDL_Rect> labelDst;
    for (const LabelLayout& t : scene.texts) labelDst.push_back({t.cx - t.w / 2, t.cy - t.h / 2, t.w, t.h});

    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < kMoving; ++i) place(i, Wobble(frame, static_cast<int>(i)));
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t i = 0; i < scene.quads.size(); ++i) {
            const QuadLayout& q = scene.quads[i];
            // SDL turns clockwise; the layout's angles are counter-clockwise.
            SDL_RenderCopyExF(renderer, q.degrees != 0 ? atlasNearest : atlas, &kRegions[q.region], &dst[i],
                              -q.degrees, nullptr, SDL_FLIP_NONE);
        }
        for (size_t i = 0; i < labels.size(); ++i) SDL_RenderCopy(renderer, labels[i], nullptr, &labelDst[i]);
        SDL_RenderPresent(renderer);
        benchmark::DoNotOptimize(target->pixels);
        benchmark::ClobberMemory();
    }

    if (SDL_getenv("BENCH_FRAME_DUMP")) {
        engine::ImageRGBA img;
        img.width = kScreenW;
        img.height = kScreenH;
        img.rgba.resize(static_cast<size_t>(kScreenW) * kScreenH * 4);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), kScreenW * 4);
        DumpFrame("bare", img);
    }

    for (SDL_Texture* t : labels) SDL_DestroyTexture(t);
    SDL_DestroyTexture(atlasNearest);
    SDL_DestroyTexture(atlas);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The 100 labels of the scene alone; `bounce` puts each under a scale tween, 1 to 1.15 and back
// every 12 frames (a fifth of a second), the labels out of step with each other.
// Measured (RelWithDebInfo, a shared 15-core machine): still 1.17 ms, under the tween 1.19 ms
// (ratio 1.02); with a texture per label, as before the glyph atlas, 1.60 and 6.79 ms (4.25).
void LabelsFrame(benchmark::State& state, bool bounce) {
    const SceneLayout& scene = Scene();
    engine::Engine eng(engine::EngineConfig::Headless(kScreenW, kScreenH));
    if (!eng.Ok()) {
        state.SkipWithError(("engine did not start: " + eng.InitError()).c_str());
        return;
    }
    engine::Node* canvas = eng.SceneRoot().CreateChild("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    std::vector<engine::Node*> labels;
    for (size_t i = 0; i < scene.texts.size(); ++i) {
        const LabelLayout& t = scene.texts[i];
        engine::Node* n = canvas->CreateChild("Label" + std::to_string(i));
        auto* text = n->AddComponent<engine::Text>();
        text->SetText(t.text);
        text->style() = scene.style;
        n->SetSizeDelta({static_cast<float>(t.w), static_cast<float>(t.h)});
        n->SetAnchoredPosition(
            {static_cast<float>(t.cx - kScreenW / 2), static_cast<float>(kScreenH / 2 - t.cy)});
        labels.push_back(n);
    }
    eng.RunFrame();
    int64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        if (bounce)
            for (size_t i = 0; i < labels.size(); ++i) {
                const float phase = static_cast<float>((frame + static_cast<int64_t>(i)) % 12) / 12.f;
                const float scale = 1.f + 0.15f * std::sin(phase * 3.14159265f);
                labels[i]->SetLocalScale({scale, scale});
            }
        // A frame in which nothing changed draws nothing; the still labels are drawn regardless,
        // so the two figures compare drawing with laying out again against drawing alone.
        eng.RequestRedraw();
        eng.RunFrame();
        benchmark::ClobberMemory();
    }
    const auto stats = eng.Render().FrameStats();
    const auto fonts = engine::FontSystem::Instance().GetStats();
    // In the label, not as counters: the CSV report wants the same counters in every benchmark.
    state.SetLabel(std::to_string(stats.quads) + " quads in " + std::to_string(stats.drawCalls) +
                   " draw calls, " + std::to_string(fonts.openFonts) + " open fonts, " +
                   std::to_string(fonts.atlasPages) + " atlas pages");
    if (SDL_getenv("BENCH_FRAME_DUMP")) DumpFrame(bounce ? "labels_bounce" : "labels_still", eng.Capture());
}

void BM_LabelsStill(benchmark::State& state) {
    LabelsFrame(state, false);
}

void BM_LabelsTween(benchmark::State& state) {
    LabelsFrame(state, true);
}

BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsStill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabelsTween)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSdlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // No display: both loops draw into memory.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(0) != 0) return 1;
    // The fonts that ship with the game, from the built resources folder.
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    engine::FontSystem::Instance().Shutdown();
    SDL_Quit();
    return 0;
}
