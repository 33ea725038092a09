/*
 * Configures a text label from its template and draws it as textured glyph quads. Emit derives a
 * whole pixel size from the font size and the node's on-screen scale, finds or makes a layout for
 * that size and box, and maps each glyph back through the node's transform. Layouts are kept most
 * recently used first and dropped when the text, the style or the font system's epoch changes.
 */
#include "engine/Text.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/TemplateJson.h"

namespace engine {

namespace {
// Must compare each style field that affects the layout; one left out would let Emit reuse a stale
// layout after that field changed.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.fontSize == b.fontSize && a.alignment == b.alignment && a.wrap == b.wrap && a.bold == b.bold &&
           a.lineSpacing == b.lineSpacing && a.bestFit == b.bestFit && a.bestFitMin == b.bestFitMin;
}
}  // namespace

void Text::Configure(const nlohmann::json& s) {
    Graphic::Configure(s);
    if (auto it = s.find("text"); it != s.end()) text_ = it->get<std::string>();
    if (auto it = s.find("fontSize"); it != s.end()) style_.fontSize = it->get<float>();
    if (auto it = s.find("bold"); it != s.end()) style_.bold = it->get<bool>();
    if (auto it = s.find("wrap"); it != s.end()) style_.wrap = it->get<bool>();
    if (auto it = s.find("bestFit"); it != s.end()) style_.bestFit = it->get<bool>();
    if (auto it = s.find("bestFitMin"); it != s.end()) style_.bestFitMin = it->get<int>();
    if (auto it = s.find("lineSpacing"); it != s.end()) style_.lineSpacing = it->get<float>();
    if (auto it = s.find("alignment"); it != s.end()) style_.alignment = json_read::Anchor(*it);
    // Comes after Graphic::Configure to override its result: a label takes no raycasts unless its
    // template mentions the setting.
    if (!s.contains("raycastTarget")) raycastTarget_ = false;
}

void Text::Emit(Renderer& renderer, const DrawEntry& entry) {
    Color c = color_;
    c.a *= entry.alpha;
    if (c.a <= 0 || text_.empty() || !(style_.fontSize > 0)) return;
    const Rect rect = node()->LocalRect();
    const Affine& m = entry.world;
    // Laid out at the whole pixel size the text covers on screen, so it stays sharp at any scale;
    // between whole sizes the quads scale with the node.
    const float scale = std::sqrt(std::fabs(m.Determinant()));
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style_.fontSize * scale)));
    const float unit = style_.fontSize / static_cast<float>(pixelSize);  // local units per layout pixel
    // The box in layout pixels. A font size of 20 at scale 2 gives pixelSize 40 and unit 0.5, so a
    // rectangle 100 wide is laid out 200 pixels wide.
    const float wf = std::ceil(rect.width / unit), hf = std::ceil(rect.height / unit);
    // Checked before the casts to int, and worded so that NaN fails as well.
    if (!(wf > 0 && hf > 0 && wf <= 8192 && hf <= 8192)) return;
    const int w = static_cast<int>(wf), h = static_cast<int>(hf);
    FontSystem& fonts = FontSystem::Instance();
    const uint64_t frame = renderer.FrameNumber();
    if (cachedText_ != text_ || !SameStyle(cachedStyle_, style_)) {
        layouts_.clear();
        cachedText_ = text_;
        cachedStyle_ = style_;
    }
    // Layouts of an earlier epoch point at glyphs that are gone.
    std::erase_if(layouts_, [&](const Sized& l) { return l.layout.epoch != fonts.Epoch(); });
    auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const Sized& l) {
        return l.pixelSize == pixelSize && l.width == w && l.height == h;
    });
    if (found == layouts_.end()) {
        TextStyle pixelStyle = style_;
        pixelStyle.fontSize = static_cast<float>(pixelSize);
        // The best-fit minimum is in local units like the font size, so it is converted too: 10
        // becomes 20 when unit is 0.5.
        pixelStyle.bestFitMin = static_cast<int>(static_cast<float>(style_.bestFitMin) / unit);
        if (layouts_.size() >= kKeptLayouts) layouts_.pop_back();
        layouts_.insert(layouts_.begin(),
                        Sized{pixelSize, w, h, fonts.Arrange(text_, pixelStyle, w, h, frame)});
    } else if (found != layouts_.begin()) {
        // Moves the hit to the front and shifts the ones before it back by one: A, B, C with a hit
        // on C becomes C, A, B. The last entry is therefore the least recently used, the one
        // pop_back drops above.
        std::rotate(layouts_.begin(), found, found + 1);
    }
    const TextLayout& layout = layouts_.front().layout;
    // Upright and within a few percent of the layout's scale, glyphs go out texel for texel at
    // whole pixels: crisp, and SDL's software renderer copies them without scaling.
    const bool crisp = m.b == 0.f && m.c == 0.f && m.a > 0.f && m.d > 0.f &&
                       std::fabs(m.a * unit - 1.f) < 0.03f && std::fabs(m.d * unit - 1.f) < 0.03f;
    const float top = rect.yMax();
    for (const TextLayout::Quad& q : layout.quads) {
        Rect texels;
        Texture* texture = fonts.GlyphTexture(*q.glyph, frame, texels);
        if (!texture || texture->Width() <= 0 || texture->Height() <= 0) continue;
        const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        // The quad's u and v are fractions of the glyph's own texels: with texels.x 32, width 16
        // and u0 0.25, the left edge is texel 36, or 0.140625 of a texture 256 wide.
        const float sx0 = texels.x + q.u0 * texels.width, sx1 = texels.x + q.u1 * texels.width;
        const float sy0 = texels.y + q.v0 * texels.height, sy1 = texels.y + q.v1 * texels.height;
        const Vec2 uv0{sx0 / tw, sy0 / th}, uv1{sx1 / tw, sy1 / th};
        const float x0 = rect.x + q.x * unit, x1 = x0 + q.width * unit;
        const float y1 = top - q.y * unit, y0 = y1 - q.height * unit;  // world y is up
        Vec2 corners[4];
        // Only the top left corner goes through the transform and is rounded; the size comes from
        // the texel count, so rounding cannot stretch the glyph. A glyph stored at another width
        // than its own rounded one has to be scaled and takes the other branch.
        if (crisp && texels.width == std::round(q.glyph->width)) {
            const Vec2 p = m.Apply({x0, y1});
            const float px = std::round(p.x), py = std::round(p.y);
            const float cw = std::round(sx1 - sx0), ch = std::round(sy1 - sy0);
            corners[0] = {px, py - ch}, corners[1] = {px, py}, corners[2] = {px + cw, py},
            corners[3] = {px + cw, py - ch};
        } else {
            corners[0] = m.Apply({x0, y0}), corners[1] = m.Apply({x0, y1});
            corners[2] = m.Apply({x1, y1}), corners[3] = m.Apply({x1, y0});
        }
        renderer.DrawQuad(texture, corners, uv0, uv1, c, false);
    }
}

}  // namespace engine
