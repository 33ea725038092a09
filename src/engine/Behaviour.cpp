/*
 * Drives the lifecycle callbacks of game behaviours and forwards their routines and delayed calls
 * to the engine's scheduler. The attach, activity and enable hooks all go through Live, which
 * compares the wanted state with live_ and runs the callbacks that lead from one to the other.
 * OnRemoved ends the life for good: once removed_ is set, Live does nothing and new routines or
 * delayed calls are refused.
 */
#include "engine/Behaviour.h"

#include "engine/Engine.h"
#include "engine/GuardedCall.h"
#include "engine/Node.h"
#include "engine/TypeName.h"

namespace engine {
namespace {
// typeid on the dereferenced pointer gives the dynamic type, so the label names the derived class.
std::string Where(const Behaviour* b, const char* what) {
    return std::string(what) + " of " + TypeName(typeid(*b)) + (b->node() ? " on " + b->node()->Path() : "");
}
}  // namespace

Behaviour::~Behaviour() = default;

bool Behaviour::ShouldBeLive() const {
    return enabled() && node() && node()->InScene() && node()->ActiveInHierarchy();
}

// Each hook looks at the state as it is now rather than at what the caller says changed: an
// earlier callback of the same change may already have moved or hidden the node again.
void Behaviour::OnAttached() {
    Live(ShouldBeLive());
}
void Behaviour::OnActiveChanged(bool) {
    Live(ShouldBeLive());
}
void Behaviour::OnEnabledChanged() {
    Live(ShouldBeLive());
}

void Behaviour::Live(bool live) {
    Engine* engine = Engine::Current();
    if (!engine || removed_) return;
    if (live && !awoken_) {
        // Set before Awake runs, because Awake may re-enter Live. If Awake disables its own
        // behaviour, the nested Live(false) finds live_ already false and returns; the outer call
        // then stops at the check below, so OnEnable is not run.
        awoken_ = true;
        engine->RegisterBehaviour(this);
        GuardedCall([&] { return Where(this, "Awake"); }, [&] { Awake(); });
        // Awake may have deactivated, moved or destroyed us.
        if (removed_ || IsDestroying() || !ShouldBeLive()) return;
    }
    if (live == live_) return;
    // Updated before the callback, so a nested call from OnEnable or OnDisable compares against
    // the new state.
    live_ = live;
    if (live) {
        GuardedCall([&] { return Where(this, "OnEnable"); }, [&] { OnEnable(); });
    } else {
        // Only routines stop here; delayed calls stay scheduled while disabled.
        StopAllRoutines();
        GuardedCall([&] { return Where(this, "OnDisable"); }, [&] { OnDisable(); });
    }
}

void Behaviour::OnRemoved() {
    if (removed_) return;
    Engine* engine = Engine::Current();
    if (live_) {
        live_ = false;
        if (engine) engine->Routines().StopAll(this);
        GuardedCall([&] { return Where(this, "OnDisable"); }, [&] { OnDisable(); });
    }
    // A behaviour that never awoke gets no OnDestroy.
    if (awoken_) GuardedCall([&] { return Where(this, "OnDestroy"); }, [&] { OnDestroy(); });
    removed_ = true;
    if (engine) {
        // Repeated because OnDisable and OnDestroy can still start routines: removed_ is set only
        // after both have run.
        engine->Routines().StopAll(this);
        engine->Routines().CancelAllInvokes(this);
        engine->UnregisterBehaviour(this);
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine, std::string name) {
    Engine* engine = Engine::Current();
    if (!engine || removed_) return {};
    return engine->Routines().Start(this, std::move(routine), std::move(name));
}
void Behaviour::StopRoutine(const RoutineHandle& handle) {
    if (Engine* e = Engine::Current()) e->Routines().Stop(handle);
}
void Behaviour::StopRoutine(const std::string& name) {
    if (Engine* e = Engine::Current()) e->Routines().Stop(this, name);
}
void Behaviour::StopAllRoutines() {
    if (Engine* e = Engine::Current()) e->Routines().StopAll(this);
}
void Behaviour::Invoke(std::string name, float seconds, std::function<void()> call) {
    // Like a routine, a delayed call asked of a behaviour already removed would outlive it.
    Engine* e = Engine::Current();
    if (e && !removed_) e->Routines().Invoke(this, std::move(name), seconds, std::move(call));
}
void Behaviour::CancelInvoke(const std::string& name) {
    if (Engine* e = Engine::Current()) e->Routines().CancelInvoke(this, name);
}
void Behaviour::CancelInvoke() {
    if (Engine* e = Engine::Current()) e->Routines().CancelAllInvokes(this);
}
bool Behaviour::IsInvoking(const std::string& name) const {
    Engine* e = Engine::Current();
    return e && e->Routines().IsInvoking(const_cast<Behaviour*>(this), name);
}

}  // namespace engine
