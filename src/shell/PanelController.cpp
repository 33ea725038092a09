/*
 * Builds panels in two stages and finds them by name. Create adds the component to CanvasRoot and
 * runs OnInit, where a panel can set its path and layer; Attach then copies the UI, puts it on
 * that layer, registers the panel and shows it. Init has to run first, as both stages use the
 * nodes it finds. The maps hold weak references, so Find drops entries that have gone stale.
 */
#include "shell/PanelController.h"

#include "engine/Engine.h"

void PanelController::Init() {
    engine::Engine* eng = engine::Engine::Current();
    engine::Node* canvasRoot = eng ? eng->SceneRoot().Find("CanvasRoot") : nullptr;
    root = canvasRoot;
    panelOrders.clear();
    if (!canvasRoot) return;
    for (PanelOrder order :
         {PanelOrder::Canvas, PanelOrder::CanvasEffect, PanelOrder::CanvasTips, PanelOrder::CanvasWindows})
        panelOrders[order] = canvasRoot->Find(PanelOrderName(order));
}

PanelBase* PanelController::Find(const std::string& name) {
    auto it = panels.find(name);
    if (it == panels.end()) return nullptr;
    PanelBase* panel = it->second.Get();
    // A panel still being destroyed counts as gone, so Open builds a new one.
    if (!panel || panel->IsDestroying()) {
        panels.erase(it);
        return nullptr;
    }
    return panel;
}

engine::Node& PanelController::Layer(PanelOrder order) {
    auto it = panelOrders.find(order);
    engine::Node* layer = it == panelOrders.end() ? nullptr : it->second.Get();
    if (!layer)
        throw std::runtime_error(std::string("no layer root \"") + PanelOrderName(order) +
                                 "\" under CanvasRoot");
    return *layer;
}

PanelBase* PanelController::Create(const std::string& name, PanelBase* (*make)(engine::Node*)) {
    engine::Node* host = root.Get();
    if (!host)
        throw std::runtime_error("cannot open " + name + ": no CanvasRoot (PanelController::Init not run)");
    PanelBase* panel = make(host);
    panel->panelName_ = name;
    try {
        panel->OnInit();
    } catch (...) {
        // A panel whose set-up failed is not left on the root, where every later try would add one,
        // nor is what it took on the way.
        panel->SetUpFailed();
        engine::Node::Destroy(panel);
        throw;
    }
    return panel;
}

void PanelController::Attach(PanelBase* panel, const std::string& name, const std::vector<std::any>& para) {
    try {
        // Looked up first, so a missing layer throws before any UI is copied.
        engine::Node& layer = Layer(panel->panelOrder);
        panel->Init();
        panel->panelTransform->SetParent(&layer, false);
        panel->Inited();
    } catch (...) {
        // A panel that could not be built leaves nothing behind, so opening it again starts afresh.
        panel->SetUpFailed();
        // The UI hangs under a layer, apart from the component on the root, so each is destroyed
        // separately.
        if (engine::Node* t = panel->panelTransform.Get()) engine::Node::Destroy(t);
        engine::Node::Destroy(panel);
        throw;
    }
    // Registered before OnShow, so the panel can already be found by name there.
    panels[name] = panel;
    panel->OnShow(para);
    panel->OpenAnimation();
}

void PanelController::Close(const std::string& name) {
    if (PanelBase* panel = Find(name)) panel->CloseAnimation();
}
