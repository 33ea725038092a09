#pragma once
// Interactive controls: buttons, sliders and text-entry fields.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "engine/Signal.h"

namespace engine {

class Graphic;
class Image;
class Text;

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // Interactable itself and not switched off by a group above it.
    bool IsInteractable() const;
    Graphic* targetGraphic() const { return target_.Get(); }
    void SetTargetGraphic(Graphic* g) { target_ = g; }

    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;
    void OnAttached() override;
    void Configure(const nlohmann::json& settings) override;
    void Resolve(const nlohmann::json& settings) override;

protected:
    // Darkens the target graphic while pressed.
    void Tint(bool pressed);
    bool interactable_ = true;
    Weak<Graphic> target_;
    bool tinted_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<> onClick;
    // Runs before a click's own handlers, for every button: the game's tap sound.
    static inline std::function<void(Button&)> onAnyClick;
    void OnPointerClick(PointerEventData&) override;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    float value() const { return value_; }
    // Sets the value (clamped, whole numbers when asked); onValueChanged runs only when the value
    // really changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Signal<float> onValueChanged;

    // The fill and handle follow the value; both optional.
    Weak<Node> fillRect, handleRect;

    void OnPointerDown(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Configure(const nlohmann::json& settings) override;
    void Resolve(const nlohmann::json& settings) override;
    void UpdateVisuals();

private:
    void SetFromPointer(Vec2 world);
    float Clamp(float v) const;
    float value_ = 0;
};

class InputField : public Selectable, public IPointerClickHandler {
public:
    const std::string& text() const { return text_; }
    // Sets the text; onValueChanged runs when it differs.
    void SetText(std::string t);
    // Most code points typing may bring the text to (0: no limit). SetText is not limited: a
    // text set from a save keeps its length.
    int characterLimit = 0;
    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;

    bool isFocused() const { return editing_; }
    void ActivateInputField();
    void DeactivateInputField();

    // Keyboard input while editing (sent by the engine).
    void OnTextInput(const std::string& utf8);
    // What the input method is composing, shown after the text until it is committed.
    void OnComposition(const std::string& utf8);
    const std::string& composition() const { return composition_; }
    // The text with the composition and the caret, as the field shows it; runs on every change of
    // either (also when only the composition changes).
    std::string DisplayText() const;
    Signal<const std::string&> onDisplayChanged;
    void OnBackspace();
    void OnSubmit();

    Weak<Text> textComponent;
    Weak<Text> placeholder;

    void OnPointerClick(PointerEventData&) override;
    void Configure(const nlohmann::json& settings) override;
    void Resolve(const nlohmann::json& settings) override;
    // A field that goes, or is switched off, while it is being typed into closes the keyboard.
    void OnRemoved() override;
    void OnActiveChanged(bool activeInHierarchy) override;

private:
    void Refresh();
    std::string text_;
    std::string composition_;
    bool editing_ = false;
};

}  // namespace engine
