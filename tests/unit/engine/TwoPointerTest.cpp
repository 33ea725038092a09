// A second finger: it reaches only the object the first finger holds, and only one that takes two
// fingers; it presses, drags and clicks nothing else, and while both are down no drag begins and
// the press no longer clicks.
#include <gtest/gtest.h>

#include <string>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/EventSystem.h"
#include "engine/Selectable.h"

namespace {

using engine::Behaviour;
using engine::PointerEventData;
using engine::TwoPointerEventData;
using enginetest::HeadlessScene;

struct Pinchable : Behaviour,
                   engine::IPointerClickHandler,
                   engine::IBeginDragHandler,
                   engine::IDragHandler,
                   engine::IEndDragHandler,
                   engine::ITwoPointerHandler {
    explicit Pinchable(std::string* log) : log(log) {}
    std::string* log;
    void OnPointerClick(PointerEventData&) override { *log += "click;"; }
    void OnBeginDrag(PointerEventData&) override { *log += "begin;"; }
    void OnDrag(PointerEventData&) override { *log += "drag;"; }
    void OnEndDrag(PointerEventData&) override { *log += "end;"; }
    void OnTwoPointerBegin(TwoPointerEventData& e) override { *log += "two(" + At(e) + ");"; }
    void OnTwoPointerMove(TwoPointerEventData& e) override { *log += "move(" + At(e) + ");"; }
    void OnTwoPointerEnd(TwoPointerEventData&) override { *log += "two-end;"; }
    static std::string At(const TwoPointerEventData& e) {
        return std::to_string(static_cast<int>(e.first.x)) + "," +
               std::to_string(static_cast<int>(e.second.x));
    }
};

class TwoPointerTest : public HeadlessScene {
protected:
    void Second(engine::PointerAction action, float x, float y) {
        engine_->PostSecondPointer(action, x, y);
        engine_->RunFrame();
    }
};

TEST_F(TwoPointerTest, TheSecondFingerReachesOnlyTheHeldObject) {
    std::string log, clicks;
    Panel(canvas_, "Item", 0, 0, 200, 200)->node()->AddComponent<Pinchable>(&log);
    auto* other = Panel(canvas_, "Button", 300, 0, 100, 100)->node()->AddComponent<engine::Button>();
    other->onClick.AddListener([&] { clicks += "button;"; });

    // Two fingers on the item: it follows both; no drag, no click, and the button under the
    // second finger is not pressed.
    Press(50, 50);
    Second(engine::PointerAction::Down, 350, 50);
    Move(40, 50);
    Second(engine::PointerAction::Move, 360, 50);
    Second(engine::PointerAction::Up, 360, 50);
    Release(40, 50);
    EXPECT_EQ(log, "two(50,350);move(40,350);move(40,360);two-end;");
    EXPECT_EQ(clicks, "");

    // A second finger with no first, or on a press of something that takes one finger only, does
    // nothing; a third finger is not a second.
    log.clear();
    Second(engine::PointerAction::Down, 50, 50);
    Second(engine::PointerAction::Up, 50, 50);
    Press(350, 50);
    Second(engine::PointerAction::Down, 50, 50);
    Release(350, 50);
    EXPECT_EQ(log, "");
    EXPECT_EQ(clicks, "button;") << "the button's own tap is untouched";

    // The first finger lifting ends the gesture; a drag after a pinch on the same press still
    // works once the second finger is gone.
    Press(50, 50);
    Second(engine::PointerAction::Down, 150, 50);
    Second(engine::PointerAction::Down, 180, 50);  // a third finger
    Release(50, 50);
    Second(engine::PointerAction::Move, 190, 50);
    EXPECT_EQ(log, "two(50,150);two-end;");
    log.clear();
    Press(50, 50);
    Second(engine::PointerAction::Down, 150, 50);
    Second(engine::PointerAction::Up, 150, 50);
    Move(80, 50);
    Move(120, 50);
    Release(120, 50);
    EXPECT_EQ(log, "two(50,150);two-end;begin;drag;drag;end;") << "no click after a pinch";
}

}  // namespace
