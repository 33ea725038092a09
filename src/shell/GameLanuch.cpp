#include "shell/GameLanuch.h"

#include <cmath>
#include <cstdint>

#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/LanguageManager.h"
#include "data/TableManager.h"
#include "engine/Audio.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/FontSystem.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

bool GameLanuch::DetectPad(int w, int h) {
    // By shape, not by size: a screen wider than the 9:16 of the 1080 x 1920 layout fits its
    // canvases to the height, so every screen keeps its authored column and the extra width goes
    // to the sides. A 3:4 tablet at its real dpi (264) gets it as much as one at 96. At exactly
    // 9:16 both fits give the same scale, so there is no jump at the switch.
    return static_cast<int64_t>(w) * 16 > static_cast<int64_t>(h) * 9;
}

void GameLanuch::Awake() {
    _instance = this;
    RoutineHost::Set(this);
    const int lang = engine::Device::LanguageNumber();
    const bool chinese = lang == engine::Device::Chinese || lang == engine::Device::ChineseSimplified ||
                         lang == engine::Device::ChineseTraditional;
    if (engine::Node* art = node()->Find(chinese ? "Canvas/StartLoading/cn" : "Canvas/StartLoading/en")) {
        Helper::UseTitleArtFor(lang, art);
        art->SetActive(true);
    }
    // The loading art's pages decode on other threads while the launch reads its tables; its first
    // frame then finds them ready.
    if (engine::Node* loading = node()->Find("Canvas/StartLoading")) engine::PrefetchPages(*loading);
    // Han characters take the glyph forms of the player's language.
    switch (lang) {
        case engine::Device::ChineseTraditional:
            engine::FontSystem::Instance().SetLanguage("zh-tw");
            break;
        case engine::Device::Japanese:
            engine::FontSystem::Instance().SetLanguage("ja");
            break;
        case engine::Device::Korean:
            engine::FontSystem::Instance().SetLanguage("ko");
            break;
        default:
            if (chinese) engine::FontSystem::Instance().SetLanguage("zh-cn");
            break;
    }
    engine::Device::SetMultiTouchEnabled(false);
    if (DetectPad(engine::Device::ScreenWidth(), engine::Device::ScreenHeight())) IsPad = true;
    if (IsPad) {
        std::vector<engine::CanvasScaler*> scalers;
        node()->GetComponentsInChildren(scalers, true);
        for (auto* s : scalers) s->SetMatchWidthOrHeight(1.0f);
    }
}

// The launch runs for the whole life of this component, which is its only owner.
void GameLanuch::Start() {
    (void)StartRoutine(LaunchRoutine(), "GameLanuch.Start");
}

void GameLanuch::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

engine::Routine GameLanuch::LaunchRoutine() {
    // Each step runs on its own frame. A failing step leaves the loading artwork up with a short
    // message, and the rest of the launch does not run.
    auto step = [this](const char* what, const std::function<void()>& body) {
        try {
            if (body) body();
            return true;
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("launch: step \"") + what + "\" failed: " + e.what());
            ShowFailure(e.what());
            return false;
        }
    };
    if (!step("tables", [] {
            CommonData::Instance().InitCommonTable();
            // The room screen reads its table each time it opens; one that cannot be read whole
            // stops the launch here with the rest, before a room is ever built on part of it.
            std::vector<RoomJsonObject> roomRows;
            TableManager::Instance().LoadTable("Table/deploy_room", roomRows);
            LoaderManager::Instance().Init(std::make_unique<AtlasLoader>());
            if (afterTables) afterTables();
            LanguageManager::Instance().Init();
        }))
        co_return;
    timerRunning_ = true;
    co_await engine::NextFrame();
    if (!step("sdks", startSdks)) co_return;
    co_await engine::NextFrame();
    if (!step("start screen", openStartScreen)) co_return;
    co_await engine::NextFrame();
    // The start screen has been drawn: the sound library loads now, beside the screen that is up,
    // and frames wait for the display's refresh from here on (the launch's frames did not: each
    // would have waited out a refresh before the start screen could show).
    if (engine::Engine* e = engine::Engine::Current()) {
        e->AudioOut().BeginLoading();
        e->WaitForRefresh();
    }
    if (!step("finish", finishLaunch)) co_return;
    co_await engine::NextFrame();
    launched_ = true;
}

void GameLanuch::ShowFailure(const std::string& message) {
    failure_ = message;
    engine::Node* box = node()->Find("Canvas/StartLoading/Error");
    if (!box) return;
    box->SetActive(true);
    if (engine::Node* label = box->Find("Text"))
        if (auto* text = label->GetComponent<engine::Text>())
            text->SetText("The game could not start.\n" + message);
}

void GameLanuch::Update() {
    // The loading art covers the screen whatever its shape, as the start screen's room does.
    if (!launched()) Helper::Envelope(node()->Find("Canvas/StartLoading/Background"), {1440, 1920});
    // The timer needs the global table; until it is in (or after a failed launch) there is
    // nothing to count, and a failure is reported once, not every frame.
    if (!timerRunning_) return;
    CommonData& common = CommonData::Instance();
    if (common.canPlayInsert) return;
    insertTimer += engine::Engine::Current()->Clock().deltaTime();
    int insertTime = 0;
    try {
        insertTime = common.GetGlobalInt("InsertTime");
    } catch (const std::exception& e) {
        timerRunning_ = false;
        engine::Log::Error(std::string("ads: the interstitial timer stopped: ") + e.what());
        return;
    }
    if (insertTimer >= static_cast<float>(insertTime)) {
        common.canPlayInsert = true;
        insertTimer = 0;
    }
}

void GameLanuch::OnApplicationFocus(bool hasFocus) {
    const float now = static_cast<float>(engine::Engine::Current()->Clock().realtimeSinceStartup());
    if (!hasFocus) {
        beforeTime = now;
        return;
    }
    if (!isToStore) return;
    const float away = now - beforeTime;
    if (away >= ConstClass::RateTime) {
        if (openRateAward) openRateAward();
        isToStore = false;
    }
}

void GameLanuch::LoadSene(const std::string& sceneName) {
    CommonData::ResetInstance();
    PanelController::ResetInstance();
    for (const auto& [name, reset] : sceneResets)
        if (reset) reset();
    engine::Engine::Current()->Post(
        [sceneName] { engine::Engine::Current()->LoadScene("Scene/" + sceneName); });
}
