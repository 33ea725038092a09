#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/Behaviour.h"
#include "engine/Canvas.h"
#include "engine/EventSystem.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "engine/Text.h"

namespace {

using engine::Behaviour;
using engine::Button;
using engine::Node;
using engine::PointerEventData;
using enginetest::HeadlessScene;

class PointerTest : public HeadlessScene {
protected:
    // Adds a button whose click appends its name and a semicolon, so two clicks on Row read
    // "Row;Row;". The string behind clicks has to outlive the button.
    Button* MakeButton(Node* parent, std::string name, float x, float y, float w, float h,
                       std::string* clicks) {
        auto* button = Panel(parent, name, x, y, w, h)->node()->AddComponent<Button>();
        // The name is captured by value because the listener runs long after this call has
        // returned.
        button->onClick.AddListener([clicks, name] { *clicks += name + ";"; });
        return button;
    }
};

// Logs a click under its tag. The log is a plain pointer to a string in the test body, which has
// to stay alive as long as the probe can be clicked.
struct ClickProbe : Behaviour, engine::IPointerClickHandler {
    ClickProbe(std::string* log, std::string tag) : log(log), tag(std::move(tag)) {}
    std::string* log;
    std::string tag;
    void OnPointerClick(PointerEventData&) override { *log += tag; }
};

// Logs the three stages of a drag as separate words, so a missing, repeated or misplaced stage
// shows in the string.
struct DragProbe : Behaviour, engine::IBeginDragHandler, engine::IDragHandler, engine::IEndDragHandler {
    explicit DragProbe(std::string* log) : log(log) {}
    std::string* log;
    void OnBeginDrag(PointerEventData&) override { *log += "begin;"; }
    void OnDrag(PointerEventData&) override { *log += "drag;"; }
    void OnEndDrag(PointerEventData&) override { *log += "end;"; }
};

// Something that is dragged around and can also be tapped, like a placed room item.
struct DraggableItem : DragProbe, engine::IPointerClickHandler {
    using DragProbe::DragProbe;
    void OnPointerClick(PointerEventData&) override { *log += "click;"; }
};

struct TapCase {
    float x, y;
    const char* hit;
};

// Draw order decides the hit: later siblings cover earlier ones, and a canvas's sorting order
// outranks its place in the tree.
TEST_F(PointerTest, TopmostDrawnObjectIsHitFirst) {
    std::string hits;
    Panel(canvas_, "A", 0, 0, 100, 100)->node()->AddComponent<ClickProbe>(&hits, "A");
    Panel(canvas_, "B", 50, 50, 100, 100)->node()->AddComponent<ClickProbe>(&hits, "B");
    Panel(canvas_, "D", 0, 150, 100, 100)->node()->AddComponent<ClickProbe>(&hits, "D");
    auto* c = Panel(canvas_, "C", 0, 150, 100, 100);
    // C covers D exactly and comes later, so if the ray did not skip it, the tap at (50, 200)
    // would log "C".
    c->SetRaycastTarget(false);
    c->node()->AddComponent<ClickProbe>(&hits, "C");
    Panel(canvas_, "F", 150, 0, 50, 50)->node()->AddComponent<ClickProbe>(&hits, "F");
    // A canvas with a higher sort order draws on top even when it comes first in the tree.
    Node* high = engine_->SceneRoot().CreateChild("High");
    high->AddComponent<engine::Canvas>()->SetSortingOrder(1);
    high->SetAsFirstSibling();
    Panel(high, "E", 150, 0, 50, 50)->node()->AddComponent<ClickProbe>(&hits, "E");

    // (75, 75) lies in both A (0 to 100) and B (50 to 150) and goes to B, the later one. (175, 25)
    // lies in both F and E and goes to E through its canvas. (190, 390) lies outside every panel,
    // so nothing is logged.
    const TapCase cases[] = {
        {25, 25, "A"}, {75, 75, "B"}, {125, 125, "B"}, {50, 200, "D"}, {175, 25, "E"}, {190, 390, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.x) + ", " + std::to_string(t.y));
        hits.clear();
        Tap(t.x, t.y);
        EXPECT_EQ(hits, t.hit);
    }
}

// A canvas's least hit size lets a small control catch taps beside it, over a backdrop or over the
// control it sits in, but never over a neighbour's own drawing; where two margins meet, the tap
// goes to the nearer, and a window drawn over them takes every tap on it.
TEST_F(PointerTest, SmallControlsTakeTapsBesideThemWithoutStealingANeighboursOwn) {
    canvas_->GetComponent<engine::Canvas>()->SetMinHitSize(100);
    std::string clicks;
    // A screen-wide catcher of taps on nothing (the room's, which drops the chosen object) is a
    // backdrop to the controls drawn over it.
    MakeButton(canvas_, "Backdrop", 0, 0, 400, 400, &clicks);
    MakeButton(canvas_, "A", 100, 100, 40, 40, &clicks);  // grows to 100 x 100 around (120, 120)
    MakeButton(canvas_, "B", 150, 100, 40, 40, &clicks);  // 10 px to A's right: the margins overlap
    MakeButton(canvas_, "Wide", 100, 250, 200, 60, &clicks);
    MakeButton(canvas_, "Inner", 110, 260, 30, 30, &clicks);  // drawn after, over Wide: a nested control
    auto* card = MakeButton(canvas_, "Card", 250, 20, 120, 160, &clicks);
    MakeButton(card->node(), "Edit", 4, 4, 30, 30, &clicks);  // inside the card, like a card's edit button

    const TapCase cases[] = {
        {120, 120, "A;"},        // on A
        {85, 120, "A;"},         // beside A, over the backdrop: within its margin
        {69, 120, "Backdrop;"},  // past it
        {143, 120, "A;"},        // in the gap, nearer A
        {147, 120, "B;"},        // in the gap, nearer B
        {152, 120, "B;"},        // on B's own drawing, inside A's margin
        {120, 240, "Wide;"},     // above Wide: on the backdrop, inside Wide's margin
        {350, 350, "Backdrop;"},
        {150, 275, "Wide;"},   // on Wide, beside Inner: Wide's own drawing, Inner's margin can't take it
        {125, 275, "Inner;"},  // on Inner
        {260, 50, "Edit;"},    // on the card, in its edit button's margin
        {320, 150, "Card;"},   // on the card, away from its button
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.x) + ", " + std::to_string(t.y));
        clicks.clear();
        Tap(t.x, t.y);
        EXPECT_EQ(clicks, t.hit);
    }
    // A window's backdrop over them all takes the taps beside them too.
    Panel(canvas_, "Window", 0, 0, 400, 400);
    clicks.clear();
    Tap(85, 120);
    Tap(120, 120);
    EXPECT_EQ(clicks, "");
    // Without a least size, a control answers only over what it draws.
    canvas_->GetComponent<engine::Canvas>()->SetMinHitSize(0);
    canvas_->GetChild(canvas_->ChildCount() - 1)->SetActive(false);
    Tap(85, 120);
    EXPECT_EQ(clicks, "Backdrop;");
}

// The ray hits a panel that has no handler of its own, and the click climbs the tree to the first
// enabled one. Leaf leads to Parent; Other, outside Parent, leads straight to Grand.
TEST_F(PointerTest, HandlerIsFoundOnTheNearestAncestor) {
    std::string hits;
    Node* grand = Box(canvas_, "Grand", 0, 0, 200, 200);
    grand->AddComponent<ClickProbe>(&hits, "grand");
    Node* parent = Box(grand, "Parent", 0, 0, 100, 100);
    auto* parentProbe = parent->AddComponent<ClickProbe>(&hits, "parent");
    Panel(parent, "Leaf", 10, 10, 50, 50);
    Panel(grand, "Other", 100, 100, 50, 50);

    Tap(30, 30);
    EXPECT_EQ(hits, "parent");
    hits.clear();
    Tap(125, 125);
    EXPECT_EQ(hits, "grand");
    hits.clear();
    // Leaf is still what the ray hits; only the climb changes, passing Parent and ending at Grand.
    parentProbe->SetEnabled(false);
    Tap(30, 30);
    EXPECT_EQ(hits, "grand") << "a disabled handler is passed over";
}

TEST_F(PointerTest, DragBeginsPastTheThreshold) {
    std::string log;
    Panel(canvas_, "Item", 0, 0, 100, 100)->node()->AddComponent<DragProbe>(&log);
    Press(50, 50);
    // These two points are 5 and 6 pixels from the press and log nothing. The next, at (61, 50),
    // is 11 away and starts the drag; that single move delivers both the begin and the first drag.
    Move(55, 50);
    Move(50, 56);
    EXPECT_EQ(log, "") << "small moves stay a press";
    Move(61, 50);
    EXPECT_EQ(log, "begin;drag;");
    Move(150, 50);  // off the item: the drag keeps going to it
    Release(150, 50);
    EXPECT_EQ(log, "begin;drag;drag;end;");
}

// The press lands on the button, but the drag goes to the scroll view above it, a different
// object, and so the button loses its click.
TEST_F(PointerTest, DragOnAButtonInsideAScrollViewScrollsAndCancelsTheClick) {
    std::string clicks;
    auto* viewportImage = Panel(canvas_, "Viewport", 0, 100, 200, 200);
    Node* viewport = viewportImage->node();
    viewport->AddComponent<engine::RectMask>();
    auto* scroll = viewport->AddComponent<engine::ScrollRect>();
    Node* content = Box(viewport, "Content", 0, 0, 200, 600);
    scroll->content = content;
    scroll->viewport = viewport;
    Button* button = MakeButton(content, "Row", 0, 0, 200, 100, &clicks);
    MakeButton(content, "Clipped", 0, 250, 200, 100, &clicks);
    // Taken before the first press, as the colour the button has to return to after the cancelled
    // click.
    const engine::Color colour = button->targetGraphic()->color();
    Frames(1);

    Tap(100, 150);
    EXPECT_EQ(clicks, "Row;");
    // The row below the viewport is clipped away: tapping where it would be drawn hits nothing.
    Tap(100, 375);
    EXPECT_EQ(clicks, "Row;");

    Press(100, 180);
    Move(100, 175);
    Move(100, 160);  // past the threshold: the scroll view takes the drag
    Move(100, 130);
    // The drag began at y 160, not at the press at 180, so the content moves 160 - 130 = 30 and
    // not 50. The finger goes up the screen, which is positive y for the content.
    EXPECT_NEAR(content->anchoredPosition().y, 30, 1e-3f)
        << "content follows the finger from where the drag began";
    Release(100, 130);
    EXPECT_EQ(clicks, "Row;") << "the drag cancelled the click";
    EXPECT_EQ(button->targetGraphic()->color(), colour) << "the press highlight is gone";
}

// The same object takes both the drag and the click here, so dragging does not cancel the click as
// it does for a button in a scroll view. The click arrives before the end of the drag, and code
// handling both has to expect that order.
TEST_F(PointerTest, SelfDragStillClicksWhenReleasedOverItself) {
    std::string log;
    Panel(canvas_, "Item", 0, 0, 100, 100)->node()->AddComponent<DraggableItem>(&log);
    Press(20, 20);
    Move(50, 20);
    Move(40, 30);
    Release(40, 30);
    EXPECT_EQ(log, "begin;drag;drag;click;end;");

    log.clear();
    Press(20, 20);
    // The item spans x 0 to 100, so a release at 150 is off it.
    Move(150, 20);
    Release(150, 20);
    EXPECT_EQ(log, "begin;drag;end;") << "released elsewhere: no click";
}

// One setting of the group, and the log expected after a tap where Lower and Upper overlap.
struct GroupCase {
    float alpha;
    bool blocksRaycasts, interactable;
    const char* clicked;
};

TEST_F(PointerTest, CanvasGroupsDecideWhatRaysReach) {
    // The third row is the subtle one: a group that is not interactable but blocks rays swallows
    // the tap, so neither button clicks. The last row shows that a fully visible group still lets
    // the tap through when it does not block.
    const GroupCase cases[] = {
        {0, false, true, "Lower;"},  // hidden and see-through: the tap reaches what is below
        {0, true, true, "Upper;"},   // invisible but still blocking
        {1, true, false, ""},        // blocking, but its buttons are switched off
        {1, false, false, "Lower;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("alpha ") + std::to_string(c.alpha) + (c.blocksRaycasts ? " blocks" : "") +
                     (c.interactable ? " interactable" : ""));
        std::string clicks;
        Node* scene = canvas_->CreateChild("Scene");
        scene->SetStretch();
        MakeButton(scene, "Lower", 0, 0, 100, 100, &clicks);
        Node* overlay = Box(scene, "Overlay", 0, 0, 200, 200);
        auto* group = overlay->AddComponent<engine::CanvasGroup>();
        group->SetAlpha(c.alpha);
        group->SetBlocksRaycasts(c.blocksRaycasts);
        group->SetInteractable(c.interactable);
        MakeButton(overlay, "Upper", 0, 0, 100, 100, &clicks);
        Tap(50, 50);
        EXPECT_EQ(clicks, c.clicked);
        // The listeners point to the clicks string of this round, so the buttons have to go before
        // it does. Leftover buttons would also take the next round's tap.
        Node::Destroy(scene);
        Frames(1);
    }
}

TEST_F(PointerTest, SliderReportsOnlyRealChanges) {
    std::vector<float> changes;
    auto* slider = Panel(canvas_, "Slider", 0, 0, 200, 20)->node()->AddComponent<engine::Slider>();
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    // Reports 0.5 once, then 1 once: the repeated 0.5 and the 2 that clamps to 1 leave the value
    // as it was. The silent reset to 0 changes the value but not the list.
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    slider->SetValue(7);  // clamped to 1
    slider->SetValue(2);  // still 1
    slider->SetValueWithoutNotify(0);
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1}));
    EXPECT_EQ(slider->value(), 0);

    changes.clear();
    Press(50, 10);
    Release(50, 10);
    Press(50, 10);  // same place, same value
    Move(150, 10);  // a slider drags at once, without the threshold
    Release(150, 10);
    // The slider is 200 wide, so x 50 gives 50 / 200 = 0.25 and x 150 gives 0.75. The second press
    // at 50 adds nothing.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f}));

    changes.clear();
    // Changing the range reports nothing by itself. With whole numbers 3.4 becomes 3, and 3.2
    // becomes 3 again, so only one change is listed.
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    slider->SetValue(3.4f);
    slider->SetValue(3.2f);
    EXPECT_EQ(changes, (std::vector<float>{3}));
}

// Follows one field through typing, ending, resuming and removal. Text reaches it only between the
// tap that focuses it and whatever ends the editing.
TEST_F(PointerTest, InputFieldEditing) {
    auto* field = Panel(canvas_, "Field", 0, 0, 200, 50)->node()->AddComponent<engine::InputField>();
    auto* label = Box(field->node(), "Label", 0, 0, 200, 50)->AddComponent<engine::Text>();
    field->textComponent = label;
    std::vector<std::string> changes, ends;
    field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    // Posted text and keys wait in the engine until a frame runs, so both helpers run one before
    // the test looks at the field.
    auto type = [&](const char* text) {
        engine_->PostText(text);
        Frames(1);
    };
    auto key = [&](engine::Key k) {
        engine_->PostKey(k);
        Frames(1);
    };

    type("ignored");
    EXPECT_EQ(field->text(), "");
    Tap(100, 25);
    EXPECT_TRUE(field->isFocused());
    type("ab");
    type("\xC3\xA9");  // é: two bytes, one character
    key(engine::Key::Backspace);
    key(engine::Key::Backspace);
    // Each post is one change, so "ab" counts once. The first Backspace removes both bytes of é;
    // removing one would leave broken UTF-8.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab\xC3\xA9", "ab", "a"}));
    EXPECT_EQ(label->text(), "a|") << "the caret shows while editing";
    key(engine::Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(label->text(), "a");
    EXPECT_EQ(ends, std::vector<std::string>{"a"});

    // A tap elsewhere ends the editing; a tap on the field starts it again.
    Tap(100, 25);
    type("b");
    Tap(100, 300);
    EXPECT_FALSE(field->isFocused());
    type("lost");
    Tap(100, 25);
    type("c");
    EXPECT_EQ(field->text(), "abc");
    // The third edit, which made "abc", is still open, so only two ends are listed.
    EXPECT_EQ(ends, (std::vector<std::string>{"a", "ab"}));

    // Switched off or destroyed while being typed into, the field lets go of the keyboard.
    field->node()->SetActive(false);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(engine_->Events().selected.Get(), nullptr);
    field->node()->SetActive(true);
    Tap(100, 25);
    // Without focus the check after the destruction would pass without testing anything, hence the
    // assert.
    ASSERT_TRUE(field->isFocused());
    engine::Node::Destroy(field->node());
    Frames(1);
    EXPECT_EQ(engine_->Events().selected.Get(), nullptr);
    // Nothing is compared here: the frame only has to get through with text posted and the field
    // gone.
    type("after");
}

}  // namespace

namespace {
// The content is 600 tall in a viewport of 200, so its y runs from 0 at the top to 600 - 200 = 400
// at the bottom. Elastic scrolling may pass either end for a while but has to come to rest exactly
// on it.
TEST_F(PointerTest, AnElasticScrollViewStretchesPastItsEndAndSpringsBack) {
    auto* viewportImage = Panel(canvas_, "Viewport", 0, 100, 200, 200);
    Node* viewport = viewportImage->node();
    viewport->AddComponent<engine::RectMask>();
    auto* scroll = viewport->AddComponent<engine::ScrollRect>();
    scroll->elastic = true;
    Node* content = Box(viewport, "Content", 0, 0, 200, 600);
    scroll->content = content;
    scroll->viewport = viewport;
    Frames(1);

    // Pulled down at the top: it moves, but less than the finger, and comes back when let go.
    Press(100, 120);
    Move(100, 130);
    Move(100, 150);
    Move(100, 220);
    // The finger has gone 100 pixels down from the press, which would be -100 without resistance.
    const float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0.f);
    EXPECT_GT(pulled, -100.f) << "the pull meets resistance";
    Release(100, 220);
    Frames(60);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.f) << "back at the top";

    // A fling upward coasts, then stops at the bottom end (400 below the top) after its bounce.
    Press(100, 280);
    Move(100, 270);
    Move(100, 200);
    Move(100, 120);
    Release(100, 120);
    // Upward finger movement is positive, and the speed has to survive the release for the content
    // to coast.
    EXPECT_GT(scroll->velocity().y, 0.f);
    Frames(240);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400.f);
}
}  // namespace
