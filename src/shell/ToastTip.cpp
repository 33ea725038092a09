/*
 * Turns loosely typed arguments into one line of text and shows it in a window that times its own
 * closing. Inited finds the text component, so it has to run before OnShow can fill it.
 * OpenAnimation restarts the slide and the delay, which ends in Delet and the panel controller.
 * The callbacks hold the panel weakly, so one that fires after the panel is gone does nothing.
 */
#include "shell/ToastTip.h"

#include <stdexcept>
#include <string_view>

#include "data/LanguageManager.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tween.h"
#include "shell/PanelController.h"

namespace {
// The string form of a toast argument.
std::string Describe(const std::any& value) {
    // any_cast matches the exact stored type and converts nothing, so a short or an unsigned value
    // ends at the throw.
    if (auto* s = std::any_cast<std::string>(&value)) return *s;
    // A null pointer becomes an empty text, since building a std::string from null is undefined.
    if (auto* s = std::any_cast<const char*>(&value)) return *s ? *s : "";
    if (auto* s = std::any_cast<std::string_view>(&value)) return std::string(*s);
    if (auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
    if (auto* i = std::any_cast<long>(&value)) return std::to_string(*i);
    if (auto* i = std::any_cast<long long>(&value)) return std::to_string(*i);
    if (auto* f = std::any_cast<float>(&value)) return std::to_string(*f);
    if (auto* d = std::any_cast<double>(&value)) return std::to_string(*d);
    throw std::invalid_argument(std::string("ToastTip cannot show a value of type ") + value.type().name());
}

ToastType TypeOf(const std::any& value) {
    if (auto* t = std::any_cast<ToastType>(&value)) return *t;
    // A plain int is not range-checked: 0 means LangID, and OnShow treats any other number as
    // text.
    if (auto* i = std::any_cast<int>(&value)) return static_cast<ToastType>(*i);
    throw std::invalid_argument("ToastTip: the first argument must be a ToastType");
}

int TextId(const std::any& value) {
    if (auto* i = std::any_cast<int>(&value)) return *i;
    if (auto* i = std::any_cast<long>(&value)) return static_cast<int>(*i);
    throw std::invalid_argument("ToastTip: a LangID toast takes an integer text id");
}
}  // namespace

void ToastTip::OnInit() {
    PanelPath = "Windows/Toast";
    panelOrder = PanelOrder::CanvasTips;
    cacheType = CacheType::Cache;
}

void ToastTip::Inited() {
    text_ = panelTransform->Get("Text").GetComponent<engine::Text>();
}

void ToastTip::OnShow(const std::vector<std::any>& para) {
    if (para.size() < 2) throw std::invalid_argument("ToastTip takes a ToastType and a text id or a text");
    const ToastType type = TypeOf(para[0]);
    std::string shown =
        type == ToastType::LangID ? LanguageManager::Text(TextId(para[1])) : Describe(para[1]);
    if (engine::Text* t = text_.Get()) t->SetText(std::move(shown));
}

void ToastTip::OpenAnimation() {
    PanelBase::OpenAnimation();
    // The name must match the one given to Invoke below. Without this, a toast reopened 0.9
    // seconds into the previous stay would close 0.1 seconds later.
    CancelInvoke("Delet");
    engine::Node* window = panelTransform.Get();
    if (!window) return;
    // A slide still running from the previous toast would end early and close this one too soon.
    engine::Tweens::Kill(window);
    window->SetLocalPosition({0, kSlideFrom});
    // Our templates carry no authored tweens, so there is nothing else to replay here.
    engine::Weak<ToastTip> self = this;
    // The stay is counted from the end of the slide, so an undisturbed toast closes about 1.1
    // seconds after opening.
    engine::Tweens::LocalMove(window, {0, 0}, kSlideSeconds)->OnComplete([self] {
        if (ToastTip* t = self.Get())
            t->Invoke("Delet", kStaySeconds, [self] {
                if (ToastTip* tip = self.Get()) tip->Delet();
            });
    });
}

void ToastTip::Delet() {
    PanelController::Instance().Close(Name());
}
