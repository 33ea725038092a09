#include "engine/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Log.h"

namespace engine {
namespace {
Renderer* currentRenderer = nullptr;
uint64_t nextGeneration = 1;
}  // namespace

Renderer* Renderer::Current() {
    return currentRenderer;
}

bool Renderer::VSync() const {
    SDL_RendererInfo info;
    return renderer_ && window_ && SDL_GetRendererInfo(renderer_, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

bool Renderer::SetVSync(bool on) {
    return renderer_ && window_ && SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0;
}

Renderer::Renderer(bool headless, int width, int height, const std::string& title)
    : width_(width), height_(height) {
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "vertex layout must match SDL's");
    if (headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            error_ = std::string("cannot create the headless surface: ") + SDL_GetError();
            return;
        }
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
    } else {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error_ = std::string("cannot open a window: ") + SDL_GetError();
            return;
        }
        renderer_ = SDL_CreateRenderer(
            window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    }
    if (!renderer_) {
        error_ = std::string("cannot create a renderer: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    software_ =
        surface_ || (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
    generation_ = nextGeneration++;
    currentRenderer = this;
}

Renderer::~Renderer() {
    if (target_) SDL_DestroyTexture(target_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (currentRenderer == this) currentRenderer = nullptr;
}

void Renderer::Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    if (surface_) {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        stretched_.clear();  // went with the renderer
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        generation_ = nextGeneration++;
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    width_ = width;
    height_ = height;
}

void Renderer::Begin(Color clear, bool clearFirst) {
    ++frame_;
    stats_ = {};
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchOpaque_ = false;
    clip_.reset();
    if (!renderer_) return;
    DropStretched(frame_ - 1);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (!clearFirst) return;
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(clear.r * 255), static_cast<Uint8>(clear.g * 255),
                           static_cast<Uint8>(clear.b * 255), static_cast<Uint8>(clear.a * 255));
    SDL_RenderClear(renderer_);
}

void Renderer::SetClip(const std::optional<Rect>& worldClip) {
    const bool same = (!worldClip && !clip_) ||
                      (worldClip && clip_ && worldClip->x == clip_->x && worldClip->y == clip_->y &&
                       worldClip->width == clip_->width && worldClip->height == clip_->height);
    if (same) return;
    Flush();
    clip_ = worldClip;
    if (!renderer_) return;
    if (!clip_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // World space has y up; SDL's clip rectangle has y down.
    SDL_Rect r;
    r.x = static_cast<int>(std::floor(clip_->x));
    r.y = static_cast<int>(std::floor(static_cast<float>(height_) - clip_->yMax()));
    r.w = static_cast<int>(std::ceil(clip_->xMax())) - r.x;
    r.h = static_cast<int>(std::ceil(static_cast<float>(height_) - clip_->y)) - r.y;
    if (r.w <= 0 || r.h <= 0) r = {-10, -10, 1, 1};  // nothing visible, but not "no clip"
    SDL_RenderSetClipRect(renderer_, &r);
}

void Renderer::DrawQuad(Texture* texture, const Vec2 corners[4], Vec2 uv0, Vec2 uv1, Color color,
                        bool opaqueTexels) {
    if (color.a <= 0.f) return;
    if (recording_) {
        QuadRecord& q = recording_->emplace_back();
        q.texture = texture;
        if (texture) {
            q.textureId = texture->Id();
            q.textureRevision = texture->Revision();
        }
        for (int i = 0; i < 4; ++i) q.corners[i] = corners[i];
        q.uv0 = uv0;
        q.uv1 = uv1;
        q.color = color;
        q.opaqueTexels = opaqueTexels;
        return;
    }
    const auto c8 = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.f + 0.5f); };
    const uint8_t r = c8(color.r), g = c8(color.g), b = c8(color.b), a = c8(color.a);
    const float h = static_cast<float>(height_);
    const Vec2 uvs[4] = {{uv0.x, uv1.y}, {uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x, h - corners[i].y, r, g, b, a, uvs[i].x, uvs[i].y};
    if (texture && !software_) texture->NoteDraw(HalfSizeSamplesTheSame(*texture, quad, uv0, uv1));
    // SDL's software renderer turns axis-aligned quads into blits and crashes on some vertex
    // orders (mirrored or started at another corner). Axis-aligned quads therefore go out in one
    // fixed order: top left, top right, bottom right, bottom left on screen.
    const float x0 = std::min({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
    const float y0 = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    const float x1 = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
    const float y1 = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    bool aligned = true;
    for (auto& q : quad) aligned = aligned && (q.x == x0 || q.x == x1) && (q.y == y0 || q.y == y1);
    // A quarter turn keeps the corners axis-aligned but runs the texture's u axis up or down the
    // screen (its bottom edge is vertical).
    const bool quarterTurn = aligned && quad[0].x == quad[3].x;
    if (quarterTurn && software_ && texture && DrawRotatedCopy(texture, quad, uv0, uv1)) return;
    // Without blending, SDL's software renderer fills a plain colour ten times as fast and copies a
    // picture twice as fast, but only unscaled: its scaled copy is slower without blending. On a
    // GPU blending is free, and turned quads must keep what shows at their corners.
    bool opaque = software_ && opaqueTexels && a == 255 && aligned && !quarterTurn;
    if (opaque && texture) {
        const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        opaque = std::fabs((uv1.x - uv0.x) * tw - std::round(x1 - x0)) < 0.5f &&
                 std::fabs((uv1.y - uv0.y) * th - std::round(y1 - y0)) < 0.5f;
    }
    if (texture != batchTexture_ || opaque != batchOpaque_) {
        Flush();
        batchTexture_ = texture;
        batchOpaque_ = opaque;
    }
    const int base = static_cast<int>(vertices_.size());
    if (aligned) {
        if (x1 <= x0 || y1 <= y0) return;  // covers no pixels
        Vertex ordered[4] = {};
        for (auto& q : quad) {
            const bool left = q.x == x0, top = q.y == y0;
            ordered[top ? (left ? 0 : 1) : (left ? 3 : 2)] = q;
        }
        if (software_) {
            // The blit takes whole pixels and rounds each edge on its own, so pieces that meet at a
            // fractional edge (the nine parts of a sliced frame at a canvas scale that is not whole)
            // would leave a seam of one pixel. Snapping both edges here makes neighbours share it.
            const float sx0 = std::round(x0), sy0 = std::round(y0);
            const float sx1 = std::round(x1), sy1 = std::round(y1);
            if (sx1 <= sx0 || sy1 <= sy0) return;
            ordered[0].x = ordered[3].x = sx0;
            ordered[1].x = ordered[2].x = sx1;
            ordered[0].y = ordered[1].y = sy0;
            ordered[2].y = ordered[3].y = sy1;
            if (texture && !opaque && DrawStretchedCopy(texture, ordered)) return;
        }
        for (auto& q : ordered) vertices_.push_back(q);
    } else {
        if (software_ && texture && DrawRotatedCopy(texture, quad, uv0, uv1)) return;
        for (auto& q : quad) vertices_.push_back(q);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++stats_.quads;
}

bool HalfSizeSamplesTheSame(Vec2 screenAt, Vec2 texelAt, Vec2 pixelsPerTexel) {
    const auto sameOnAxis = [](float edge, float texel, float k) {
        if (std::fabs(std::fabs(k) - 0.5f) > 1e-4f) return false;
        const float t = texel + (std::floor(edge) + 0.5f - edge) / k;  // at the first pixel centre
        return std::fabs(std::fmod(std::fabs(t), 2.f) - 1.f) < 1e-2f;
    };
    return sameOnAxis(screenAt.x, texelAt.x, pixelsPerTexel.x) &&
           sameOnAxis(screenAt.y, texelAt.y, pixelsPerTexel.y);
}

bool Renderer::HalfSizeSamplesTheSame(const Texture& texture, const Vertex quad[4], Vec2 uv0, Vec2 uv1) {
    // Corner 0 has (u0, v1), corner 1 (u0, v0), corner 3 (u1, v1): not turned when 0 to 3 runs
    // along x and 0 to 1 along y.
    if (quad[0].x != quad[1].x || quad[0].y != quad[3].y) return false;
    const float tw = static_cast<float>(texture.Width()), th = static_cast<float>(texture.Height());
    const float du = (uv1.x - uv0.x) * tw, dv = (uv0.y - uv1.y) * th;
    if (du == 0 || dv == 0) return false;
    return engine::HalfSizeSamplesTheSame({quad[0].x, quad[0].y}, {uv0.x * tw, uv1.y * th},
                                          {(quad[3].x - quad[0].x) / du, (quad[1].y - quad[0].y) / dv});
}

// SDL's software renderer fills textured triangles through its slowest per-pixel path, about three
// times the cost of a rotated copy of the same rectangle, and its shortcut for axis-aligned quads
// maps the texture wrongly when the rectangle is turned by a quarter. So there, any rectangle that
// is turned or mirrored but not sheared goes out as a rotated copy, sampled nearest as the triangles
// are; anything else stays geometry.
bool Renderer::DrawRotatedCopy(Texture* texture, const Vertex quad[4], Vec2 uv0, Vec2 uv1) {
    // Screen-space edges along the texture's u axis (bottom left to bottom right) and up its
    // v axis (bottom left to top left).
    const float ex = quad[3].x - quad[0].x, ey = quad[3].y - quad[0].y;
    const float fx = quad[1].x - quad[0].x, fy = quad[1].y - quad[0].y;
    const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
    if (w < 0.5f || h < 0.5f) return false;
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return false;  // sheared
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    const float sx0 = uv0.x * tw, sy0 = uv0.y * th, sx1 = uv1.x * tw, sy1 = uv1.y * th;
    const SDL_Rect src{static_cast<int>(std::lround(sx0)), static_cast<int>(std::lround(sy0)),
                       static_cast<int>(std::lround(sx1 - sx0)), static_cast<int>(std::lround(sy1 - sy0))};
    // A copy takes whole texels; a region between texels keeps the exact mapping of geometry.
    if (src.w <= 0 || src.h <= 0 || std::fabs(sx0 - src.x) > 1e-3f || std::fabs(sy0 - src.y) > 1e-3f ||
        std::fabs(sx1 - sx0 - src.w) > 1e-3f || std::fabs(sy1 - sy0 - src.h) > 1e-3f)
        return false;
    SDL_Texture* native = texture->Native();
    if (!native) return false;
    Flush();  // what came before stays underneath
    // SDL turns clockwise (y is down) after flipping: unmirrored, the u axis is the turned x axis;
    // mirrored left to right, it is the turned -x axis.
    const bool mirrored = ex * fy - ey * fx > 0;
    const double degrees = (mirrored ? std::atan2(-ey, -ex) : std::atan2(ey, ex)) * 180.0 / 3.14159265358979;
    const float cx = (quad[0].x + quad[2].x) / 2, cy = (quad[0].y + quad[2].y) / 2;
    const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
    SDL_SetTextureColorMod(native, quad[0].r, quad[0].g, quad[0].b);
    SDL_SetTextureAlphaMod(native, quad[0].a);
    SDL_SetTextureScaleMode(native, SDL_ScaleModeNearest);
    SDL_RenderCopyExF(renderer_, native, &src, &dst, degrees, nullptr,
                      mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);
    SDL_SetTextureAlphaMod(native, 255);
    SDL_SetTextureColorMod(native, 255, 255, 255);
    ++stats_.quads;
    ++stats_.drawCalls;
    return true;
}

// SDL's software renderer draws a blended copy that it has to scale with linear filtering by
// stretching it into a new surface the size of the copy, blending that in and freeing it, on every
// draw. Some copies scale by accident: it takes the source rectangle from the texture coordinates
// truncated, so a region at texel 2 can come out as 1.9999 and a copy of 875 texels as 876 scaled
// to 875 (the start screen's title). Here the stretch is done once, into a picture kept while it
// is drawn, with the same two steps SDL takes (the stretch without blending, then an unscaled
// blended copy), so the pixels are the same. Only copies that SDL would not clip: it clips the
// source of a clipped copy in proportion, which a kept picture would not match.
namespace {
constexpr int kStretchedMinPixels = 64 * 64;
}

bool Renderer::DrawStretchedCopy(Texture* texture, const Vertex q[4]) {
    if (DrawingOffScreen()) return false;
    const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    const int sx = static_cast<int>(q[0].u * tw), sy = static_cast<int>(q[0].v * th);
    const int sw = static_cast<int>(q[2].u * tw - static_cast<float>(sx));
    const int sh = static_cast<int>(q[2].v * th - static_cast<float>(sy));
    const int dx = static_cast<int>(q[0].x), dy = static_cast<int>(q[0].y);
    const int dw = static_cast<int>(q[2].x) - dx, dh = static_cast<int>(q[2].y) - dy;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || (sw == dw && sh == dh))
        return false;  // mirrored or a plain blit
    // A small copy's surface is a few kilobytes from the heap, cheaper than a picture to keep.
    if (dw * dh < kStretchedMinPixels) return false;
    if (sx < 0 || sy < 0 || sx + sw > texture->Width() || sy + sh > texture->Height()) return false;
    if (dx < 0 || dy < 0 || dx + dw > width_ || dy + dh > height_) return false;
    if (SDL_RenderIsClipEnabled(renderer_)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(renderer_, &c);
        if (dx < c.x || dy < c.y || dx + dw > c.x + c.w || dy + dh > c.y + c.h) return false;
    }
    SDL_Texture* native = texture->Native();
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    Uint32 format = 0;
    if (!native || SDL_GetTextureScaleMode(native, &scale) != 0 || scale == SDL_ScaleModeNearest ||
        SDL_QueryTexture(native, &format, nullptr, nullptr, nullptr) != 0)
        return false;
    Stretched* kept = nullptr;
    for (Stretched& e : stretched_)
        if (e.textureId == texture->Id() && e.revision == texture->Revision() && e.sx == sx && e.sy == sy &&
            e.sw == sw && e.sh == sh && e.w == dw && e.h == dh) {
            kept = &e;
            break;
        }
    Flush();  // what came before stays underneath
    if (!kept) {
        // In the texture's own format, as SDL's surface is: the stretch is then a plain one.
        SDL_Texture* picture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, dw, dh);
        if (!picture) return false;
        if (SDL_SetRenderTarget(renderer_, picture) != 0) {
            SDL_DestroyTexture(picture);
            return false;
        }
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        Uint8 r = 255, g = 255, b = 255, a = 255;
        SDL_GetTextureBlendMode(native, &blend);
        SDL_GetTextureColorMod(native, &r, &g, &b);
        SDL_GetTextureAlphaMod(native, &a);
        SDL_SetTextureBlendMode(native, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(native, 255, 255, 255);
        SDL_SetTextureAlphaMod(native, 255);
        const SDL_Rect src{sx, sy, sw, sh};
        const bool drawn = SDL_RenderCopy(renderer_, native, &src, nullptr) == 0;
        SDL_SetTextureBlendMode(native, blend);
        SDL_SetTextureColorMod(native, r, g, b);
        SDL_SetTextureAlphaMod(native, a);
        SDL_SetRenderTarget(renderer_, nullptr);  // the screen's viewport and clip come back with it
        if (!drawn) {
            SDL_DestroyTexture(picture);
            return false;
        }
        SDL_SetTextureBlendMode(picture, blend);
        kept = &stretched_.emplace_back(
            Stretched{texture->Id(), texture->Revision(), sx, sy, sw, sh, dw, dh, picture, 0});
    }
    kept->frame = frame_;
    SDL_SetTextureColorMod(kept->native, q[0].r, q[0].g, q[0].b);
    SDL_SetTextureAlphaMod(kept->native, q[0].a);
    const SDL_Rect dst{dx, dy, dw, dh};
    SDL_RenderCopy(renderer_, kept->native, nullptr, &dst);
    ++stats_.quads;
    ++stats_.drawCalls;
    return true;
}

void Renderer::DropStretched(uint64_t unusedSince) {
    std::erase_if(stretched_, [&](const Stretched& e) {
        if (e.frame >= unusedSince) return false;
        SDL_DestroyTexture(e.native);
        return true;
    });
}

void Renderer::Flush() {
    if (vertices_.empty()) return;
    if (renderer_) {
        SDL_Texture* native = batchTexture_ ? batchTexture_->Native() : nullptr;
        if (batchTexture_ && native && batchTexture_->Halved()) {
            const Vec2 k = batchTexture_->NativeUvScale();
            if (k.x != 1.f || k.y != 1.f)
                for (Vertex& v : vertices_) {
                    v.u *= k.x;
                    v.v *= k.y;
                }
        }
        if (!batchTexture_ || native) {
            if (batchOpaque_) {
                if (native)
                    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_NONE);
                else
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            }
            SDL_RenderGeometry(renderer_, native, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                               static_cast<int>(vertices_.size()), indices_.data(),
                               static_cast<int>(indices_.size()));
            if (batchOpaque_) {
                if (native)
                    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
                else
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            }
            ++stats_.drawCalls;
        }
    }
    vertices_.clear();
    indices_.clear();
}

void Renderer::Present() {
    Flush();
    if (renderer_ && window_ && !target_) SDL_RenderPresent(renderer_);
}

ImageRGBA Renderer::ReadPixels() {
    Flush();
    ImageRGBA img;
    if (!renderer_) return img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), width_ * 4) != 0) {
        Log::Error(std::string("render: cannot read back the frame: ") + SDL_GetError());
        return {};
    }
    return img;
}

void Renderer::Replay(const QuadRecord& q, Vec2 offset) {
    const Vec2 corners[4] = {{q.corners[0].x + offset.x, q.corners[0].y + offset.y},
                             {q.corners[1].x + offset.x, q.corners[1].y + offset.y},
                             {q.corners[2].x + offset.x, q.corners[2].y + offset.y},
                             {q.corners[3].x + offset.x, q.corners[3].y + offset.y}};
    DrawQuad(q.texture, corners, q.uv0, q.uv1, q.color, q.opaqueTexels);
}

bool Renderer::SetPremultiplied(Texture& texture) {
    SDL_Texture* native = texture.Native();
    if (software_ || !native) return false;
    const SDL_BlendMode mode = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    return SDL_SetTextureBlendMode(native, mode) == 0;
}

bool Renderer::BeginTarget(Texture& target) {
    if (!renderer_ || DrawingOffScreen()) return false;
    SDL_Texture* native = target.Native();
    if (!native) return false;
    Flush();
    if (SDL_SetRenderTarget(renderer_, native) != 0) {
        Log::Error(std::string("render: cannot render off screen: ") + SDL_GetError());
        return false;
    }
    heldTarget_ = &target;
    savedClip_ = clip_;
    clip_.reset();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    target.MarkChanged();
    savedW_ = width_;
    savedH_ = height_;
    width_ = target.Width();
    height_ = target.Height();
    return true;
}

bool Renderer::StraightenTarget(Texture& target) {
    if (heldTarget_ != &target) return false;
    Flush();
    const int w = target.Width(), h = target.Height();
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0)
        return false;
    // Blending into a transparent target leaves colour multiplied by coverage; dividing it out again
    // makes the picture composite as its layers would have, within rounding.
    for (uint32_t& p : px) {
        const uint32_t a = p >> 24;
        if (a == 255) continue;
        if (a == 0) {
            p = 0;
            continue;
        }
        const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
        p = (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
    }
    target.MarkChanged();
    return SDL_UpdateTexture(target.Native(), nullptr, px.data(), w * 4) == 0;
}

bool Renderer::BeginTarget(int width, int height) {
    if (!renderer_ || DrawingOffScreen()) return false;
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target_ || SDL_SetRenderTarget(renderer_, target_) != 0) {
        Log::Error(std::string("render: cannot render off screen: ") + SDL_GetError());
        if (target_) SDL_DestroyTexture(target_);
        target_ = nullptr;
        return false;
    }
    savedW_ = width_;
    savedH_ = height_;
    width_ = width;
    height_ = height;
    return true;
}

void Renderer::EndTarget() {
    if (heldTarget_) {
        Flush();
        SDL_SetRenderTarget(renderer_, nullptr);
        heldTarget_ = nullptr;
        width_ = savedW_;
        height_ = savedH_;
        // The clip goes back to what the frame had.
        const std::optional<Rect> clip = savedClip_;
        clip_.reset();
        SDL_RenderSetClipRect(renderer_, nullptr);
        SetClip(clip);
        return;
    }
    if (!target_) return;
    Flush();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target_);
    target_ = nullptr;
    width_ = savedW_;
    height_ = savedH_;
}

}  // namespace engine
