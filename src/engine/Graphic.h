#pragma once
// Drawable UI components.
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneChanges.h"
#include "engine/Texture.h"

namespace engine {

class Renderer;
class RenderCache;

// What the draw pass knows about a graphic: its place in the world, its opacity from the groups
// above it and the clip rectangle of the masks above it.
struct DrawEntry {
    class Graphic* graphic = nullptr;
    Affine world;
    float alpha = 1;
    std::optional<Rect> clip;
    bool blocksRaycasts = true;
    bool interactable = true;
    // The nearest cache above it that draws its subtree as one picture, if any.
    RenderCache* cache = nullptr;
    // For the graphic of a control: the least width and height (world units) of the area that
    // answers taps for it, centred on what it draws (0 for every other graphic).
    float minHit = 0;
    // The box it covers in world space, and the box that answers taps for it (at least minHit wide
    // and high, clipped like the drawing).
    Rect WorldRect() const;
    Rect HitRect() const;
};

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { SceneChanges::Assign(color_, c); }
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { SceneChanges::Assign(color_.a, a); }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    virtual void Emit(Renderer& renderer, const DrawEntry& entry) = 0;
    // Whether a world point falls on this graphic (its rectangle by default).
    virtual bool HitTest(const DrawEntry& entry, Vec2 world) const;
    // Whether drawing it leaves every pixel of `area` (world space) fully opaque, hiding whatever
    // was drawn there before. No by default.
    virtual bool CoversOpaque(const DrawEntry& entry, const Rect& area) const;

    void Configure(const nlohmann::json& settings) override;

protected:
    Color color_ = Color::White();
    bool raycastTarget_ = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { SceneChanges::Assign(sprite_, std::move(sprite)); }
    Type type() const { return type_; }
    void SetType(Type t) { SceneChanges::Assign(type_, t); }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v) { SceneChanges::Assign(preserveAspect_, v); }
    // Sizes the node to the sprite's full authored size (trimmed borders included).
    void SetNativeSize();
    // Without a sprite an image draws its rectangle in its colour (backdrops, dimmers), unless it
    // only ever shows pictures: then it draws nothing until it has one (template "pictureOnly").
    bool pictureOnly() const { return pictureOnly_; }
    void SetPictureOnly(bool v) { SceneChanges::Assign(pictureOnly_, v); }

    void Emit(Renderer& renderer, const DrawEntry& entry) override;
    bool CoversOpaque(const DrawEntry& entry, const Rect& area) const override;
    void Configure(const nlohmann::json& settings) override;

private:
    // Where a simple (not sliced) image draws its sprite's trimmed region, in local space.
    Rect SimpleQuad() const;
    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool pictureOnly_ = false;
};

// Starts decoding the pages that the active images under `root` draw from (Texture::Prefetch),
// for a screen that is built some work before it is first drawn.
void PrefetchPages(Node& root);

}  // namespace engine
