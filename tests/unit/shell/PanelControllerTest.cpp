/*
 * Checks how panels are opened, kept, reopened and destroyed, using small panel classes whose
 * OnInit picks the template, the layer and the route. A cached window outlives its closing until a
 * delayed check finds it closed, a heavy screen is built behind LoadingPanel over several frames,
 * and a set-up that fails is undone through SetUpFailed. The tests open by type, close by name and
 * move the simulated clock between steps. The rest covers the press tween, Helper's switch and
 * destruction under each loader.
 */
#include <gtest/gtest.h>

#include "PanelTestScene.h"
#include "assets/EditorLoader.h"
#include "assets/ResourcesLoader.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Selectable.h"
#include "shell/Helper.h"
#include "shell/LoadingPanel.h"
#include "shell/PanelController.h"

namespace {

// A window kept by the Cache rule that counts its steps.
class KeptWindow : public PanelBase {
public:
    // The name is how Close finds the panel, so it must match the string the tests pass.
    static const char* Name() { return "KeptWindow"; }
    // Static, so the counts outlive the panel: inited stays at 1 when a kept panel is reused and
    // reaches 2 when it is built again.
    static inline int inited = 0, shown = 0;
    void OnInit() override {
        PanelPath = "Windows/Toast";
        cacheType = CacheType::Cache;
        panelOrder = PanelOrder::CanvasWindows;
    }
    void Inited() override { ++inited; }
    void OnShow(const std::vector<std::any>&) override { ++shown; }
};

// A heavy screen built behind the loading screen.
class HeavyScreen : public PanelBase {
public:
    static const char* Name() { return "HeavyScreen"; }
    // What BehindLoading was given, and whether the screen was built by then.
    std::vector<std::any> ahead;
    bool builtAhead = false;
    void OnInit() override {
        PanelPath = "Panel/StartPanel";
        // Sends Open through the loading screen, so the UI is built in a later frame than the
        // call.
        isLoading = true;
    }
    void BehindLoading(const std::vector<std::any>& para) override {
        ahead = para;
        // panelTransform is empty until the UI exists, which tells whether this ran before or
        // after the building.
        builtAhead = panelTransform.Get() != nullptr;
    }
};

// A heavy screen whose template is missing; it counts what it took and gave back.
class BrokenScreen : public PanelBase {
public:
    static const char* Name() { return "BrokenScreen"; }
    // Up in OnInit, down in SetUpFailed: 0 means balanced, 1 a missed clean-up and -1 one run
    // twice.
    static inline int held = 0;
    void OnInit() override {
        PanelPath = "Panel/NoSuchPanel";
        isLoading = true;
        ++held;
    }
    void SetUpFailed() override { --held; }
};

// A window whose own set-up throws after it took something.
class ThrowingWindow : public PanelBase {
public:
    static const char* Name() { return "ThrowingWindow"; }
    static inline int held = 0;
    void OnInit() override {
        // Counted before the throw, so the clean-up is owed even though OnInit never finishes.
        ++held;
        throw std::runtime_error("no table");
    }
    void SetUpFailed() override { --held; }
};

// A window destroyed as soon as it is closed.
class PlainWindow : public PanelBase {
public:
    static const char* Name() { return "PlainWindow"; }
    void OnInit() override {
        // The same template and layer as KeptWindow but no cache type set, so the difference in
        // lifetime comes from that setting.
        PanelPath = "Windows/Toast";
        panelOrder = PanelOrder::CanvasWindows;
    }
};

// A null panel or a missing group counts as not shown, so a check that a panel is hidden also
// passes when it is gone.
bool Shown(PanelBase* panel) {
    auto* group = panel ? panel->canvasGroup.Get() : nullptr;
    return group && group->alpha() == 1.f && group->blocksRaycasts() && group->interactable();
}

class PanelControllerTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        // The counts are static and would otherwise carry over from an earlier test in the same
        // process.
        KeptWindow::inited = KeptWindow::shown = 0;
    }
};

TEST_F(PanelControllerTest, CachePanelReopenedWithinFiveSecondsIsReusedThenDestroyedAfterFive) {
    Panels().Close("KeptWindow");  // never opened: nothing happens
    EXPECT_TRUE(Panels().panels.empty());

    KeptWindow* first = Panels().Open<KeptWindow>();
    EXPECT_EQ(first->panelTransform->Parent(), &Layer("CanvasWindows"));
    EXPECT_TRUE(Shown(first));
    Panels().Close("KeptWindow");
    EXPECT_FALSE(Shown(first));
    EXPECT_TRUE(first->isCaching);
    EXPECT_EQ(Panels().Get<KeptWindow>(), first) << "kept while closed";

    Advance(3.0);
    EXPECT_EQ(Panels().Open<KeptWindow>(), first);
    EXPECT_EQ(KeptWindow::inited, 1) << "a kept panel is not built again";
    EXPECT_EQ(KeptWindow::shown, 2);
    EXPECT_FALSE(first->isCaching);
    EXPECT_TRUE(Shown(first));
    Advance(3.0);  // the first close's check finds it open
    // About 6 s have passed since the first close, so its check at 5 s is over; the window was
    // open again from 3 s and survived it.
    ASSERT_EQ(Panels().Get<KeptWindow>(), first);

    Panels().Close("KeptWindow");
    Advance(4.9);
    ASSERT_EQ(Panels().Get<KeptWindow>(), first);
    // Taken while the window is still alive. The weak handle empties when the node is destroyed,
    // so it can be tested later without touching first, which dangles by then.
    engine::Weak<engine::Node> ui = first->panelTransform.Get();
    Advance(0.2);
    EXPECT_EQ(Panels().Get<KeptWindow>(), nullptr);
    EXPECT_FALSE(ui) << "its UI went with it";

    KeptWindow* second = Panels().Open<KeptWindow>();
    EXPECT_NE(second, nullptr);
    // The count proves the rebuilding; comparing pointers would not, since a new panel may be
    // given the old one's address.
    EXPECT_EQ(KeptWindow::inited, 2) << "built afresh";
}

TEST_F(PanelControllerTest, AnEarlierCheckDestroysAPanelClosedAgain) {
    KeptWindow* window = Panels().Open<KeptWindow>();
    Panels().Close("KeptWindow");  // check due at 5 s
    const double closedAt = Now();
    Advance(1.0);
    Panels().Open<KeptWindow>();
    Advance(1.0);
    Panels().Close("KeptWindow");  // its own check would be due at 7 s
    while (Now() - closedAt < 4.95) eng->RunFrame();
    // The window was closed again at about 2 s, so being destroyed at 5 s leaves it only some 3 s
    // after its latest close.
    EXPECT_EQ(Panels().Get<KeptWindow>(), window);
    Advance(0.1);
    EXPECT_EQ(Panels().Get<KeptWindow>(), nullptr) << "destroyed by the check of the first close";
}

TEST_F(PanelControllerTest, LoadingRouteBuildsTheScreenBehindTheLoadingScreenThenShowsIt) {
    HeavyScreen* screen = nullptr;
    // Opened from inside a frame, as a button would.
    eng->Post([&] { screen = Panels().Open<HeavyScreen>({std::any(7)}); });
    // The posted call runs inside this frame, so screen is still null until it returns.
    eng->RunFrame();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Panels().Get<HeavyScreen>(), nullptr) << "not registered before its UI exists";
    ASSERT_EQ(screen->ahead.size(), 1u) << "its work behind the loading screen started with the opening";
    EXPECT_EQ(std::any_cast<int>(screen->ahead[0]), 7);
    EXPECT_FALSE(screen->builtAhead) << "that work starts before the screen is built";
    auto* loading = Panels().Get<LoadingPanel>();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(Shown(loading)) << "the frame just drawn showed the loading screen";
    EXPECT_EQ(loading->panelTransform->Parent(), &Layer("CanvasTips"));

    // Built and drawn twice behind the loading screen, so its first frame seen only draws.
    eng->RunFrame();
    EXPECT_EQ(Panels().Get<HeavyScreen>(), screen);
    EXPECT_EQ(screen->panelTransform->Parent(), &Layer("Canvas"));
    EXPECT_TRUE(Shown(loading));
    eng->RunFrame();
    EXPECT_TRUE(Shown(loading));

    // The fourth frame makes the swap: the first opened the loading screen, the second built the
    // heavy one and the third drew it once more.
    eng->RunFrame();
    EXPECT_TRUE(Shown(screen));
    EXPECT_FALSE(Shown(loading));
    EXPECT_TRUE(loading->isCaching) << "the loading screen is kept for the next heavy screen";

    // Reopened while kept, it keeps the background it had.
    const int bg = loading->bgId;
    Panels().Close("HeavyScreen");
    eng->RunFrame();
    Panels().Open<HeavyScreen>();
    EXPECT_EQ(Panels().Get<LoadingPanel>(), loading);
    EXPECT_EQ(loading->bgId, bg);
}

TEST_F(PanelControllerTest, AScreenThatCannotBeBuiltLeavesNeitherItNorTheLoadingScreen) {
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    // Held weakly because the controller deletes the half-made panel during the following frames,
    // when a plain pointer would dangle.
    engine::Weak<PanelBase> broken = Panels().Open<BrokenScreen>();
    eng->RunFrame();
    eng->RunFrame();
    engine::Log::SetSink({});
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Panel/NoSuchPanel"), std::string::npos) << errors.back();
    EXPECT_FALSE(broken) << "the half-made panel is gone";
    EXPECT_EQ(Panels().Get<BrokenScreen>(), nullptr);
    EXPECT_FALSE(Shown(Panels().Get<LoadingPanel>())) << "the loading screen does not stay up";
    EXPECT_EQ(BrokenScreen::held, 0) << "what its set-up took is given back";
    // Without the loading route the exception comes straight out of Open, and the clean-up must
    // already have run when the caller receives it. BrokenScreen's Open threw nothing; its failure
    // was logged.
    EXPECT_THROW(Panels().Open<ThrowingWindow>(), std::runtime_error);
    EXPECT_EQ(ThrowingWindow::held, 0);
    EXPECT_EQ(Panels().Get<ThrowingWindow>(), nullptr);
}

TEST_F(PanelControllerTest, LoadingScreenPicksABackgroundInTheGlobalRangeAndOneDecoration) {
    // Both ends belong to the range, so 3 and 5 must give the ids 3, 4 and 5.
    CommonData::Instance().GlobalTable["BGsmallID"].param1 = "3";
    CommonData::Instance().GlobalTable["BGbigId"].param1 = "5";
    // Without a loader there is no picture to fetch: the screen keeps its own colour.
    LoaderManager::Instance().loader.reset();
    std::set<int> seen;
    // If the three ids are equally likely, 30 rounds miss one of them with a chance of about 3 x
    // (2/3)^30, or 1.6 in 100000.
    for (int round = 0; round < 30; ++round) {
        LoadingPanel* panel = Panels().Open<LoadingPanel>();
        seen.insert(panel->bgId);
        engine::Node& bg = panel->panelTransform->Get("BG");
        int active = 0;
        for (auto& child : bg.Children()) active += child->ActiveSelf();
        EXPECT_EQ(active, 1);
        // Destroyed outright, because a closed loading screen is kept and would come back with the
        // same background, leaving only one id seen.
        panel->Destroy(panel, "LoadingPanel");
        eng->RunFrame();
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST_F(PanelControllerTest, PressTweenDipsToNinetyPercentAndBackThenCallsBack) {
    KeptWindow* window = Panels().Open<KeptWindow>();
    engine::Node* node = window->panelTransform->CreateChild("Button");
    node->SetLocalScale({2, 2});
    auto* button = node->AddComponent<engine::Button>();
    int calls = 0;
    window->OnClickEventForButton(button, [&] { ++calls; });
    node->SetLocalScale({3, 3});  // the scale remembered is the one when the handler was added
    // Invoked directly, so the test needs neither a pointer event nor a raycast to reach the
    // button.
    button->onClick.Invoke();
    Advance(0.1);
    // 90 percent of the remembered 2 is 1.8; the scale at the time of the click, 3, would have
    // given 2.7.
    EXPECT_NEAR(node->localScale().x, 1.8f, 1e-3);
    EXPECT_NEAR(node->localScale().y, 1.8f, 1e-3);
    EXPECT_EQ(calls, 0);
    Advance(0.1);
    EXPECT_NEAR(node->localScale().x, 2.0f, 1e-3);
    EXPECT_EQ(calls, 1);
}

TEST(HelperTest, SetActiveSwitchesOpacityInputAndRaycasts) {
    engine::Node n;
    auto* group = n.AddComponent<engine::CanvasGroup>();
    // Switched off before on, so the second half has to restore all three values; Shown above
    // relies on them moving together.
    Helper::SetActive(group, false);
    EXPECT_EQ(group->alpha(), 0.f);
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    Helper::SetActive(group, true);
    EXPECT_EQ(group->alpha(), 1.f);
    EXPECT_TRUE(group->interactable());
    EXPECT_TRUE(group->blocksRaycasts());
}

}  // namespace

TEST_F(PanelControllerTest, DestroyingAPanelWorksWithEveryLoaderAndKeepsTheAtlasesOnScreen) {
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    // Something on screen from the shared dress atlas, as the dress screen will have.
    SpritePtr onScreen = LoaderManager::Instance().loader->LoadDressCommonSprite("btn_close");
    ASSERT_TRUE(onScreen);
    // Round 0 keeps the loader already in place; rounds 1 and 2 replace it before the window is
    // opened, so opening and destroying use the same one.
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 1) LoaderManager::Instance().loader = std::make_unique<ResourcesLoader>();
        if (kind == 2) LoaderManager::Instance().loader = std::make_unique<EditorLoader>();
        // Weak, so that it empties when the panel is destroyed and the check below can see it.
        engine::Weak<PanelBase> window = Panels().Open<PlainWindow>();
        ASSERT_TRUE(window) << kind;
        Panels().Close("PlainWindow");
        for (int i = 0; i < 3; ++i) eng->RunFrame();
        EXPECT_FALSE(window) << "destroyed on closing, loader " << kind;
        EXPECT_TRUE(errors.empty()) << "loader " << kind << ": " << (errors.empty() ? "" : errors.front());
    }
    engine::Log::SetSink({});
    LoaderManager::Instance().loader = std::make_unique<AtlasLoader>();
    SpritePtr again = LoaderManager::Instance().loader->LoadDressCommonSprite("btn_close");
    ASSERT_TRUE(again);
    // Textures are compared, not sprites: the loader is a new object, yet it must hand back the
    // texture that onScreen has held through all three rounds.
    EXPECT_EQ(again->texture, onScreen->texture) << "the atlas on screen was not loaded a second time";
}
