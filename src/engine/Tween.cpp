/*
 * Moves values over time along easing curves, alone or as steps of a sequence, and calls back when
 * they end. The manager's Update hands each tween its time through Step, which deals with dead
 * targets and the delay before Advance turns time into Apply calls. Time is passed by reference
 * and whatever a tween uses is taken out of it, so a sequence can give the rest to its next step.
 * The factories register each new tween with the current engine's manager at once, and appending
 * it to a sequence takes it away from there.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"

namespace engine {

// Clamps only the input: OutBack goes past 1 on its way, for example to about 1.09 at t = 0.5, so
// the values applied can overshoot the target.
float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutSine:
            return -(std::cos(3.14159265f * t) - 1) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
        }
    }
    return t;
}

Tween& Tween::SetTarget(const Object* target) {
    target_ = const_cast<Object*>(target);
    targetId_ = target ? target->InstanceId() : 0;
    // Kept apart from target_ so that TargetAlive can tell a tween that never had a target, which
    // may run, from one whose target has died.
    hasTarget_ = target != nullptr;
    return *this;
}

Tween& Tween::SetLink(const Object* owner) {
    // A link to something already gone ends the tween at its next step, like a dead target.
    if (owner) links_.emplace_back(const_cast<Object*>(owner));
    return *this;
}

bool Tween::TargetAlive() const {
    if (hasTarget_ && !target_.Live()) return false;
    for (const auto& l : links_)
        if (!l.Live()) return false;
    return true;
}

// With `complete`, applies the end values and reports completion, unless the target is gone;
// otherwise the values stay where they are. Calling Advance directly skips this tween's own delay.
void Tween::Kill(bool complete) {
    if (killed_ || finished_) return;
    if (complete && TargetAlive()) {
        // The start value must be read even if the tween never ran, since Apply interpolates from
        // it.
        if (!begun_) {
            Begin();
            begun_ = true;
        }
        float big = 1e9f;
        // Jump to the end of the last loop.
        loops_ = loops_ < 0 ? loopsDone_ + 1 : loops_;
        Advance(big);
        if (killed_) return;  // a step's callback destroyed what the sequence is bound to
        finished_ = true;
        if (onComplete_) GuardedCall([] { return std::string("tween completion"); }, [&] { onComplete_(); });
    }
    killed_ = true;
}

void Tween::Rewind() {
    elapsed_ = 0;
    loopsDone_ = 0;
    // A negative value means the delay has not started; Step then refills it from delay_.
    delayLeft_ = -1;
    finished_ = false;
    // begun_ stays set, so a replay starts from the value read the first time, not from where the
    // target is now.
    if (begun_) Apply(Evaluate(ease_, 0));
}

// Returns true once the last loop is done, with unused time left in dt. With a duration of 0.5,
// two loops and a dt of 0.7, the first pass takes 0.5 and the second gets 0.2, ending at t = 0.4.
bool Tween::Advance(float& dt) {
    // One loop at a time; yoyo loops run backwards on odd passes.
    while (true) {
        if (duration_ <= 0) {
            Apply(loopType_ == LoopType::Yoyo && (loopsDone_ % 2) ? 0.f : 1.f);
        } else {
            const float left = duration_ - elapsed_;
            const float used = std::min(left, dt);
            elapsed_ += used;
            dt -= used;
            float t = elapsed_ / duration_;
            // Time is mirrored before easing, so the way back retraces the same curve.
            if (loopType_ == LoopType::Yoyo && (loopsDone_ % 2)) t = 1 - t;
            Apply(Evaluate(ease_, t));
            if (elapsed_ < duration_) return false;
        }
        ++loopsDone_;
        // A negative loops_ is endless, and 0 counts as one pass.
        if (loops_ >= 0 && loopsDone_ >= std::max(1, loops_)) return true;
        elapsed_ = 0;
        if (duration_ <= 0 && loops_ < 0) return false;  // an endless zero-length loop must not spin
        // Going round again with no time left would apply t = 0 and overwrite the end value just
        // set.
        if (dt <= 0) return false;
    }
}

// Returns true when the tween is over for whatever reason, including being killed, so callers must
// look at the flags to tell completion from death.
bool Tween::Step(float& dt) {
    if (killed_ || finished_) return true;
    if (!TargetAlive()) {
        killed_ = true;
        return true;
    }
    if (delayLeft_ < 0) delayLeft_ = delay_;
    if (delayLeft_ > 0) {
        const float used = std::min(delayLeft_, dt);
        delayLeft_ -= used;
        // Only what the delay leaves over reaches Advance: a delay of 0.3 and a dt of 0.5 leave
        // 0.2.
        dt -= used;
        if (delayLeft_ > 0) return false;
    }
    // Begin waits until the delay has passed, so the start value is the one left by whatever ran
    // in the meantime, such as earlier steps of a sequence.
    if (!begun_) {
        begun_ = true;
        Begin();
    }
    if (!Advance(dt)) return false;
    if (killed_) return true;  // a sequence whose step lost its target
    // Set before the callback, so a Kill of this tween from inside it returns at once.
    finished_ = true;
    if (onComplete_) GuardedCall([] { return std::string("tween completion"); }, [&] { onComplete_(); });
    return true;
}

// --- sequences --------------------------------------------------------------------------------

Sequence& Sequence::Append(const TweenPtr& t) {
    if (!t) return *this;
    // A tween in a sequence is run by the sequence, not by the manager (the factories have already
    // put it there): it waits its turn.
    t->inSequence_ = true;
    t->killed_ = false;
    // What a step moves, the sequence is bound to: its later steps and callbacks belong to it.
    if (t->hasTarget_) links_.push_back(t->target_);
    links_.insert(links_.end(), t->links_.begin(), t->links_.end());
    steps_.push_back(t);
    // An endless step counts as one pass; a delay of 0.5 with three loops of 1 second adds 3.5.
    // Delay and loops set on the step after this are not in the total.
    duration_ += t->delay_ + t->duration_ * static_cast<float>(std::max(1, t->loops_));
    return *this;
}

namespace {
class IntervalTween : public Tween {
public:
    explicit IntervalTween(float s) : Tween(s) {}
};
class CallbackTween : public Tween {
public:
    explicit CallbackTween(std::function<void()> f) : Tween(0), call_(std::move(f)) {}
    void Apply(float) override {
        if (!called_) {
            called_ = true;
            GuardedCall([] { return std::string("sequence callback"); }, [&] { call_(); });
        }
    }
    void Rewind() override {
        Tween::Rewind();
        // Cleared after Tween::Rewind, which applies a begun tween at its start: cleared before,
        // rewinding a callback already made would make it again.
        called_ = false;
    }

private:
    std::function<void()> call_;
    bool called_ = false;
};
}  // namespace

Sequence& Sequence::AppendInterval(float seconds) {
    return Append(std::make_shared<IntervalTween>(seconds));
}
Sequence& Sequence::AppendCallback(std::function<void()> call) {
    return Append(std::make_shared<CallbackTween>(std::move(call)));
}

void Sequence::Rewind() {
    Tween::Rewind();
    current_ = 0;
    for (auto& s : steps_) s->Rewind();
}

// Runs as many steps as the time allows, so several short ones can finish in one call. Returning
// true with killed_ set makes Step leave out the completion callback.
bool Sequence::Advance(float& dt) {
    while (true) {
        while (current_ < steps_.size()) {
            // Checked before every step: an earlier step's callback may have destroyed what the
            // sequence is bound to, and the steps after it must not run.
            if (!TargetAlive()) {
                killed_ = true;
                return true;
            }
            Tween& step = *steps_[current_];
            if (!step.Step(dt)) return false;
            // A step that lost its target ends the whole sequence, while one killed with its
            // target still alive is merely passed over.
            if (step.killed_ && !step.finished_ && !step.TargetAlive()) {
                killed_ = true;
                return true;
            }
            ++current_;
        }
        ++loopsDone_;
        if (loops_ >= 0 && loopsDone_ >= std::max(1, loops_)) return true;
        if (steps_.empty() || dt <= 0) {
            if (!steps_.empty()) {
                // Rewind clears the loop count, so it is saved around the call; otherwise a
                // limited number of loops would never be reached.
                const int done = loopsDone_;
                Rewind();
                loopsDone_ = done;
            }
            // Without steps, a sequence with a loop limit ends here, while an endless one stays
            // active.
            return steps_.empty() ? loops_ >= 0 : false;
        }
        const int done = loopsDone_;
        Rewind();
        loopsDone_ = done;
    }
}

// --- manager ----------------------------------------------------------------------------------

TweenPtr TweenManager::Add(TweenPtr t) {
    // Tweens added from a callback during Update wait in incoming_, so tweens_ does not grow under
    // the loop and they get their first step in the next Update.
    if (t) (updating_ ? incoming_ : tweens_).push_back(t);
    return t;
}

void TweenManager::Update(float dt, float unscaledDt) {
    updating_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenPtr t = tweens_[i];
        if (t->inSequence_) continue;
        // A fresh copy for each tween, because Step uses it up.
        float d = t->unscaled() ? unscaledDt : dt;
        t->Step(d);
    }
    updating_ = false;
    std::erase_if(tweens_, [](const TweenPtr& t) { return t->inSequence_ || !t->IsActive(); });
    for (auto& t : incoming_) tweens_.push_back(std::move(t));
    incoming_.clear();
}

int TweenManager::Kill(const Object* target, bool complete) {
    int n = 0;
    for (auto* list : {&tweens_, &incoming_})
        for (size_t i = 0; i < list->size(); ++i) {
            TweenPtr t = (*list)[i];
            if (t->HasTarget(target) && t->IsActive() && !t->inSequence_) {
                t->Kill(complete);
                ++n;
            }
        }
    // During Update nothing is erased here, as that would shift the indices of its loop; it
    // removes the dead ones itself afterwards.
    if (!updating_) std::erase_if(tweens_, [](const TweenPtr& t) { return !t->IsActive(); });
    return n;
}

void TweenManager::KillAll() {
    for (auto& t : tweens_) t->Kill();
    for (auto& t : incoming_) t->Kill();
    if (!updating_) tweens_.clear();
    incoming_.clear();
}

size_t TweenManager::ActiveCount() const {
    const auto running = [](auto& t) { return t->IsActive() && !t->inSequence_; };
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), running) +
                               std::count_if(incoming_.begin(), incoming_.end(), running));
}

// --- factories --------------------------------------------------------------------------------

namespace {
template <typename T>
class ValueTween : public Tween {
public:
    ValueTween(float duration, std::function<T()> get, std::function<void(const T&)> set, T to)
        : Tween(duration), get_(std::move(get)), set_(std::move(set)), to_(to) {}
    // Read when the tween starts, not when it is made, so it follows changes made before then.
    void Begin() override { from_ = get_(); }
    void Apply(float t) override {
        if constexpr (std::is_same_v<T, float>)
            set_(Lerp(from_, to_, t));
        else if constexpr (std::is_same_v<T, Vec2>)
            set_(Vec2::Lerp(from_, to_, t));
        else
            set_(Color{Lerp(from_.r, to_.r, t), Lerp(from_.g, to_.g, t), Lerp(from_.b, to_.b, t),
                       Lerp(from_.a, to_.a, t)});
    }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T from_{}, to_;
};

template <typename T>
TweenPtr Make(const Object* target, float duration, std::function<T()> get, std::function<void(const T&)> set,
              T to) {
    // The getter and setter hold raw pointers, so the target set next is what makes Step stop
    // before using a destroyed object. Without a current engine the tween is returned
    // unregistered, and the caller has to step it.
    auto t = std::make_shared<ValueTween<T>>(duration, std::move(get), std::move(set), to);
    t->SetTarget(target);
    if (Engine* e = Engine::Current()) e->Tweens().Add(t);
    return t;
}
}  // namespace

TweenPtr Tweens::Scale(Node* n, Vec2 to, float d) {
    return Make<Vec2>(
        n, d, [n] { return n->localScale(); }, [n](const Vec2& v) { n->SetLocalScale(v); }, to);
}
TweenPtr Tweens::Scale(Node* n, float to, float d) {
    return Scale(n, Vec2{to, to}, d);
}
TweenPtr Tweens::LocalMove(Node* n, Vec2 to, float d) {
    return Make<Vec2>(
        n, d, [n] { return n->localPosition(); }, [n](const Vec2& v) { n->SetLocalPosition(v); }, to);
}
TweenPtr Tweens::AnchorMove(Node* n, Vec2 to, float d) {
    return Make<Vec2>(
        n, d, [n] { return n->anchoredPosition(); }, [n](const Vec2& v) { n->SetAnchoredPosition(v); }, to);
}
TweenPtr Tweens::Move(Node* n, Vec2 to, float d) {
    return Make<Vec2>(
        n, d, [n] { return n->Position(); }, [n](const Vec2& v) { n->SetPosition(v); }, to);
}
// Interpolates the plain number with no wrapping: going from 350 to 10 passes through 180.
TweenPtr Tweens::Rotate(Node* n, float to, float d) {
    return Make<float>(
        n, d, [n] { return n->localRotation(); }, [n](const float& v) { n->SetLocalRotation(v); }, to);
}
TweenPtr Tweens::Fade(Graphic* g, float to, float d) {
    return Make<float>(
        g, d, [g] { return g->Alpha(); }, [g](const float& v) { g->SetAlpha(v); }, to);
}
TweenPtr Tweens::Fade(CanvasGroup* g, float to, float d) {
    return Make<float>(
        g, d, [g] { return g->alpha(); }, [g](const float& v) { g->SetAlpha(v); }, to);
}
TweenPtr Tweens::ColorTo(Graphic* g, Color to, float d) {
    return Make<Color>(
        g, d, [g] { return g->color(); }, [g](const Color& v) { g->SetColor(v); }, to);
}
// The target only bounds the tween's life and lets Kill find it; with a null target, anything
// `set` refers to must outlive the tween.
TweenPtr Tweens::Value(const Object* target, float from, float to, float d, std::function<void(float)> set) {
    return Make<float>(
        target, d, [from] { return from; }, [set](const float& v) { set(v); }, to);
}
// Registered while still empty, so steps should be appended before the next Update, which would
// end an empty sequence that is not endless.
SequencePtr Tweens::MakeSequence() {
    auto s = std::make_shared<Sequence>();
    if (Engine* e = Engine::Current()) e->Tweens().Add(s);
    return s;
}
int Tweens::Kill(const Object* target, bool complete) {
    Engine* e = Engine::Current();
    return e ? e->Tweens().Kill(target, complete) : 0;
}

}  // namespace engine
