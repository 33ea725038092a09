#pragma once
// The toast: a short message that slides up near the bottom of the screen and closes itself a
// second later. One window serves every toast; a new one replaces the text of the one showing.
#include <cstdint>
#include <string>

#include "engine/Object.h"
#include "shell/PanelBase.h"

namespace engine {
class Text;
}

enum class ToastType : int32_t { LangID = 0, Text = 1 };

class ToastTip : public PanelBase {
public:
    static const char* Name() { return "ToastTip"; }

    // How far below its place the toast starts, and how long the slide and the stay take.
    static constexpr float kSlideFrom = -300.f;
    static constexpr float kSlideSeconds = 0.1f;
    static constexpr float kStaySeconds = 1.0f;

    void OnInit() override;
    void Inited() override;
    // Arguments: a ToastType, then a text id (LangID) or the text itself (Text).
    void OnShow(const std::vector<std::any>& para) override;
    void OpenAnimation() override;
    // The delayed close.
    void Delet();

private:
    engine::Weak<engine::Text> text_;
};
