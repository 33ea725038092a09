#include "engine/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/Log.h"

namespace engine {
namespace {
Renderer* currentRenderer = nullptr;
}

Renderer* Renderer::Current() { return currentRenderer; }

Renderer::Renderer(bool headless, int width, int height, const std::string& title) : width_(width), height_(height) {
    static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "vertex layout must match SDL's");
    if (headless) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) {
            error_ = std::string("cannot create the headless surface: ") + SDL_GetError();
            return;
        }
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
    } else {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) {
            error_ = std::string("cannot open a window: ") + SDL_GetError();
            return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                                                        SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &width_, &height_);
    }
    if (!renderer_) {
        error_ = std::string("cannot create a renderer: ") + SDL_GetError();
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    width_ = width;
    height_ = height;
}

void Renderer::Begin(Color clear) {
    stats_ = {};
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    clip_.reset();
    if (!renderer_) return;
    SDL_RenderSetClipRect(renderer_, nullptr);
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

void Renderer::DrawQuad(Texture* texture, const Vec2 corners[4], Vec2 uv0, Vec2 uv1, Color color) {
    if (color.a <= 0.f) return;
    if (texture != batchTexture_) {
        Flush();
        batchTexture_ = texture;
    }
    const auto c8 = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.f + 0.5f); };
    const uint8_t r = c8(color.r), g = c8(color.g), b = c8(color.b), a = c8(color.a);
    const float h = static_cast<float>(height_);
    const int base = static_cast<int>(vertices_.size());
    const Vec2 uvs[4] = {{uv0.x, uv1.y}, {uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}};
    Vertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x, h - corners[i].y, r, g, b, a, uvs[i].x, uvs[i].y};
    // SDL's software renderer turns axis-aligned quads into blits and crashes on some vertex
    // orders (mirrored or started at another corner). Axis-aligned quads therefore go out in one
    // fixed order: top left, top right, bottom right, bottom left on screen.
    const float x0 = std::min({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
    const float y0 = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    bool aligned = true;
    for (auto& q : quad)
        aligned = aligned && (q.x == x0 || q.x == std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x})) &&
                  (q.y == y0 || q.y == std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y}));
    if (aligned) {
        const float x1 = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
        const float y1 = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
        if (x1 <= x0 || y1 <= y0) return;  // covers no pixels
        Vertex ordered[4] = {};
        for (auto& q : quad) {
            const bool left = q.x == x0, top = q.y == y0;
            ordered[top ? (left ? 0 : 1) : (left ? 3 : 2)] = q;
        }
        for (auto& q : ordered) vertices_.push_back(q);
    } else {
        for (auto& q : quad) vertices_.push_back(q);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
    ++stats_.quads;
}

void Renderer::Flush() {
    if (vertices_.empty()) return;
    if (renderer_) {
        SDL_Texture* native = batchTexture_ ? batchTexture_->Native() : nullptr;
        if (!batchTexture_ || native) {
            SDL_RenderGeometry(renderer_, native, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                               static_cast<int>(vertices_.size()), indices_.data(), static_cast<int>(indices_.size()));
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
        Log::Error(std::string("Cannot read back the frame: ") + SDL_GetError());
        return {};
    }
    return img;
}

bool Renderer::BeginTarget(int width, int height) {
    if (!renderer_ || target_) return false;
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target_ || SDL_SetRenderTarget(renderer_, target_) != 0) {
        Log::Error(std::string("Cannot render off screen: ") + SDL_GetError());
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
    if (!target_) return;
    Flush();
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target_);
    target_ = nullptr;
    width_ = savedW_;
    height_ = savedH_;
}

}  // namespace engine
