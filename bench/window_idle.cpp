// The engine's windowed loop on a real display (Xvfb in bench/idle_compare.sh): 200 coloured
// quads, either still or with one of them turning in an endless tween. Runs the loop for the
// given seconds and prints what it cost and how many frames it drew:
//   window_idle MODE SECONDS   (MODE still or tween)
//   -> "MODE: drew N frames in S s (F a second, display R Hz), CPU P % of a core"
// Still, the loop should sleep; turning, it should draw every refresh of the display.
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Tween.h"

namespace {
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
struct QuitAfter : engine::Behaviour {
    float seconds = 10;
    void Start() override {
        Invoke("quit", seconds, [] { engine::Engine::Current()->Quit(); });
    }
};
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "still";
    const float seconds = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 10.f;
    if (mode != "still" && mode != "tween") {
        std::fprintf(stderr, "usage: window_idle still|tween [SECONDS]\n");
        return 2;
    }
    engine::EngineConfig config;
    config.width = 540;
    config.height = 960;
    config.audio = false;
    engine::Engine eng(config);
    if (!eng.Ok()) {
        std::fprintf(stderr, "window_idle: %s\n", eng.InitError().c_str());
        return 1;
    }
    engine::Node* canvas = eng.SceneRoot().CreateChild("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Node* spinner = nullptr;
    for (int i = 0; i < 200; ++i) {
        engine::Node* n = canvas->CreateChild("Quad" + std::to_string(i));
        auto* image = n->AddComponent<engine::Image>();
        image->SetColor(engine::Color{(i % 7) / 7.f, (i % 5) / 5.f, (i % 3) / 3.f, 1});
        n->SetSizeDelta({40, 40});
        n->SetAnchoredPosition(
            {static_cast<float>((i % 12) * 44 - 250), static_cast<float>((i / 12) * 52 - 440)});
        if (i == 100) spinner = n;
    }
    canvas->AddComponent<QuitAfter>()->seconds = seconds;
    if (mode == "tween") engine::Tweens::Rotate(spinner, 360, 1.f)->SetLoops(-1);
    SDL_DisplayMode display{};
    const int refresh =
        SDL_GetWindowDisplayMode(eng.Render().Window(), &display) == 0 && display.refresh_rate > 0
            ? display.refresh_rate
            : 60;

    const double cpu0 = CpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const uint64_t drawn0 = eng.FramesDrawn();
    eng.Run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    const uint64_t drawn = eng.FramesDrawn() - drawn0;
    std::printf("%s: drew %llu frames in %.1f s (%.1f a second, display %d Hz), CPU %.1f %% of a core\n",
                mode.c_str(), static_cast<unsigned long long>(drawn), wall, static_cast<double>(drawn) / wall,
                refresh, 100.0 * cpu / wall);
    return 0;
}
