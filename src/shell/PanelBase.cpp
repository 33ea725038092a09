#include "shell/PanelBase.h"

#include <stdexcept>

#include "assets/LoaderManager.h"
#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"

void PanelBase::OpenAnimation() {
    OnShowing();
    if (engine::Node* t = panelTransform.Get()) t->SetAsLastSibling();
    Helper::SetActive(canvasGroup.Get(), true);
    OnShowed();
}

void PanelBase::CloseAnimation() {
    OnClosing();
    Helper::SetActive(canvasGroup.Get(), false);
    OnClosed();
    DestroyThisPanelObj();
}

void PanelBase::Destroy(PanelBase* panel, const std::string& name) {
    PanelController::Instance().panels.erase(name);
    if (!panel) return;
    if (engine::Node* t = panel->panelTransform.Get()) engine::Node::Destroy(t);
    engine::Node::Destroy(panel);
    // Memory is freed as the objects go, so there is no collector to run here; what is left to
    // release are the loader's atlases and templates that nothing on screen refers to any more.
    if (auto& loader = LoaderManager::Instance().loader; loader && loader->CanUnload())
        loader->UnloadUnUsedAtlas();
}

void PanelBase::OnClickEventForButton(engine::Button* button, std::function<void()> tweenCallback) {
    if (!button) return;
    engine::Weak<engine::Node> target = button->node();
    engine::Weak<PanelBase> panel = this;
    const float s = button->node()->localScale().x;
    // The handler and its press sequence belong to this panel: callbacks reach into it, so once
    // it is closed and gone (or going) neither the handler nor the sequence may call back.
    button->onClick.AddListener(this, [target, panel, s, tweenCallback] {
        engine::Node* n = target.Get();
        if (!n || !panel.Live()) return;
        auto seq = engine::Tweens::MakeSequence();
        seq->SetLink(panel.Get());
        seq->Append(engine::Tweens::Scale(n, 0.9f * s, 0.1f));
        seq->Append(engine::Tweens::Scale(n, s, 0.1f));
        if (tweenCallback) seq->AppendCallback(tweenCallback);
    });
}

void PanelBase::Init() {
    auto tpl = engine::Template::Load(PanelPath);
    if (!tpl) throw std::runtime_error("panel " + panelName_ + ": no template at \"" + PanelPath + "\"");
    engine::Node* host = PanelController::Instance().root.Get();
    if (!host) host = node();
    engine::Node* copy = tpl->Instantiate(host);
    panelTransform = copy;
    auto* group = copy->GetComponent<engine::CanvasGroup>();
    // Showing and hiding go through the group, so a template without one still gets one.
    if (!group) group = copy->AddComponent<engine::CanvasGroup>();
    canvasGroup = group;
}

void PanelBase::Close() {
    PanelController::Instance().Close(panelName_);
}

void PanelBase::DestroyThisPanelObj() {
    PanelController& controller = PanelController::Instance();
    PanelBase* registered = controller.Find(panelName_);
    if (!registered) return;
    switch (cacheType) {
        case CacheType::RealTime:
            Destroy(registered, panelName_);
            break;
        case CacheType::Cache:
            isCaching = true;
            Invoke("WaitCaching", kCacheSeconds, [this] { WaitCaching(); });
            break;
        case CacheType::Always:
            isCaching = true;
            break;
    }
}

void PanelBase::WaitCaching() {
    if (!isCaching) return;
    if (PanelBase* registered = PanelController::Instance().Find(panelName_)) Destroy(registered, panelName_);
}
