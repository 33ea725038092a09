/*
 * Places rectangular graphics in the world, tests points against them, reads their settings from
 * JSON and turns images into textured quads. A DrawEntry carries the transform, alpha and clip
 * that apply to its graphic, while the graphic's node gives the local rectangle. Image::Emit picks
 * a plain rectangle, nine pieces or a single quad, and EmitRect transforms each piece and hands it
 * to the renderer. SimpleQuad is shared by Emit and CoversOpaque, so the area claimed as covered
 * is the area drawn. Local y points up and texel y points down, which is why vertical positions
 * are counted from yMax.
 */
#include "engine/Graphic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/SpriteAtlas.h"
#include "engine/TemplateJson.h"

namespace engine {

// Takes the bounds of all four transformed corners, since a rotation can make any of them the
// extreme one. The result may be larger than the graphic: a 100 x 100 square turned by 45 degrees
// gives a box about 141 wide and high.
Rect DrawEntry::WorldRect() const {
    const Rect r = graphic->node()->LocalRect();
    const Vec2 pts[4] = {world.Apply({r.x, r.y}), world.Apply({r.x, r.yMax()}),
                         world.Apply({r.xMax(), r.yMax()}), world.Apply({r.xMax(), r.y})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Vec2& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect DrawEntry::HitRect() const {
    Rect r = WorldRect();
    // Small targets grow evenly about their centre: with minHit 44, a width of 20 moves x left by
    // 12 and becomes 44. Clipping comes last, so the added margin cannot reach outside the clip.
    if (r.width < minHit) r.x -= (minHit - r.width) / 2, r.width = minHit;
    if (r.height < minHit) r.y -= (minHit - r.height) / 2, r.height = minHit;
    return clip ? Rect::Intersect(r, *clip) : r;
}

// Brings the point into local space rather than using the world bounds, so a rotated graphic is
// tested by its true outline. Neither minHit nor the clip is applied here.
bool Graphic::HitTest(const DrawEntry& entry, Vec2 world) const {
    const Vec2 local = entry.world.Inverse().Apply(world);
    return node()->LocalRect().Contains(local);
}

// False is the cautious default; Image replaces it with a real test.
bool Graphic::CoversOpaque(const DrawEntry&, const Rect&) const {
    return false;
}

void Graphic::Configure(const nlohmann::json& s) {
    Component::Configure(s);
    if (auto it = s.find("color"); it != s.end()) color_ = json_read::ColorValue(*it);
    // Read after "color" so that it overrides that colour's alpha; keys that are absent leave the
    // current values alone.
    if (auto it = s.find("alpha"); it != s.end()) color_.a = it->get<float>();
    if (auto it = s.find("raycastTarget"); it != s.end()) raycastTarget_ = it->get<bool>();
}

void Image::SetNativeSize() {
    if (!sprite_) return;
    // The size is that of the authored canvas, including margins trimmed from the sprite's region.
    node()->SetSize(sprite_->originalSize);
}

void Image::Configure(const nlohmann::json& s) {
    Graphic::Configure(s);
    if (auto it = s.find("sprite"); it != s.end() && it->is_string())
        sprite_ = SpriteAtlas::FindSprite(it->get<std::string>());
    // "type" names the component itself, so the image's own kind has a key of its own.
    if (auto it = s.find("imageType"); it != s.end())
        type_ = it->get<std::string>() == "Sliced" ? Type::Sliced : Type::Simple;
    if (auto it = s.find("preserveAspect"); it != s.end()) preserveAspect_ = it->get<bool>();
    if (auto it = s.find("pictureOnly"); it != s.end()) pictureOnly_ = it->get<bool>();
    // This stays last because it needs the sprite assigned above; without a sprite the size is
    // unchanged.
    if (auto it = s.find("nativeSize"); it != s.end() && it->get<bool>()) SetNativeSize();
}

namespace {
void EmitRect(Renderer& r, Texture* tex, const Affine& m, Rect local, Rect uvPx, Color c, bool opaque) {
    const Vec2 corners[4] = {m.Apply({local.x, local.y}), m.Apply({local.x, local.yMax()}),
                             m.Apply({local.xMax(), local.yMax()}), m.Apply({local.xMax(), local.y})};
    Vec2 uv0{0, 0}, uv1{1, 1};
    // Texels become fractions of the texture: x = 64 in a texture 256 wide gives 0.25. Without a
    // texture the full 0 to 1 range is passed.
    if (tex && tex->Width() > 0 && tex->Height() > 0) {
        const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
        uv0 = {uvPx.x / tw, uvPx.y / th};
        uv1 = {uvPx.xMax() / tw, uvPx.yMax() / th};
    }
    r.DrawQuad(tex, corners, uv0, uv1, c, opaque);
}
}  // namespace

void Image::Emit(Renderer& renderer, const DrawEntry& entry) {
    Color c = color_;
    c.a *= entry.alpha;
    if (c.a <= 0) return;
    Rect rect = node()->LocalRect();
    if (!sprite_ || !sprite_->texture) {
        if (pictureOnly_) return;
        // No sprite: a plain coloured rectangle.
        EmitRect(renderer, nullptr, entry.world, rect, {}, c, true);
        return;
    }
    const Sprite& s = *sprite_;
    Texture* tex = s.texture.get();
    if (type_ == Type::Sliced && s.HasBorder()) {
        // Nine pieces: corners keep their size, edges and centre stretch. Borders larger than the
        // rectangle shrink proportionally.
        const float L = static_cast<float>(s.border[0]), T = static_cast<float>(s.border[1]);
        const float R = static_cast<float>(s.border[2]), B = static_cast<float>(s.border[3]);
        // Borders of 30 and 30 in a width of 40 give kx = 40 / 60, so each corner is drawn about
        // 20 wide and no width is left for the centre. The two axes shrink independently.
        float kx = (L + R) > rect.width && L + R > 0 ? rect.width / (L + R) : 1.f;
        float ky = (T + B) > rect.height && T + B > 0 ? rect.height / (T + B) : 1.f;
        const float xs[4] = {rect.x, rect.x + L * kx, rect.xMax() - R * kx, rect.xMax()};
        const float ys[4] = {rect.yMax(), rect.yMax() - T * ky, rect.y + B * ky, rect.y};  // top to bottom
        const Rect& g = s.region;
        // Texel borders are not scaled by kx or ky: a shrunken corner still shows its whole
        // picture.
        const float us[4] = {g.x, g.x + L, g.xMax() - R, g.xMax()};
        const float vs[4] = {g.y, g.y + T, g.yMax() - B, g.yMax()};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                Rect local{xs[col], ys[row + 1], xs[col + 1] - xs[col], ys[row] - ys[row + 1]};
                Rect uv{us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
                // Pieces without area are skipped, for example the top and bottom rows when those
                // borders are 0.
                if (local.width > 0 && local.height > 0 && uv.width > 0 && uv.height > 0)
                    EmitRect(renderer, tex, entry.world, local, uv, c, s.opaque);
            }
        return;
    }
    EmitRect(renderer, tex, entry.world, SimpleQuad(), s.region, c, s.opaque);
}

// Needs a sprite; both callers check for one first.
Rect Image::SimpleQuad() const {
    // The authored canvas maps onto the rectangle; the trimmed region sits inside it.
    const Rect rect = node()->LocalRect();
    const Sprite& s = *sprite_;
    Rect frame = rect;
    if (preserveAspect_ && s.originalSize.x > 0 && s.originalSize.y > 0 && rect.width > 0 &&
        rect.height > 0) {
        // The smaller ratio fits the whole canvas: 200 x 100 in a 100 x 100 rectangle gives k =
        // 0.5, a 100 x 50 frame and 25 left free above and below.
        const float k = std::min(rect.width / s.originalSize.x, rect.height / s.originalSize.y);
        const Vec2 size = s.originalSize * k;
        frame = {rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2, size.x, size.y};
    }
    const float sx = s.originalSize.x > 0 ? frame.width / s.originalSize.x : 1;
    const float sy = s.originalSize.y > 0 ? frame.height / s.originalSize.y : 1;
    // The trim offset is counted down from the canvas top. With sy = 0.5, an offset of 20 and a
    // region 40 high, the quad starts 10 below the frame's top and is 20 high.
    const float top = frame.yMax() - s.trimOffset.y * sy;
    return {frame.x + s.trimOffset.x * sx, top - s.region.height * sy, s.region.width * sx,
            s.region.height * sy};
}

// Tells whether this image alone hides the whole area, answering false whenever that is not
// certain. Sliced images with borders are refused even if their sprite is opaque.
bool Image::CoversOpaque(const DrawEntry& entry, const Rect& area) const {
    if (color_.a * entry.alpha < 1.f) return false;
    const bool plain = !sprite_ || !sprite_->texture;
    if (plain && pictureOnly_) return false;
    if (!plain && (!sprite_->opaque || (type_ == Type::Sliced && sprite_->HasBorder()))) return false;
    // Turned or sheared, its outline is not a rectangle of the screen.
    const Affine& m = entry.world;
    if (m.b != 0.f || m.c != 0.f) return false;
    // Using the drawn quad leaves out trimmed margins and the bands left by preserveAspect, where
    // nothing is painted.
    const Rect local = plain ? node()->LocalRect() : SimpleQuad();
    const Vec2 p = m.Apply({local.x, local.y}), q = m.Apply({local.xMax(), local.yMax()});
    // Two opposite corners are enough for an upright rectangle, but a mirrored one swaps them,
    // hence the minimum and the absolute size.
    Rect drawn{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
    if (entry.clip) drawn = Rect::Intersect(drawn, *entry.clip);
    // Allows for rounding: a span from 0.005 to 99.995 still covers 0 to 100.
    constexpr float kSlack = 0.01f;
    return drawn.x <= area.x + kSlack && drawn.y <= area.y + kSlack && drawn.xMax() >= area.xMax() - kSlack &&
           drawn.yMax() >= area.yMax() - kSlack;
}

// Asks for the textures of enabled images ahead of drawing. Images sharing a texture each make the
// request, as duplicates are not filtered out.
void PrefetchPages(Node& root) {
    std::vector<Image*> images;
    root.GetComponentsInChildren(images, false);
    for (Image* image : images)
        if (image->enabled() && image->sprite() && image->sprite()->texture)
            image->sprite()->texture->Prefetch();
}

}  // namespace engine
