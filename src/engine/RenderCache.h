#pragma once
// Draws everything below its node from one off-screen picture while that picture is still what the
// subtree would draw: a composed character of twenty layers on several pages becomes one quad.
// Each frame the subtree's quads are gathered without drawing and compared with the last frame's,
// relative to the subtree's place, so a subtree that only moves by whole pixels keeps its picture.
// A subtree whose quads change from frame to frame (an animation, a fade, a drag between pixels) is
// drawn directly; once it has stood still for a frame it is drawn into the picture again.
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Renderer.h"

namespace engine {

struct DrawEntry;

class RenderCache : public Component {
public:
    // Draws `count` entries of this cache's subtree, starting at `first` (the run the draw list
    // gave it, in drawing order).
    void Draw(Renderer& renderer, const DrawEntry* first, size_t count);
    // The same entries while something drawn over them covers the screen: nothing is drawn, but a
    // subtree without its picture is gathered as Draw gathers it and, once it holds still, drawn
    // into its picture, so it draws from it the first frame it shows (a screen built behind the
    // loading screen).
    void Prepare(Renderer& renderer, const DrawEntry* first, size_t count);

    // Whether the last Draw used the off-screen picture (for tests and benchmarks).
    bool DrewFromPicture() const { return drewFromPicture_; }
    // Where the picture was last drawn (world pixels, y up), and the picture itself.
    Rect PictureRect() const { return pictureRect_; }
    const std::shared_ptr<Texture>& Picture() const { return picture_; }
    // Times the picture was drawn again.
    int Rebuilds() const { return rebuilds_; }

    // The largest picture side kept; a larger subtree is drawn directly.
    static constexpr int kMaxSide = 4096;

    void OnEnabledChanged() override;
    void OnRemoved() override;

private:
    enum class Gathered { NotCached, Empty, TooLarge, Ready };
    // The subtree's quads into recording_, relative to the whole pixel below their box (`origin`;
    // the box `w` by `h`), unless it is not drawn through a picture.
    Gathered Gather(Renderer& renderer, const DrawEntry* first, size_t count, Vec2& origin, int& w, int& h);
    bool PictureUpToDate(const Renderer& renderer) const;
    bool Rebuild(Renderer& renderer, int width, int height);
    void Forget();

    std::vector<Renderer::QuadRecord> seen_, recording_;  // relative to the picture's origin
    std::shared_ptr<Texture> picture_;
    bool pictureValid_ = false;   // picture_ holds seen_
    bool premultiplied_ = false;  // picture_ is drawn with premultiplied blending
    uint64_t generation_ = 0;     // of the renderer the picture belongs to
    int width_ = 0, height_ = 0;  // of what seen_ covers
    Rect pictureRect_;
    bool drewFromPicture_ = false;
    int rebuilds_ = 0;
};

}  // namespace engine
