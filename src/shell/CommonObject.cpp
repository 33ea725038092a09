/*
 * Runs the game-wide music, sound effects and touch burst from the one instance that Awake
 * publishes in _instance. An effect takes two stages: the static Play only records a request, and
 * the next Update turns the recorded one into sound. Update then restarts ClickRoutine on a new
 * pointer press, animating the nodes that InsClickPtc instantiated. Until InsClickPtc has run, the
 * weak references are empty and a press draws nothing.
 */
#include "shell/CommonObject.h"

#include <cmath>
#include <stdexcept>

#include "core/EventCenter.h"
#include "data/CommonData.h"
#include "data/GameData.h"
#include "engine/Audio.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Template.h"
#include "engine/Tween.h"

void CommonObject::Awake() {
    _instance = this;
    bg = node()->GetComponent<engine::AudioSource>();
    EventCenter::AddListener(EventType::Music, this, &CommonObject::SetBGSwitch);
    SetBGSwitch(CommonData::Instance().GameData().MusicSwitch());
    // The hook captures no instance: it goes through the static Play, which does nothing while
    // _instance is null.
    engine::Button::onAnyClick = [](engine::Button&) { Play(SoundEffect::Tap); };
}

void CommonObject::OnDestroy() {
    EventCenter::RemoveListener(EventType::Music, this, &CommonObject::SetBGSwitch);
    engine::Button::onAnyClick = nullptr;
    // Cleared only if it still points here, so an instance that has already taken over stays
    // registered.
    if (_instance == this) _instance = nullptr;
}

void CommonObject::SetBGSwitch(bool active) {
    engine::AudioSource* source = bg.Get();
    if (!source) return;
    if (!active)
        source->Stop();
    else if (!source->isPlaying())
        // The switch is announced on every assignment; music already playing carries on.
        source->Play();
}

void CommonObject::InsClickPtc(engine::Node* parent) {
    if (!parent) throw std::invalid_argument("InsClickPtc needs a parent node");
    auto tpl = engine::Template::Load("Effect/clickPtc");
    if (!tpl) throw std::runtime_error("no template at \"Effect/clickPtc\"");
    engine::Node* root = tpl->Instantiate(parent);
    clickPtc = root;
    clickEff_1 = root->Get("img_1").GetComponent<engine::Image>();
    clickEff_2 = root->Get("img_2").GetComponent<engine::Image>();
    clickStars.clear();
    // The first two children are taken to be the rings, so the template must keep them ahead of
    // the sparks.
    for (size_t i = 2; i < root->ChildCount(); ++i)
        clickStars.emplace_back(root->GetChild(i)->GetComponent<engine::Image>());
    const float h = static_cast<float>(engine::Engine::Current()->ScreenHeight());
    // On a portrait screen the height exceeds the width, so x lies past the right edge: 1080 x
    // 1920 gives x = 1920.
    root->SetPosition({h, h});
}

void CommonObject::SetActive(bool isShow) {
    if (engine::Node* n = clickPtc.Get()) n->SetActive(isShow);
}

const char* CommonObject::ClipOf(SoundEffect effect) {
    switch (effect) {
        case SoundEffect::Tap:
            return "Audio/sfx_tap";
        case SoundEffect::PutOn:
            return "Audio/sfx_puton";
        case SoundEffect::Delete:
            return "Audio/sfx_delete";
        case SoundEffect::Drop:
            return "Audio/sfx_drop";
        case SoundEffect::Shutter:
            return "Audio/sfx_shutter";
        case SoundEffect::Save:
            return "Audio/sfx_save";
        case SoundEffect::Unlock:
            return "Audio/sfx_unlock";
    }
    return "";
}

void CommonObject::Play(SoundEffect effect) {
    CommonObject* self = _instance;
    if (!self) return;
    // The enum order is the priority: Tap and PutOn in one frame leave PutOn, whichever came
    // first. The pending_ test lets a first request replace the effect left over from an earlier
    // frame, which is not reset after playing.
    if (!self->pending_ || effect > self->pendingEffect_) self->pendingEffect_ = effect;
    self->pending_ = true;
}

void CommonObject::PlayPending() {
    if (!pending_) return;
    // Cleared before the checks below, so a request made while the switch is off is dropped
    // instead of sounding late once it is turned on.
    pending_ = false;
    if (!CommonData::Instance().GameData().MusicSwitch()) return;
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) return;
    const char* clip = ClipOf(pendingEffect_);
    if (auto file = engine::Resources::Find(clip))
        eng->AudioOut().PlayEffect(*file, kEffectVolume);
    else
        engine::Log::Warning(std::string("audio: sound ") + clip + " not found");
}

void CommonObject::Update() {
    // Taps reach their handlers before updates run: what a tap asked for plays in its own frame.
    PlayPending();
    engine::Engine* eng = engine::Engine::Current();
    if (!eng->PointerDownThisFrame()) return;
    // A burst still waiting would otherwise wake up and fade the rings and sparks of the new one.
    if (clickTween.Valid() && !clickTween.Done()) StopRoutine(clickTween);
    clickTween = StartRoutine(ClickRoutine(), "ClickPtc");
}

namespace {
// Fades run on the image, moves and scales on its node, so both targets have to be cleared before
// a burst can be restarted.
void KillOn(engine::Image* image) {
    if (!image) return;
    engine::Tweens::Kill(image);
    engine::Tweens::Kill(image->node());
}
}  // namespace

// Timed so that everything vanishes together: the rings fade from 0.7 s to 1.0 s, the sparks from
// 0.85 s to 1.0 s, while their 1.2 s flight is still under way.
engine::Routine CommonObject::ClickRoutine() {
    engine::Image* ring1 = clickEff_1.Get();
    engine::Image* ring2 = clickEff_2.Get();
    engine::Node* ptc = clickPtc.Get();
    if (!ring1 || !ring2 || !ptc) co_return;

    KillOn(ring1);
    KillOn(ring2);
    for (auto& s : clickStars) KillOn(s.Get());
    engine::Tweens::Kill(ptc);
    ptc->SetPosition(engine::Engine::Current()->PointerPosition());

    for (auto& weak : clickStars) {
        engine::Image* spark = weak.Get();
        if (!spark) continue;
        engine::Node* n = spark->node();
        n->SetLocalPosition({0, 0});
        spark->SetColor(engine::Color::White());
        const float r = engine::Random::Range(0.3f, 1.0f);
        n->SetLocalScale({r, r});
        const float degrees = static_cast<float>(engine::Random::Range(0, 360));
        const float rad = degrees * 3.14159265358979f / 180.f;
        const engine::Vec2 up = n->Up();
        // Turns the node's up vector anticlockwise by the random angle: up (0, 1) at 90 degrees
        // gives (-1, 0), a flight to the left.
        const engine::Vec2 dir{up.x * std::cos(rad) - up.y * std::sin(rad),
                               up.x * std::sin(rad) + up.y * std::cos(rad)};
        const float d = static_cast<float>(engine::Random::Range(150, 250));
        engine::Tweens::LocalMove(n, dir * d, kSparkFlight);
    }

    ring1->node()->SetPosition(ptc->Position());
    ring1->node()->SetLocalScale({0.5f, 0.5f});
    ring1->SetColor(engine::Color::White().WithAlpha(0.5f));
    ring2->node()->SetLocalScale({0, 0});
    ring2->SetColor(engine::Color::White());
    engine::Tweens::Scale(ring1->node(), 1.0f, kRingGrow);
    engine::Tweens::Scale(ring2->node(), 1.0f, kRingGrow);

    co_await engine::Seconds(kRingHold);
    // The references are read again after each wait, because the nodes may have been destroyed
    // meanwhile and the pointers taken at the top would dangle.
    if (auto* r = clickEff_1.Get()) engine::Tweens::Fade(r, 0, kRingFade);
    if (auto* r = clickEff_2.Get()) engine::Tweens::Fade(r, 0, kRingFade);

    co_await engine::Seconds(kSparkHold);
    for (auto& weak : clickStars)
        if (engine::Image* spark = weak.Get()) engine::Tweens::Fade(spark, 0, kSparkFade);
}
