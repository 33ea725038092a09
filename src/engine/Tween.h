#pragma once
// Tweens: values that move over time — scale, position, rotation, opacity — with easing, delays,
// loops (restart or yoyo, endless with -1) and sequences. Steps hand their unused time to the next
// step, so a sequence never drifts.
//
// A tween is bound to its target and to whatever it is linked to (SetLink); a sequence is bound
// to the targets of its steps as well. Once one of them is destroyed (from the moment Destroy is
// called on it or on a node above it) the tween ends quietly: no further step, no callback, no
// completion. Callbacks that reach into a panel or a cell link the sequence to it.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Node;
class Graphic;
class CanvasGroup;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InOutSine, OutBack };
enum class LoopType { Restart, Yoyo };

float Evaluate(Ease ease, float t);

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween& SetEase(Ease e) {
        ease_ = e;
        return *this;
    }
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
        loops_ = loops;
        loopType_ = type;
        return *this;
    }
    Tween& SetDelay(float seconds) {
        delay_ = seconds;
        return *this;
    }
    Tween& OnComplete(std::function<void()> f) {
        onComplete_ = std::move(f);
        return *this;
    }
    // Advance with real (unscaled) time instead of game time.
    Tween& SetUnscaled(bool unscaled) {
        unscaled_ = unscaled;
        return *this;
    }
    Tween& SetTarget(const Object* target);
    // Binds the tween to `owner` as well: it ends without calling back once the owner is gone.
    Tween& SetLink(const Object* owner);

    void Kill(bool complete = false);
    bool IsActive() const { return !killed_ && !finished_; }
    bool IsComplete() const { return finished_; }
    bool unscaled() const { return unscaled_; }
    float Duration() const { return duration_; }
    // The object it moves, compared by identity: a new object at the same address is another one.
    bool HasTarget(const Object* target) const {
        return hasTarget_ && target && target->InstanceId() == targetId_;
    }
    // Its target and everything it is linked to are still there and not on their way out.
    bool TargetAlive() const;

    // Advances by up to `dt` seconds; subtracts the time used and returns true once finished.
    bool Step(float& dt);
    // Back to the start of the first loop (used by sequences that loop).
    virtual void Rewind();

protected:
    explicit Tween(float duration) : duration_(duration < 0 ? 0 : duration) {}
    // First step: capture the starting value.
    virtual void Begin() {}
    // Eased progress 0..1.
    virtual void Apply(float /*t*/) {}
    // For sequences: advance children over raw time. Returns true when done.
    virtual bool Advance(float& dt);

    float duration_;
    float elapsed_ = 0, delayLeft_ = -1;
    float delay_ = 0;
    int loops_ = 1, loopsDone_ = 0;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::OutQuad;
    bool begun_ = false, finished_ = false, killed_ = false, unscaled_ = false;
    bool inSequence_ = false;  // run by its sequence, no longer by the manager
    std::function<void()> onComplete_;
    Weak<Object> target_;
    uint64_t targetId_ = 0;
    bool hasTarget_ = false;
    std::vector<Weak<Object>> links_;

    friend class Sequence;
    friend class TweenManager;
};
using TweenPtr = std::shared_ptr<Tween>;

class Sequence : public Tween {
public:
    Sequence() : Tween(0) { ease_ = Ease::Linear; }
    Sequence& Append(const TweenPtr& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> call);
    void Rewind() override;

protected:
    bool Advance(float& dt) override;

private:
    std::vector<TweenPtr> steps_;
    size_t current_ = 0;
};
using SequencePtr = std::shared_ptr<Sequence>;

class TweenManager {
public:
    // Starts running a tween (tweens made through the factories below are added already).
    TweenPtr Add(TweenPtr t);
    void Update(float dt, float unscaledDt);
    // Kills every tween on `target`; with complete, each jumps to its end first.
    int Kill(const Object* target, bool complete = false);
    void KillAll();
    size_t ActiveCount() const;

private:
    std::vector<TweenPtr> tweens_;
    std::vector<TweenPtr> incoming_;
    bool updating_ = false;
};

// Factories; each tween starts on the next tween update of the current engine.
namespace Tweens {
TweenPtr Scale(Node* node, Vec2 to, float duration);
TweenPtr Scale(Node* node, float to, float duration);
// Moves the pivot in the parent's local space.
TweenPtr LocalMove(Node* node, Vec2 to, float duration);
TweenPtr AnchorMove(Node* node, Vec2 to, float duration);
TweenPtr Move(Node* node, Vec2 worldTo, float duration);
TweenPtr Rotate(Node* node, float degreesTo, float duration);
TweenPtr Fade(Graphic* graphic, float alphaTo, float duration);
TweenPtr Fade(CanvasGroup* group, float alphaTo, float duration);
TweenPtr ColorTo(Graphic* graphic, Color to, float duration);
// A tween of a plain value through a setter; `target` ends it when gone.
TweenPtr Value(const Object* target, float from, float to, float duration, std::function<void(float)> set);
[[nodiscard]] SequencePtr MakeSequence();
// Without an engine running the tween is only built; Add puts it on a manager.
int Kill(const Object* target, bool complete = false);
}  // namespace Tweens

}  // namespace engine
