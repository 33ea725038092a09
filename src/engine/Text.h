#pragma once
// A text label. The text is rasterised when it, its style or its pixel size changes, and drawn as
// one textured quad.
#include <memory>
#include <string>

#include "engine/FontSystem.h"
#include "engine/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { SceneChanges::Assign(text_, std::move(text)); }
    // Changing the style through this counts as a change of what is drawn.
    TextStyle& style() {
        SceneChanges::Mark();
        return style_;
    }
    const TextStyle& style() const { return style_; }
    float fontSize() const { return style_.fontSize; }
    void SetFontSize(float s) { SceneChanges::Assign(style_.fontSize, s); }
    void SetAlignment(TextAnchor a) { SceneChanges::Assign(style_.alignment, a); }

    void Emit(Renderer& renderer, const DrawEntry& entry) override;
    void Configure(const nlohmann::json& settings) override;

private:
    std::string text_;
    TextStyle style_;
    std::shared_ptr<Texture> texture_;
    std::string cachedText_;
    TextStyle cachedStyle_;
    int cachedW_ = 0, cachedH_ = 0;
};

}  // namespace engine
