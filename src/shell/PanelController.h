#pragma once
// Opens panels by class, puts their UI on one of the four layers, keeps them by class name while
// they exist and applies their keeping rule when they close. Heavy screens are built behind the
// loading screen.
#include <any>
#include <concepts>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SingleTon.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "shell/GameLanuch.h"
#include "shell/LoadingPanel.h"
#include "shell/PanelBase.h"
#include "shell/PanelOrder.h"

template <typename T>
concept PanelClass = std::derived_from<T, PanelBase> && requires {
    { T::Name() } -> std::convertible_to<std::string>;
};

class PanelController : public SingleTon<PanelController> {
public:
    // Every existing panel by class name; an entry is added once the panel's UI exists.
    std::map<std::string, engine::Weak<PanelBase>> panels;
    std::map<PanelOrder, engine::Weak<engine::Node>> panelOrders;
    engine::Weak<engine::Node> root;

    // Finds "CanvasRoot" in the scene and its four layer roots.
    void Init();

    // Opens the panel of class T with `para`: shows it again when it exists (open or kept), builds
    // it otherwise. Returns the panel (during the loading-screen frame it is not registered yet).
    template <PanelClass T>
    T* Open(std::vector<std::any> para = {});

    // Builds `panel` behind the loading screen: shows "LoadingPanel" and lets the panel start its
    // work behind it (BehindLoading), waits one frame, builds the panel, draws it twice still behind
    // the loading screen and hides that screen: the panel's first frame seen only draws.
    template <PanelClass T>
    static engine::Routine OpenLoading(engine::Weak<PanelBase> panel, std::vector<std::any> para);

    // Closes the panel kept under `name`; an unknown name changes nothing.
    void Close(const std::string& name);

    // The live panel under `name`, or nullptr; entries whose panel has gone are dropped.
    PanelBase* Find(const std::string& name);
    template <PanelClass T>
    T* Get() {
        return dynamic_cast<T*>(Find(T::Name()));
    }

    // The layer root for `order`; throws when the scene has none.
    engine::Node& Layer(PanelOrder order);

private:
    // The last opening step: UI, layer, controls, registration, then shown.
    void Attach(PanelBase* panel, const std::string& name, const std::vector<std::any>& para);
    PanelBase* Create(const std::string& name, PanelBase* (*make)(engine::Node*));
};

template <PanelClass T>
T* PanelController::Open(std::vector<std::any> para) {
    const std::string name = T::Name();
    if (PanelBase* existing = Find(name)) {
        const bool wasCaching = existing->isCaching;
        existing->OnShow(para);
        existing->OpenAnimation();
        if (wasCaching) existing->isCaching = false;
        return dynamic_cast<T*>(existing);
    }
    PanelBase* panel = Create(name, [](engine::Node* host) -> PanelBase* { return host->AddComponent<T>(); });
    if (panel->isLoading) {
        // The launch component hosts it so it outlives screens; without one (a bare scene) the
        // panel itself does.
        engine::Behaviour* host = GameLanuch::_instance
                                      ? static_cast<engine::Behaviour*>(GameLanuch::_instance)
                                      : static_cast<engine::Behaviour*>(panel);
        // No one waits for it: on failure it takes the loading screen down and the failure is logged.
        (void)host->StartRoutine(OpenLoading<T>(panel, std::move(para)), "OpenLoading." + name);
        return static_cast<T*>(panel);
    }
    Attach(panel, name, para);
    return static_cast<T*>(panel);
}

template <PanelClass T>
engine::Routine PanelController::OpenLoading(engine::Weak<PanelBase> panel, std::vector<std::any> para) {
    Instance().Open<LoadingPanel>();
    if (PanelBase* p = panel.Get()) {
        try {
            p->BehindLoading(para);
        } catch (const std::exception& e) {
            // Work ahead of time only: the panel does it itself when it is built.
            engine::Log::Warning(std::string("panel: ") + T::Name() +
                                 " could not start its work behind the loading screen: " + e.what());
        }
    }
    co_await engine::NextFrame();
    // In a browser the screen's art may still be on its way: the loading screen stays up until it is in.
    while (engine::Resources::Arriving(T::Name())) co_await engine::NextFrame();
    try {
        if (PanelBase* p = panel.Get()) Instance().Attach(p, T::Name(), para);
    } catch (...) {
        // A screen that cannot be built must not leave the player behind the loading screen.
        Instance().Close("LoadingPanel");
        throw;
    }
    // Two frames behind the loading screen: in the first the panel is drawn as built (its pages
    // made), in the second what holds still in it is drawn into its picture (a character); the
    // panel's first frame seen then only draws.
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    Instance().Close("LoadingPanel");
}
