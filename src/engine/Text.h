#pragma once
// A text label. Its glyphs come from the font system's shared atlas pages and go out as quads in
// the normal sprite batch. The layout is kept while the text, its style, its rectangle and its
// pixel size (font size times on-screen scale, to the pixel) stay the same, so a label under a
// scale tween lays out again only when that size crosses a whole pixel.
#include <string>

#include "engine/FontSystem.h"
#include "engine/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    TextStyle& style() { return style_; }
    const TextStyle& style() const { return style_; }
    float fontSize() const { return style_.fontSize; }
    void SetFontSize(float s) { style_.fontSize = s; }
    void SetAlignment(TextAnchor a) { style_.alignment = a; }

    void Emit(Renderer& renderer, const DrawEntry& entry) override;
    void Configure(const nlohmann::json& settings) override;

private:
    std::string text_;
    TextStyle style_;
    TextLayout layout_;
    // What layout_ was made for.
    std::string cachedText_;
    TextStyle cachedStyle_;
    int cachedPixelSize_ = 0, cachedW_ = 0, cachedH_ = 0;
};

}  // namespace engine
