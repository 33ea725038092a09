/*
 * Checks that closing a panel in the middle of a button's press animation also cancels the
 * callback waiting at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "PanelTestScene.h"
#include "engine/Selectable.h"
#include "shell/PanelController.h"

namespace {

// A window destroyed as soon as it closes.
class ShortWindow : public PanelBase {
public:
    static const char* Name() { return "ShortWindow"; }
    void OnInit() override {
        PanelPath = "Windows/Toast";
        cacheType = CacheType::RealTime;
        panelOrder = PanelOrder::CanvasWindows;
    }
};

class PanelPressTest : public paneltest::PanelScene {};

TEST_F(PanelPressTest, PressCallbackNeverRunsOnceItsPanelIsClosed) {
    ShortWindow* window = Panels().Open<ShortWindow>();
    engine::Node* node = window->panelTransform->CreateChild("Button");
    auto* button = node->AddComponent<engine::Button>();
    // Lives outside the panel, so it can still be read once the window is destroyed.
    std::string reached;
    // The callback reaches into its panel, as every real one does.
    window->OnClickEventForButton(button, [&reached, window] { reached = window->PanelName(); });
    button->onClick.Invoke();
    // Three frames, a quarter of the 0.2 s press, so the tween is still running when the panel
    // closes.
    Advance(0.05);
    Panels().Close("ShortWindow");
    // Brings the total to 0.35 s, well past the moment the callback would have run.
    Advance(0.3);
    EXPECT_EQ(Panels().Get<ShortWindow>(), nullptr) << "the window is gone";
    EXPECT_TRUE(reached.empty()) << "the press callback ran after its panel was closed";
}

}  // namespace
