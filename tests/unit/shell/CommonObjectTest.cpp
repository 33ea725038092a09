/*
 * Checks the background music and the burst drawn at a press, by driving one CommonObject with
 * posted pointer events and simulated frames. The fixture puts an AudioSource and then the
 * component on the scene's root, and the tests read its rings, sparks and particle node directly.
 * A test that wants a burst calls InsClickPtc first, because a press before that has nothing to
 * show.
 */
#include <gtest/gtest.h>

#include "PanelTestScene.h"
#include "core/EventCenter.h"
#include "data/GameData.h"
#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "shell/CommonObject.h"

namespace {

class CommonObjectTest : public paneltest::PanelScene {
protected:
    void SetUp() override {
        PanelScene::SetUp();
        // Taken before the component exists, so the count after its destruction can be compared
        // with whatever else already listens to Music.
        listenersBefore = EventCenter::ListenerCount(EventType::Music);
        auto* source = root->AddComponent<engine::AudioSource>();
        source->clip = "Audio/bgm";
        common = root->AddComponent<CommonObject>();
    }
    // Runs exactly one frame, for the Down; the Up stays queued until the caller's next frame.
    void Press(float x, float y) {
        eng->PostPointer(engine::PointerAction::Down, x, y);
        eng->RunFrame();
        eng->PostPointer(engine::PointerAction::Up, x, y);
    }
    engine::Image* Ring(int i) { return i == 1 ? common->clickEff_1.Get() : common->clickEff_2.Get(); }

    CommonObject* common = nullptr;
    int listenersBefore = 0;
};

TEST_F(CommonObjectTest, MusicFollowsTheSwitchAtOnce) {
    EXPECT_EQ(CommonObject::_instance, common);
    EXPECT_TRUE(eng->AudioOut().MusicPlaying()) << "the switch starts on";
    EXPECT_NE(eng->AudioOut().CurrentMusic().find("bgm"), std::string::npos);
    CommonData::Instance().GameData().SetMusicSwitch(false);
    EXPECT_FALSE(eng->AudioOut().MusicPlaying()) << "stopped by the Music event, without a frame";
    CommonData::Instance().GameData().SetMusicSwitch(true);
    EXPECT_TRUE(eng->AudioOut().MusicPlaying());

    engine::Node::Destroy(common);
    eng->RunFrame();
    EXPECT_EQ(EventCenter::ListenerCount(EventType::Music), listenersBefore) << "the listener goes with it";
    EXPECT_EQ(CommonObject::_instance, nullptr);
}

TEST_F(CommonObjectTest, PressBeforeTheParticleExistsDoesNothing) {
    std::vector<std::string> errors;
    engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    Press(200, 300);
    Advance(1.5);
    // The sink holds a reference to the local errors, so it is replaced before the vector goes out
    // of scope.
    engine::Log::SetSink({});
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(CommonObjectTest, SecondPressRestartsTheBurstFromAFullReset) {
    common->InsClickPtc(&Layer("CanvasTips"));
    engine::Node* ptc = common->clickPtc.Get();
    ASSERT_NE(ptc, nullptr);
    ASSERT_EQ(common->clickStars.size(), ptc->ChildCount() - 2);
    // With no sparks the loops below would pass without checking anything.
    ASSERT_FALSE(common->clickStars.empty());
    EXPECT_EQ(ptc->Position(), (engine::Vec2{1920, 1920})) << "parked out of view";

    Press(300, 500);
    Advance(0.2);
    // Shows that the first burst really grew the ring past 0.6, so a value under 0.52 after the
    // second press means a reset.
    EXPECT_GT(Ring(1)->node()->localScale().x, 0.6f);

    Press(700, 1200);  // 0.2 s after the first
    // Read after Press has run its frame, so times measured from here start slightly after the
    // press itself.
    const double second = Now();
    EXPECT_EQ(ptc->Position(), eng->ScreenToWorld(700, 1200));
    EXPECT_LT(Ring(1)->node()->localScale().x, 0.52f) << "ring 1 grows again from half size";
    EXPECT_LT(Ring(2)->node()->localScale().x, 0.05f) << "ring 2 grows again from nothing";
    EXPECT_FLOAT_EQ(Ring(1)->color().a, 0.5f);
    EXPECT_FLOAT_EQ(Ring(2)->color().a, 1.f);
    for (auto& s : common->clickStars) {
        EXPECT_LT(s->node()->localPosition().Length(), 40.f) << "sparks start again from the centre";
        EXPECT_FLOAT_EQ(s->color().a, 1.f);
        const float r = s->node()->localScale().x;
        EXPECT_GE(r, 0.3f);
        EXPECT_LE(r, 1.0f);
        EXPECT_EQ(r, s->node()->localScale().y);
    }

    // 0.8 s after the first press its ring fade would be well under way; it never started.
    while (Now() - second < 0.6) eng->RunFrame();
    EXPECT_FLOAT_EQ(Ring(1)->color().a, 0.5f);
    EXPECT_FLOAT_EQ(Ring(2)->color().a, 1.f);
    for (auto& s : common->clickStars) EXPECT_FLOAT_EQ(s->color().a, 1.f);

    // The second burst runs its own course: rings gone at 1.0 s, sparks at 1.0 s, flights end at 1.2 s.
    while (Now() - second < 1.21) eng->RunFrame();
    EXPECT_NEAR(Ring(1)->color().a, 0.f, 1e-4);
    EXPECT_NEAR(Ring(2)->color().a, 0.f, 1e-4);
    EXPECT_NEAR(Ring(1)->node()->localScale().x, 1.f, 1e-4);
    for (auto& s : common->clickStars) {
        EXPECT_NEAR(s->color().a, 0.f, 1e-4);
        const float d = s->node()->localPosition().Length();
        // The accepted distances run a tenth beyond 150 and 249, so rounding at either end does
        // not fail the check.
        EXPECT_GE(d, 149.9f);
        EXPECT_LE(d, 249.1f);
    }
}

TEST_F(CommonObjectTest, BurstRepeatsFromTheEngineSeed) {
    common->InsClickPtc(&Layer("CanvasTips"));
    auto burst = [&] {
        engine::Random::SetSeed(99);
        Press(540, 960);
        // Runs past the 1.2 s at which the flights end, so the values read are final and the next
        // burst starts with nothing still moving.
        Advance(1.3);
        std::vector<float> out;
        for (auto& s : common->clickStars) {
            out.push_back(s->node()->localScale().x);
            out.push_back(s->node()->localPosition().x);
            out.push_back(s->node()->localPosition().y);
        }
        return out;
    };
    const auto a = burst();
    const auto b = burst();
    EXPECT_EQ(a, b);
}

}  // namespace
