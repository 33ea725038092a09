#pragma once
// The free hair colour editor: red, green and blue sliders, their values, and a preview of the
// worn front and back hair in the colour being made. Only "Yes" changes the character.
#include <string>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class CanvasGroup;
class Image;
class Slider;
struct Sprite;
class Text;
}  // namespace engine

class CustomColor : public engine::Behaviour {
public:
    static inline CustomColor* _instance = nullptr;

    engine::Weak<engine::Slider> ColorR, ColorG, ColorB;
    engine::Weak<engine::Text> textR, textG, textB;
    engine::Color color{};
    engine::Weak<engine::CanvasGroup> canvasGroup;
    engine::Weak<engine::Image> front, frontlight, back, backlight;
    engine::Color outColor{};

    void Awake() override;
    void OnDestroy() override;
    void Open();
    void ColorRChange(float value);
    void ColorGChange(float value);
    void ColorBChange(float value);
    void SetColor();
    void Save();
    void Close();

    // What a channel's text shows for slider value v: the smallest whole number not below v x 255.
    static int ShownValue(float v);
    // The six upper-case hex digits Save writes for a colour (each channel rounded half to even).
    static std::string HexText(const engine::Color& c);

private:
    void ChannelChanged(float value, float& channel, engine::Text* text);
    // Puts `outColor` on the sliders, the preview and the numbers.
    void ShowOutColor();
    // The item being coloured (the swatches' target when the editor opened); 0 for the hair.
    int targetItem_ = 0;
    // Where the preview shows the hair; an item is framed on its own and the hair put back after.
    engine::Vec2 hairPreviewPos_{}, hairPreviewScale_{1, 1};
    bool hairPreviewKept_ = false;
    void FramePreview(const engine::Sprite* a, const engine::Sprite* b);
};
