#include "engine/RenderCache.h"

#include <algorithm>
#include <cmath>

#include "engine/Graphic.h"

namespace engine {
namespace {
// Corners that moved with the subtree come out of the same transforms a little differently; a
// thousandth of a pixel changes no pixel.
bool Near(Vec2 a, Vec2 b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

bool SameQuads(const std::vector<Renderer::QuadRecord>& a, const std::vector<Renderer::QuadRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Renderer::QuadRecord &p = a[i], &q = b[i];
        if (p.textureId != q.textureId || p.textureRevision != q.textureRevision || !(p.uv0 == q.uv0) ||
            !(p.uv1 == q.uv1) || !(p.color == q.color) || p.opaqueTexels != q.opaqueTexels)
            return false;
        for (int c = 0; c < 4; ++c)
            if (!Near(p.corners[c], q.corners[c])) return false;
    }
    return true;
}

bool SameClip(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a || !b) return !a && !b;
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}
}  // namespace

RenderCache::Gathered RenderCache::Gather(Renderer& renderer, const DrawEntry* first, size_t count,
                                          Vec2& origin, int& w, int& h) {
    // Masks inside the subtree, pictures drawn into another picture and frames being recorded get
    // the subtree itself.
    bool oneClip = true;
    for (size_t i = 1; i < count && oneClip; ++i) oneClip = SameClip(first[i].clip, first[0].clip);
    if (!enabled() || count == 0 || !oneClip || renderer.DrawingOffScreen() || renderer.Recording())
        return Gathered::NotCached;
    renderer.SetClip(first[0].clip);
    recording_.clear();
    renderer.Record(&recording_);
    for (size_t i = 0; i < count; ++i) first[i].graphic->Emit(renderer, first[i]);
    renderer.Record(nullptr);
    if (recording_.empty()) return Gathered::Empty;
    // The picture starts on a whole pixel, so pixel snapping and sampling land where they would on
    // screen.
    float x0 = recording_[0].corners[0].x, y0 = recording_[0].corners[0].y, x1 = x0, y1 = y0;
    for (const auto& q : recording_)
        for (const Vec2& c : q.corners) {
            x0 = std::min(x0, c.x);
            y0 = std::min(y0, c.y);
            x1 = std::max(x1, c.x);
            y1 = std::max(y1, c.y);
        }
    origin = {std::floor(x0), std::floor(y0)};
    const float wf = std::ceil(x1) - origin.x, hf = std::ceil(y1) - origin.y;
    if (!(wf >= 1 && hf >= 1 && wf <= kMaxSide && hf <= kMaxSide)) return Gathered::TooLarge;
    for (auto& q : recording_)
        for (Vec2& c : q.corners) c = {c.x - origin.x, c.y - origin.y};
    w = static_cast<int>(wf);
    h = static_cast<int>(hf);
    return Gathered::Ready;
}

bool RenderCache::PictureUpToDate(const Renderer& renderer) const {
    return pictureValid_ && generation_ == renderer.Generation() && picture_ && picture_->Native();
}

void RenderCache::Draw(Renderer& renderer, const DrawEntry* first, size_t count) {
    drewFromPicture_ = false;
    Vec2 origin;
    int w = 0, h = 0;
    switch (Gather(renderer, first, count, origin, w, h)) {
        case Gathered::NotCached:
            Forget();
            for (size_t i = 0; i < count; ++i) {
                renderer.SetClip(first[i].clip);
                first[i].graphic->Emit(renderer, first[i]);
            }
            return;
        case Gathered::Empty:
            Forget();
            return;
        case Gathered::TooLarge:
            Forget();
            for (const auto& q : recording_) renderer.Replay(q);
            return;
        case Gathered::Ready:
            break;
    }
    const bool same = w == width_ && h == height_ && SameQuads(recording_, seen_);
    if (!same) {
        // Changed since the last frame: drawn directly until it holds still.
        seen_.swap(recording_);
        width_ = w;
        height_ = h;
        pictureValid_ = false;
        for (const auto& q : seen_) renderer.Replay(q, origin);
        return;
    }
    if (!PictureUpToDate(renderer)) {
        if (!Rebuild(renderer, w, h)) {
            Forget();
            for (const auto& q : recording_) renderer.Replay(q, origin);
            return;
        }
    }
    const float wf = static_cast<float>(w), hf = static_cast<float>(h);
    const Vec2 corners[4] = {
        origin, {origin.x, origin.y + hf}, {origin.x + wf, origin.y + hf}, {origin.x + wf, origin.y}};
    renderer.DrawQuad(picture_.get(), corners, {0, 0}, {1, 1}, Color::White());
    pictureRect_ = {origin.x, origin.y, wf, hf};
    drewFromPicture_ = true;
}

void RenderCache::Prepare(Renderer& renderer, const DrawEntry* first, size_t count) {
    drewFromPicture_ = false;
    // A picture made is kept as it is while covered: whether it still holds what the subtree
    // draws is asked when it is drawn again.
    if (PictureUpToDate(renderer)) return;
    Vec2 origin;
    int w = 0, h = 0;
    if (Gather(renderer, first, count, origin, w, h) != Gathered::Ready) return;
    if (w != width_ || h != height_ || !SameQuads(recording_, seen_)) {
        seen_.swap(recording_);
        width_ = w;
        height_ = h;
        pictureValid_ = false;
        return;
    }
    if (!Rebuild(renderer, w, h)) Forget();
}

bool RenderCache::Rebuild(Renderer& renderer, int width, int height) {
    if (!picture_ || picture_->Width() != width || picture_->Height() != height ||
        generation_ != renderer.Generation() || !picture_->Native()) {
        picture_ = Texture::RenderTarget(width, height);
        generation_ = renderer.Generation();
        if (!picture_) return false;
        // Drawn into a transparent picture, colour comes out multiplied by coverage: the picture is
        // drawn with blending that expects that, or turned back to straight alpha where the renderer
        // has no such blending.
        premultiplied_ = renderer.SetPremultiplied(*picture_);
    }
    if (!renderer.BeginTarget(*picture_)) return false;
    for (const auto& q : seen_) renderer.Replay(q);
    const bool ok = premultiplied_ || renderer.StraightenTarget(*picture_);
    renderer.EndTarget();
    pictureValid_ = ok;
    ++rebuilds_;
    return ok;
}

void RenderCache::Forget() {
    seen_.clear();
    picture_.reset();
    pictureValid_ = false;
    width_ = height_ = 0;
    pictureRect_ = {};
}

void RenderCache::OnEnabledChanged() {
    Forget();
}
void RenderCache::OnRemoved() {
    Forget();
}

}  // namespace engine
