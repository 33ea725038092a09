#pragma once
// Images in memory and on the GPU side of the renderer.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class PixelPage;

// Straight-alpha RGBA pixels, 4 bytes per pixel in R, G, B, A order, rows top to bottom.
struct ImageRGBA {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool Empty() const { return width <= 0 || height <= 0; }
    // Encodes as PNG; false (with the reason logged) when it cannot be written.
    bool SavePng(const std::string& path) const;
    std::vector<uint8_t> EncodePng() const;
    static ImageRGBA LoadPng(const std::string& path);  // empty when unreadable
    // Decodes PNG bytes; nothing (with the reason in `error`) when they are not a PNG, are damaged,
    // or would take more than `maxPixels` pixels (0: no limit), which is checked before anything
    // is allocated, so a hostile file cannot ask for gigabytes.
    static std::optional<ImageRGBA> DecodePng(const void* data, size_t size, std::string* error = nullptr,
                                              uint64_t maxPixels = 0);
    // A copy that fits in maxWidth x maxHeight keeping its shape, each pixel the mean of the box
    // it covers (alpha-weighted, so transparent pixels do not darken the edges); a copy of this
    // one when it fits already.
    ImageRGBA ScaledToFit(int maxWidth, int maxHeight) const;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class Texture {
public:
    ~Texture();
    // From an image file (PNG, or an atlas page); nullptr
    // (logged) when it cannot be read. An atlas page is only checked here: it is decoded straight
    // into the renderer's texture on first use, so no second copy of its pixels stays in memory.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // Like Load, but one texture per file for as long as anyone holds it: atlas pages, template
    // images and every loader go through here, so a page is in memory at most once.
    static std::shared_ptr<Texture> Shared(const std::string& path);
    // Textures alive in this process (for tests and memory reports).
    static size_t LiveCount();
    // Pages (atlas pages and pages of parts) whose pixels are in the renderer's memory now.
    static size_t ResidentPages();
    static std::shared_ptr<Texture> FromImage(const ImageRGBA& image);
    // A texture the current renderer can draw into (Renderer::BeginTarget), transparent at first;
    // nullptr when the renderer cannot make one. Its pixels live only on the renderer's side.
    static std::shared_ptr<Texture> RenderTarget(int width, int height);
    // A transparent texture of the current renderer that pictures are written into piece by piece
    // (UpdateRegion); its pixels live only on the renderer's side, so they go with that renderer.
    static std::shared_ptr<Texture> Blank(int width, int height);
    // Writes B, G, R, A pixels (straight alpha, rows `pitch` bytes apart) at (x, y) of a blank
    // texture; false (logged) when the renderer cannot take them.
    bool UpdateRegion(int x, int y, int width, int height, const uint8_t* bgra, int pitch);
    // Called when a blank texture is made anew for a new renderer (its pixels went with the old
    // one), to write them again.
    void OnRemade(std::function<void(Texture&)> refill) { refill_ = std::move(refill); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Replaces the pixels (same or new size).
    void Update(const ImageRGBA& image);
    // The renderer's texture, uploaded on first use.
    SDL_Texture* Native();
    // For an atlas page not made yet: where the renderer's texture is pixels in our memory (the
    // software renderer), makes it now and starts decoding the page into it on worker threads, so
    // that the page is ready, or nearly, when it is first drawn (the drawing thread decodes what
    // is left). Does nothing otherwise.
    void Prefetch();
    // Where the renderer samples with linear filtering (not the software one), for each quad drawn
    // from this texture: whether a copy at half its size would be sampled the same. An atlas page
    // only ever drawn that way (a phone-shaped window on a desktop is half the game's layout, and
    // a full-screen background drawn there at whole pixels is) is made at half its size, a quarter
    // of the memory and copying; drawn another way later, it is made again whole.
    void NoteDraw(bool halfSizeSamplesTheSame) {
        drawn_ = true;
        halfWillDo_ = halfWillDo_ && halfSizeSamplesTheSame;
    }
    // The renderer's texture is half this one's size in each direction, rounded up (NoteDraw).
    bool Halved() const { return halved_; }
    // What texture coordinates of this texture are multiplied by to sample the renderer's: 1, or a
    // little less for a halved texture of an odd size (its last texel stands for one of this one).
    Vec2 NativeUvScale() const {
        if (!halved_) return {1, 1};
        return {static_cast<float>(width_) / static_cast<float>(width_ + width_ % 2),
                static_cast<float>(height_) / static_cast<float>(height_ + height_ % 2)};
    }
    uint64_t Id() const { return id_; }
    // Counts the times the pixels were replaced (Update, UpdateRegion, drawing into a render target).
    uint64_t Revision() const { return revision_; }
    // For pixels changed behind the texture's back (drawn into it as a render target).
    void MarkChanged() { ++revision_; }

private:
    struct Fetch;
    Texture();
    SDL_Texture* UploadPage();
    SDL_Texture* FinishFetch();
    void DropFetch();
    // A page's texture made and filled: it is the one drawn; or, when the filling failed, reported
    // and freed, and the page drawn as nothing from then on.
    SDL_Texture* Adopt(SDL_Texture* page, bool ok, const std::string& error);
    SDL_Texture* CreateBlank();
    bool blank_ = false;
    bool madeBefore_ = false;
    std::function<void(Texture&)> refill_;
    bool residentPage_ = false;               // counted in ResidentPages
    bool drawn_ = false, halfWillDo_ = true;  // NoteDraw
    bool halved_ = false;                     // the page was made at half its size
    SDL_Surface* pending_ = nullptr;          // pixels waiting for upload
    std::shared_ptr<const PixelPage> page_;   // or a compressed page, decoded on upload
    std::unique_ptr<Fetch> fetch_;            // the page's decoding, begun by Prefetch
    std::string source_;                      // the file it came from, for messages
    SDL_Texture* native_ = nullptr;
    uint64_t nativeGeneration_ = 0;  // Renderer::Generation() of the renderer it belongs to
    int width_ = 0, height_ = 0;
    uint64_t id_;
    uint64_t revision_ = 0;
};

// A named region of a texture. The region is the trimmed part of an image whose authored size is
// originalSize; trimOffset is where the region starts inside it (from the top left).
struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    Rect region;  // pixels in the texture, top-left origin
    Vec2 originalSize;
    Vec2 trimOffset;
    Vec2 pivot{0.5f, 0.5f};       // normalised, bottom-left origin
    std::array<int, 4> border{};  // 9-slice border: left, top, right, bottom (original pixels)
    bool opaque = false;          // every pixel of the region is fully opaque
    bool HasBorder() const { return border[0] || border[1] || border[2] || border[3]; }
    // A sprite covering a whole texture.
    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture, std::string name = {});
};

}  // namespace engine
