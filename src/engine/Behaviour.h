#pragma once
// Game code lives in behaviours: components with lifecycle callbacks, routines and delayed calls.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {

class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Lifecycle, in the order they happen. Awake runs once when the behaviour first becomes live (on
    // a node active in the scene); Start runs before its first Update; OnDestroy when it goes.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application window lost (false) or regained (true) focus.
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}

    // Routines hosted by this behaviour; they stop when it is destroyed or disabled. The handle is
    // the way to wait for the routine or stop it; a caller that needs neither says so.
    RoutineHandle StartRoutine(Routine routine, std::string name = {});
    void StopRoutine(const RoutineHandle& handle);
    void StopRoutine(const std::string& name);
    void StopAllRoutines();

    // Delayed calls by name (they keep running while the behaviour is disabled).
    void Invoke(std::string name, float seconds, std::function<void()> call);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    void OnAttached() override;
    void OnActiveChanged(bool activeInHierarchy) override;
    void OnEnabledChanged() override;
    void OnRemoved() override;

private:
    friend class Engine;
    void Live(bool live);
    // Enabled, on a node active in the hierarchy, in the scene.
    bool ShouldBeLive() const;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;
    bool removed_ = false;
};

}  // namespace engine
