#pragma once
// A text label. Its glyphs come from the font system's shared atlas pages and go out as quads in
// the normal sprite batch. The layout is kept while the text, its style, its rectangle and its
// pixel size (font size times on-screen scale, to the pixel) stay the same; a label under a scale
// tween keeps the layouts of the last few sizes it passed, so a bounce lays out each size once.
#include <string>
#include <vector>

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
    struct Sized {
        int pixelSize = 0, width = 0, height = 0;  // the pixel size and the box it was laid out in
        TextLayout layout;
    };
    static constexpr size_t kKeptLayouts = 8;
    std::vector<Sized> layouts_;  // most recently used first, all of cachedText_ in cachedStyle_
    std::string cachedText_;
    TextStyle cachedStyle_;
};

}  // namespace engine
