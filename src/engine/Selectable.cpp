/*
 * Turns pointer and keyboard events into control state, then into visuals and signals. The base
 * class handles the pressed tint and decides whether input counts; the derived controls add
 * clicks, a value taken from the pointer, or text editing. Configure stores plain settings without
 * firing signals, and Resolve looks up other nodes by name, so the slider and the text field draw
 * their configured state at the end of Resolve. Changes to the text, the composition or editing_
 * reach the screen through InputField::Refresh.
 */
#include "engine/Selectable.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Text.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable_ && GroupsAllowInteraction(node());
}

void Selectable::OnAttached() {
    if (!target_) target_ = node()->GetComponent<Graphic>();
}

void Selectable::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    if (auto it = s.find("interactable"); it != s.end()) interactable_ = it->get<bool>();
}

void Selectable::Resolve(const nlohmann::json& s) {
    if (auto it = s.find("target"); it != s.end())
        if (Node* n = node()->Find(it->get<std::string>())) target_ = n->GetComponent<Graphic>();
    // A second try, for a graphic that was not yet on the node when OnAttached looked.
    if (!target_) target_ = node()->GetComponent<Graphic>();
}

void Selectable::Tint(bool pressed) {
    Graphic* g = target_.Get();
    // The tint is a multiplication, so a repeated press would darken twice and a release without a
    // press would brighten the colour.
    if (!g || pressed == tinted_) return;
    // Multiply in and out so a colour set by game code in between survives.
    const float k = 0.82f;
    Color c = g->color();
    if (pressed) {
        c.r *= k;
        c.g *= k;
        c.b *= k;
    } else {
        // A channel of 0.5 goes to 0.41 and back to 0.5. The cap matters when a colour set during
        // the press is brighter than 0.82.
        c.r = std::min(1.f, c.r / k);
        c.g = std::min(1.f, c.g / k);
        c.b = std::min(1.f, c.b / k);
    }
    g->SetColor(c);
    tinted_ = pressed;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) Tint(true);
}
// No interactable test here: a control switched off during a press must still get its colour back.
void Selectable::OnPointerUp(PointerEventData&) {
    Tint(false);
}

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (onAnyClick) onAnyClick(*this);
    onClick.Invoke();
}

// --- slider -----------------------------------------------------------------------------------

float Slider::Clamp(float v) const {
    // std::clamp needs its bounds in order, and minValue may be above maxValue for a slider that
    // runs backwards.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    // Compared after clamping, so dragging on beyond an end does not notify again.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float span = maxValue - minValue;
    // A value of 4 in 0..10 gives 0.4. The fill moves only its right anchor to t, while the handle
    // puts both x anchors there and so keeps its width.
    const float t = span != 0 ? (value_ - minValue) / span : 0;
    if (Node* f = fillRect.Get()) f->SetAnchorMax({t, f->anchorMax().y});
    if (Node* h = handleRect.Get()) {
        h->SetAnchorMin({t, h->anchorMin().y});
        h->SetAnchorMax({t, h->anchorMax().y});
    }
}

void Slider::SetFromPointer(Vec2 world) {
    Node* area = node();
    // The handle's anchors are fractions of its parent, so the pointer has to be measured in that
    // same rectangle.
    if (Node* h = handleRect.Get(); h && h->Parent()) area = h->Parent();
    const Rect r = area->LocalRect();
    const Vec2 local = area->InverseTransformPoint(world);
    if (r.width <= 0) return;
    // With r.x = -100, width 200 and local.x = -20, t is 80 / 200 = 0.4, which is 4 on a 0..10
    // slider.
    const float t = Clamp01((local.x - r.x) / r.width);
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::Configure(const nlohmann::json& s) {
    Selectable::Configure(s);
    minValue = s.value("minValue", minValue);
    maxValue = s.value("maxValue", maxValue);
    wholeNumbers = s.value("wholeNumbers", wholeNumbers);
    // Must come after the range and wholeNumbers, since Clamp reads all three.
    value_ = Clamp(s.value("value", value_));
}

void Slider::Resolve(const nlohmann::json& s) {
    Selectable::Resolve(s);
    if (auto it = s.find("fill"); it != s.end()) fillRect = node()->Find(it->get<std::string>());
    if (auto it = s.find("handle"); it != s.end()) handleRect = node()->Find(it->get<std::string>());
    UpdateVisuals();
}

// --- input field ------------------------------------------------------------------------------

namespace {
// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 continue a character: a
// two-byte letter counts once.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

void InputField::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    Refresh();
    onValueChanged.Invoke(text_);
}

std::string InputField::DisplayText() const {
    return text_ + composition_ + (editing_ ? "|" : "");
}

void InputField::Refresh() {
    if (Text* tc = textComponent.Get()) tc->SetText(DisplayText());
    if (Text* ph = placeholder.Get())
        ph->node()->SetActive(text_.empty() && composition_.empty() && !editing_);
    onDisplayChanged.Invoke(DisplayText());
}

void InputField::ActivateInputField() {
    if (editing_ || !IsInteractable()) return;
    editing_ = true;
    composition_.clear();
    if (Engine* e = Engine::Current()) {
        e->Events().selected = node();
        // The input method's candidate window opens by the field, not in a corner of the screen.
        Vec2 corners[4];
        node()->GetWorldCorners(corners);
        // Two opposite corners are enough; min and abs below give a proper rectangle whichever way
        // the screen axes run.
        const Vec2 a = e->WorldToScreen(corners[1]), b = e->WorldToScreen(corners[3]);
        e->SetTextInputRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
        e->SetTextInputActive(true);
    }
    Refresh();
}

void InputField::OnActiveChanged(bool activeInHierarchy) {
    Selectable::OnActiveChanged(activeInHierarchy);
    if (!activeInHierarchy) DeactivateInputField();
}

// Closes the keyboard like DeactivateInputField, but without Refresh or onEndEdit: a field being
// removed reports no finished edit.
void InputField::OnRemoved() {
    Selectable::OnRemoved();
    if (!editing_) return;
    editing_ = false;
    if (Engine* e = Engine::Current()) {
        if (e->Events().selected.Get() == node()) e->Events().selected.Reset();
        e->SetTextInputActive(false);
    }
}

void InputField::DeactivateInputField() {
    if (!editing_) return;
    // Cleared before the signals run, so a listener that calls back into this method returns at
    // once, and Refresh draws no caret.
    editing_ = false;
    composition_.clear();
    if (Engine* e = Engine::Current()) {
        if (e->Events().selected.Get() == node()) e->Events().selected.Reset();
        e->SetTextInputActive(false);
    }
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnTextInput(const std::string& utf8) {
    if (!editing_) return;
    // A committed text ends the composition it came from.
    const bool hadComposition = !composition_.empty();
    composition_.clear();
    const std::string before = text_;
    // The limit is on typing: what is typed past it is dropped (whole code points), and a text
    // set longer than the limit keeps its length but grows no further.
    std::string typed = utf8;
    if (characterLimit > 0) {
        const size_t have = CodePoints(text_);
        // With a limit of 10 and 8 present, room is 2 and "abc" is cut to "ab". With 12 present
        // the subtraction would wrap around, hence the explicit 0.
        const size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
        while (CodePoints(typed) > room) {
            // Walks back over continuation bytes to the lead byte, so a whole code point goes and
            // the rest stays valid UTF-8.
            size_t i = typed.size();
            do {
                --i;
            } while (i > 0 && (static_cast<unsigned char>(typed[i]) & 0xC0) == 0x80);
            typed.resize(i);
        }
    }
    SetText(text_ + typed);
    // SetText returns early on an unchanged text, as when the limit dropped everything typed, and
    // the ended composition would stay on display.
    if (hadComposition && text_ == before) Refresh();
}

void InputField::OnComposition(const std::string& utf8) {
    if (!editing_ || utf8 == composition_) return;
    composition_ = utf8;
    Refresh();
}

void InputField::OnBackspace() {
    if (!editing_ || text_.empty()) return;
    // Edited as a copy because SetText compares against text_; shortening text_ itself would look
    // like no change and skip the redraw and the signal.
    std::string t = text_;
    size_t i = t.size();
    do {
        --i;
    } while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80);
    t.resize(i);
    SetText(std::move(t));
}

void InputField::OnSubmit() {
    DeactivateInputField();
}

void InputField::Configure(const nlohmann::json& s) {
    Selectable::Configure(s);
    characterLimit = s.value("characterLimit", characterLimit);
    // Assigned directly, so a configured text is not cut to characterLimit.
    text_ = s.value("text", text_);
}

void InputField::Resolve(const nlohmann::json& s) {
    Selectable::Resolve(s);
    if (auto it = s.find("textComponent"); it != s.end())
        if (Node* n = node()->Find(it->get<std::string>())) textComponent = n->GetComponent<Text>();
    if (auto it = s.find("placeholder"); it != s.end())
        if (Node* n = node()->Find(it->get<std::string>())) placeholder = n->GetComponent<Text>();
    Refresh();
}

}  // namespace engine
