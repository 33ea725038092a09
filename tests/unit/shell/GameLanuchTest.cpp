/*
 * Checks the start-up component: telling tablets from phones, choosing the loading artwork,
 * reading the tables, timing interstitials and opening the rate window. Each fixture test calls
 * Make itself, because language and screen must be set before the component is added, and then
 * drives the component with frames. The language override, CommonData and openRateAward outlive an
 * engine, so TearDown puts them back for the next test.
 */
#include <gtest/gtest.h>

#include "data/CommonData.h"
#include "engine/Canvas.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "shell/GameLanuch.h"

namespace {

TEST(GameLanuchTest, TabletIsAScreenWiderThanNineBySixteen) {
    struct Case {
        int w, h;
        bool pad;
    };
    const Case cases[] = {
        {1536, 2048, true},   {768, 1024, true},  // 3:4
        {1200, 1920, true},   {800, 1280, true},  // 10:16
        {1080, 1920, false},                      // the 9:16 the screens are laid out for
        {1080, 2340, false},  {1440, 3200, false},
        {720, 1280, false},   {1081, 1920, true},  // a hair wider fits the height: the same scale
        {46340, 46341, true},                      // no overflow
    };
    for (const auto& c : cases) EXPECT_EQ(GameLanuch::DetectPad(c.w, c.h), c.pad) << c.w << "x" << c.h;
}

// A launch component on a small tree like the scene's, over the shipped tables.
class LaunchFixtureTest : public ::testing::Test {
protected:
    void Make(int lang, int w = 1080, int h = 1920, float dpi = 420) {
        engine::Device::SetLanguageOverride(lang);
        engine::EngineConfig cfg = engine::EngineConfig::Headless(w, h, WARDROBE_SOURCE_DIR "/resources");
        cfg.dpi = dpi;
        eng = std::make_unique<engine::Engine>(cfg);
        engine::Device::SetScreen(w, h, dpi);
        CommonData::ResetInstance();
        // Built off the scene and adopted whole, so the canvas, scaler and artwork nodes already
        // exist when the component is added and when it joins the scene.
        auto built = std::make_unique<engine::Node>("CanvasRoot");
        engine::Node* canvas = built->CreateChild("Canvas");
        canvas->AddComponent<engine::Canvas>();
        scaler = canvas->AddComponent<engine::CanvasScaler>();
        engine::Node* loading = canvas->CreateChild("StartLoading");
        // Both pictures start hidden, so one found active was switched on by the component.
        loading->CreateChild("cn")->SetActive(false);
        loading->CreateChild("en")->SetActive(false);
        launch = built->AddComponent<GameLanuch>();
        root = eng->SceneRoot().AdoptChild(std::move(built));
    }
    void TearDown() override {
        // The engine owns the tree, so root, launch and scaler dangle from here on.
        eng.reset();
        engine::Device::SetLanguageOverride(-1);
        GameLanuch::openRateAward = nullptr;
        CommonData::ResetInstance();
    }
    std::unique_ptr<engine::Engine> eng;
    engine::Node* root = nullptr;
    GameLanuch* launch = nullptr;
    engine::CanvasScaler* scaler = nullptr;
};

TEST_F(LaunchFixtureTest, ChoosesTheLoadingArtworkByLanguage) {
    const std::pair<int, const char*> cases[] = {{40, "cn"}, {6, "cn"},  {41, "cn"},
                                                 {10, "en"}, {42, "en"}, {22, "en"}};
    for (auto [lang, shown] : cases) {
        // No frame follows Make, so the artwork must already be chosen when the tree has joined
        // the scene.
        Make(lang);
        EXPECT_TRUE(root->Get(std::string("Canvas/StartLoading/") + shown).ActiveSelf()) << lang;
        EXPECT_FALSE(
            root->Get(std::string("Canvas/StartLoading/") + (shown[0] == 'c' ? "en" : "cn")).ActiveSelf());
        EXPECT_EQ(GameLanuch::_instance, launch);
        EXPECT_FALSE(engine::Device::MultiTouchEnabled());
        // Make builds the new engine before its assignment frees the old one; releasing it here
        // keeps two from existing at once.
        eng.reset();
    }
}

TEST_F(LaunchFixtureTest, TabletMatchesScreenHeightWhateverItsDpi) {
    for (float dpi : {96.f, 264.f, 420.f}) {
        Make(10, 1536, 2048, dpi);
        EXPECT_TRUE(launch->IsPad) << dpi;
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 1.0f) << dpi;
        eng.reset();
    }
    // 1080 x 16 is 17280, less than 2340 x 9, which is 21060, so this is no tablet and the scaler
    // matches the width.
    Make(10, 1080, 2340, 420);
    EXPECT_FALSE(launch->IsPad);
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0.0f);
}

TEST_F(LaunchFixtureTest, StartRoutineLoadsTablesBeforeTheFirstUpdate) {
    Make(10);
    eng->RunFrame();
    EXPECT_FALSE(CommonData::Instance().GlobalTable.empty());
    EXPECT_FALSE(CommonData::Instance().LanguageData.empty());
    for (int i = 0; i < 5; ++i) eng->RunFrame();
    EXPECT_TRUE(launch->launched());
}

TEST_F(LaunchFixtureTest, InterstitialTimerCountsPlayTimeAndStandsStillWhileDue) {
    Make(10);
    eng->RunFrame();
    CommonData& common = CommonData::Instance();
    // Changed only after the first frame has loaded the tables, so that loading cannot write over
    // it.
    common.GlobalTable["InsertTime"].param1 = "1";
    // The 59 frames count as at most 5.9 s, not 29.5 s; by then the flag must be set and the timer
    // back at 0.
    for (int i = 0; i < 59; ++i) eng->RunFrame(0.5);  // only game time up to 0.1 s a frame counts
    EXPECT_TRUE(common.canPlayInsert);
    EXPECT_FLOAT_EQ(launch->insertTimer, 0.f);
    const float frozen = launch->insertTimer;
    eng->RunFrame();
    EXPECT_EQ(launch->insertTimer, frozen) << "the timer stands still while an interstitial is due";
    common.canPlayInsert = false;
    eng->RunFrame();
    EXPECT_GT(launch->insertTimer, 0.f);

    common.GlobalTable["InsertTime"].param1 = "0";
    eng->RunFrame();
    EXPECT_TRUE(common.canPlayInsert) << "with InsertTime 0 it is due at the next frame";
}

TEST_F(LaunchFixtureTest, ReturningAfterFiveSecondsOpensTheRateWindowOnce) {
    Make(10);
    int opened = 0;
    GameLanuch::openRateAward = [&] { ++opened; };
    eng->RunFrame(0.5);
    // Losing focus gets a frame of its own, whose 0.5 s does not count as absence: otherwise 4.99
    // would already pass the limit. The length of the second frame, which brings the focus back,
    // is the time away.
    auto away = [&](double seconds) {
        eng->PostFocus(false);
        eng->RunFrame(0.5);
        eng->PostFocus(true);
        eng->RunFrame(seconds);
    };
    away(5.0);
    EXPECT_EQ(opened, 0) << "isToStore clear: nothing opens";
    launch->isToStore = true;
    away(4.99);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(launch->isToStore) << "a short absence keeps the flag";
    away(5.0);
    EXPECT_EQ(opened, 1) << "exactly 5.0 s opens";
    EXPECT_FALSE(launch->isToStore);
    // The opening cleared the flag, so even a much longer absence opens nothing more.
    away(60.0);
    EXPECT_EQ(opened, 1);
}

TEST_F(LaunchFixtureTest, AFailedTableStepLeavesTheLoadingScreenWithAMessage) {
    Make(10);
    // Make creates no Error node; it is added hidden, so only the failure can show it.
    root->Get("Canvas/StartLoading").CreateChild("Error")->SetActive(false);
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    // Switched before the first frame, since the tables are read by frames and not by Make.
    engine::Resources::SetRoot(WARDROBE_TEST_DATA "/broken_tables");
    // Two seconds of frames after the failure: it is reported once, not once a frame.
    for (int i = 0; i < 120; ++i) eng->RunFrame();
    engine::Log::SetSink({});
    EXPECT_FALSE(launch->launched());
    EXPECT_TRUE(root->Get("Canvas/StartLoading/Error").ActiveSelf());
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    EXPECT_NE(errors[0].find("Table/global"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("line 3"), std::string::npos) << errors[0];
    // The global table failed on its third line: neither its first rows nor the tables read before
    // it were kept.
    EXPECT_TRUE(CommonData::Instance().GlobalTable.empty());
    EXPECT_TRUE(CommonData::Instance().DressTableData().empty());
}

}  // namespace
