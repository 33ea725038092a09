#pragma once
// A screen or window: a behaviour on "CanvasRoot" plus a UI tree copied from the template at
// PanelPath. PanelController opens, shows, closes and keeps panels; subclasses override the steps
// below. Every subclass has a static Name() returning its class name, the key under which the
// controller keeps it.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "shell/PanelOrder.h"

namespace engine {
class Button;
class CanvasGroup;
class Node;
}  // namespace engine

class PanelBase : public engine::Behaviour {
public:
    std::string PanelPath;
    engine::Weak<engine::Node> panelTransform;
    engine::Weak<engine::CanvasGroup> canvasGroup;
    CacheType cacheType = CacheType::RealTime;
    PanelOrder panelOrder = PanelOrder::Canvas;
    bool isCaching = false;
    bool isLoading = false;

    // Overridable steps, in the order a panel goes through them.
    virtual void OpenAnimation();
    virtual void CloseAnimation();
    virtual void OnInit() {}
    // A panel built behind the loading screen: called as that screen goes up, with the opening's
    // arguments, a frame before the panel is built. Work started here (art decoded on worker
    // threads) runs while the loading screen shows.
    virtual void BehindLoading(const std::vector<std::any>& para) { (void)para; }
    virtual void Inited() {}
    virtual void OnShow(const std::vector<std::any>& para) { (void)para; }
    virtual void OnShowing() {}
    virtual void OnShowed() {}
    virtual void OnClosing() {}
    virtual void OnClosed() {}
    virtual void Destroy(PanelBase* panel, const std::string& name);
    // Set-up (OnInit, Init or Inited) threw part-way: the panel releases what it took, as its
    // Destroy would, but keeps nothing of the half-built screen (it saves nothing). The panel
    // controller then removes it, so the next opening starts afresh.
    virtual void SetUpFailed() {}
    // Adds a click handler to `button` that plays the press tween and then calls `tweenCallback`.
    virtual void OnClickEventForButton(engine::Button* button, std::function<void()> tweenCallback = {});

    // Copies the template at PanelPath (read afresh, not from the loader's cache).
    void Init();
    void Close();
    // Applies the keeping rule after the panel has been hidden.
    void DestroyThisPanelObj();
    // The delayed end of the Cache rule.
    void WaitCaching();

    // The class name the controller keeps this panel under.
    const std::string& PanelName() const { return panelName_; }

    // Seconds a closed Cache panel is kept.
    static constexpr float kCacheSeconds = 5.0f;

private:
    friend class PanelController;
    std::string panelName_;
};
