/*
 * Loads images and turns them into SDL textures, putting off the upload until Native is asked for
 * one. A Texture normally keeps a source it can upload again: an encoded page, a surface of
 * pixels, or a blank page with a refill callback; a render target has only its native texture.
 * Native textures are stamped with the renderer's generation, and one with an old stamp went away
 * with its renderer, so it is made anew and not destroyed. Prefetch can start decoding a page
 * early, and Native then finishes it. ImageRGBA reads, writes and shrinks PNG pictures.
 */
#include "engine/Texture.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/PixelPage.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/UsableCores.h"

namespace engine {
namespace {
// Ids start at 1, and the atomic increment gives textures made on different threads different ids.
std::atomic<uint64_t> nextTextureId{1};
std::atomic<size_t> liveTextures{0};
// Counts textures whose residentPage_ flag is set, which Adopt and CreateBlank do. The flag stays
// set when the native texture is remade, so a Texture counts once until its destructor.
std::atomic<size_t> residentPages{0};

// Returns a surface the caller must free, or nullptr when SDL cannot make one. Rows are copied one
// by one because the surface's pitch may be larger than width * 4 bytes.
SDL_Surface* SurfaceFromImage(const ImageRGBA& image) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    image.rgba.data() + static_cast<size_t>(y) * image.width * 4,
                    static_cast<size_t>(image.width) * 4);
    return s;
}

}  // namespace

// PNG through libpng's simplified interface: SDL_image would bring in the decoders of every format
// it knows (JPEG, TIFF, WebP and theirs), nine libraries for the dynamic loader at every start.
// Pixels come out as stored, without gamma conversion, as SDL_image gave them.
std::optional<ImageRGBA> ImageRGBA::DecodePng(const void* data, size_t size, std::string* error,
                                              uint64_t maxPixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        if (error) *error = image.message;
        return std::nullopt;
    }
    // Only the header has been read so far, so an oversized picture is refused before memory is
    // taken for its pixels. The product is 64 bits wide, as 65536 x 65536 would wrap to 0 in 32; a
    // maxPixels of 0 means no limit.
    if (maxPixels && static_cast<uint64_t>(image.width) * image.height > maxPixels) {
        if (error)
            *error =
                std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels is too large";
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    ImageRGBA out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE depends on the format, which therefore has to be set first: 100 x 50 in RGBA
    // takes 20000 bytes.
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        if (error) *error = image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

ImageRGBA ImageRGBA::ScaledToFit(int maxWidth, int maxHeight) const {
    if (Empty() || maxWidth <= 0 || maxHeight <= 0) return {};
    if (width <= maxWidth && height <= maxHeight) return *this;
    const double scale =
        std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    ImageRGBA out;
    // A thin picture keeps at least one pixel: 1000 x 1 into 100 x 100 gets a height of 0.1 + 0.5,
    // which is cut to 0 and raised to 1.
    out.width = std::max(1, static_cast<int>(width * scale + 0.5));
    out.height = std::max(1, static_cast<int>(height * scale + 0.5));
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int oy = 0; oy < out.height; ++oy) {
        // Each block ends where the next begins, so no row is skipped or counted twice: 5 rows
        // into 2 gives rows 0 to 1 and 2 to 4. The 64-bit product keeps large sizes from
        // overflowing.
        const int y0 = static_cast<int>(static_cast<int64_t>(oy) * height / out.height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(oy + 1) * height / out.height));
        for (int ox = 0; ox < out.width; ++ox) {
            const int x0 = static_cast<int>(static_cast<int64_t>(ox) * width / out.width);
            const int x1 =
                std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(ox + 1) * width / out.width));
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = At(x0, y);
                for (int x = x0; x < x1; ++x, p += 4) {
                    // Colour is weighted by alpha so that the invisible colour of transparent
                    // pixels does not darken edges: one opaque red pixel averaged with one
                    // transparent black stays at red 255, with alpha (255 + 1) / 2 = 128.
                    r += uint64_t{p[0]} * p[3];
                    g += uint64_t{p[1]} * p[3];
                    b += uint64_t{p[2]} * p[3];
                    a += p[3];
                }
            }
            uint8_t* o = &out.rgba[(static_cast<size_t>(oy) * out.width + ox) * 4];
            const uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
            // A fully transparent block has no weight to divide by; its colour keeps the zeros
            // from resize.
            if (a) {
                o[0] = static_cast<uint8_t>(r / a);
                o[1] = static_cast<uint8_t>(g / a);
                o[2] = static_cast<uint8_t>(b / a);
            }
            o[3] = static_cast<uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

bool ImageRGBA::SavePng(const std::string& path) const {
    if (Empty()) {
        Log::Error("art: cannot write " + path + ": the image is empty");
        return false;
    }
    const std::vector<uint8_t> bytes = EncodePng();
    if (bytes.empty()) {
        Log::Error("art: cannot write " + path + ": the image cannot be encoded");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wbe");  // close-on-exec
    if (!rw) {
        Log::Error("art: cannot write " + path + ": " + SDL_GetError());
        return false;
    }
    const bool written = SDL_RWwrite(rw, bytes.data(), 1, bytes.size()) == bytes.size();
    // Closes even after a short write, to release the handle. Buffered data may reach the file
    // only now, so a failed close counts as a failed save.
    const bool closed = SDL_RWclose(rw) == 0;
    if (!written || !closed) Log::Error("art: cannot write " + path + ": " + SDL_GetError());
    return written && closed;
}

std::vector<uint8_t> ImageRGBA::EncodePng() const {
    std::vector<uint8_t> out;
    if (Empty()) return out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This call only measures the encoded size; the next one writes and sets size to the bytes
    // used. A failure in either gives an empty vector, which SavePng reports.
    if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) return out;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

// Gives an empty image, without logging, when the file cannot be opened, is empty, is read short
// or does not decode.
ImageRGBA ImageRGBA::LoadPng(const std::string& path) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rbe");
    if (!rw) return {};
    std::vector<uint8_t> bytes;
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        if (SDL_RWread(rw, bytes.data(), 1, bytes.size()) != bytes.size()) bytes.clear();
    }
    SDL_RWclose(rw);
    if (bytes.empty()) return {};
    return ImageRGBA::DecodePng(bytes.data(), bytes.size(), nullptr).value_or(ImageRGBA{});
}

// A page being decoded into its locked texture.
struct Texture::Fetch {
    // Stays locked from Prefetch until FinishFetch, because the decode writes straight into its
    // pixels.
    SDL_Texture* texture = nullptr;
    // The renderer that made the texture, compared later to tell whether the texture still exists.
    uint64_t generation = 0;
    std::unique_ptr<PixelPage::Decoding> decoding;
};

namespace {
// Threads that decode a page: as many as the process may use, up to four; the browser build has
// one.
int DecodeThreads() {
#ifdef __EMSCRIPTEN__
    return 1;
#else
    // A count of 12 gives 4 and a count of 0 gives 1, so there is always a thread to decode on.
    return static_cast<int>(std::clamp(UsableCores(), 1u, 4u));
#endif
}
}  // namespace

Texture::Texture() : id_(nextTextureId++) {
    ++liveTextures;
}

// Abandons a decode whose result is no longer wanted, because the pixels were replaced or the
// Texture is going away. Does nothing when no fetch is running.
void Texture::DropFetch() {
    if (!fetch_) return;
    fetch_->decoding.reset();  // the workers are done with the pixels before they go
    // A texture of a renderer that is gone was freed with it.
    if (Renderer::Current() && Renderer::Current()->Generation() == fetch_->generation)
        SDL_DestroyTexture(fetch_->texture);
    fetch_.reset();
}

Texture::~Texture() {
    DropFetch();
    --liveTextures;
    if (residentPage_) --residentPages;
    if (pending_) SDL_FreeSurface(pending_);
    // A texture outliving its renderer was already freed with it.
    if (native_ && Renderer::Current() && Renderer::Current()->Generation() == nativeGeneration_)
        SDL_DestroyTexture(native_);
}

// Prepares an image without asking for a renderer. Bytes that PixelPage recognises stay encoded in
// page_ until the upload; others are decoded as PNG at once into the pending_ surface. Width and
// height are known either way, so sprites can be cut before the first draw.
std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    std::string bytes = Resources::ReadFile(path).value_or(std::string());
    if (bytes.empty()) {
        Log::Error("art: cannot load image " + path + ": the file is missing, empty or unreadable");
        return nullptr;
    }
    auto t = std::shared_ptr<Texture>(new Texture());
    t->source_ = path;
    if (PixelPage::Recognise(bytes)) {
        try {
            auto page = std::make_shared<PixelPage>(PixelPage::Parse(std::move(bytes)));
            t->width_ = page->Width();
            t->height_ = page->Height();
            t->page_ = std::move(page);
            return t;
        } catch (const std::exception& e) {
            Log::Error("art: cannot load image " + path + ": " + e.what());
            return nullptr;
        }
    }
    std::string error;
    const std::optional<ImageRGBA> image = ImageRGBA::DecodePng(bytes.data(), bytes.size(), &error);
    SDL_Surface* s = image ? SurfaceFromImage(*image) : nullptr;
    if (!s) {
        // When the PNG decoded but no surface could be made, the reason is SDL's; otherwise it is
        // the decoder's.
        Log::Error("art: cannot load image " + path + ": " + (image ? SDL_GetError() : error));
        return nullptr;
    }
    t->width_ = s->w;
    t->height_ = s->h;
    t->pending_ = s;
    return t;
}

std::shared_ptr<Texture> Texture::FromImage(const ImageRGBA& image) {
    auto t = std::shared_ptr<Texture>(new Texture());
    t->Update(image);
    return t;
}

// Needs a live renderer, unlike the other ways to make a Texture. The picture exists only in the
// native texture, so after a change of renderer Native returns nullptr until Update supplies
// pixels.
std::shared_ptr<Texture> Texture::RenderTarget(int width, int height) {
    Renderer* r = Renderer::Current();
    if (!r || !r->Native() || width <= 0 || height <= 0) return nullptr;
    SDL_Texture* native =
        SDL_CreateTexture(r->Native(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!native) {
        Log::Error(std::string("render: cannot make an off-screen texture: ") + SDL_GetError());
        return nullptr;
    }
    auto t = std::shared_ptr<Texture>(new Texture());
    t->native_ = native;
    t->nativeGeneration_ = r->Generation();
    t->width_ = width;
    t->height_ = height;
    t->source_ = "off-screen texture";
    SDL_SetTextureBlendMode(native, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native, SDL_ScaleModeLinear);
    return t;
}

// Only records the size; CreateBlank makes the native texture on the first call of Native, and
// UpdateRegion fills it piece by piece.
std::shared_ptr<Texture> Texture::Blank(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto t = std::shared_ptr<Texture>(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->blank_ = true;
    t->source_ = "page of parts";
    return t;
}

SDL_Texture* Texture::CreateBlank() {
    Renderer* r = Renderer::Current();
    SDL_Texture* tex =
        SDL_CreateTexture(r->Native(), SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, width_, height_);
    if (!tex) {
        Log::Error("render: cannot make a " + std::to_string(width_) + "x" + std::to_string(height_) + " " +
                   source_ + ": " + SDL_GetError());
        return nullptr;
    }
    // Stored before refill_ runs, so that a callback writing through UpdateRegion gets this
    // texture from Native instead of starting another.
    native_ = tex;
    nativeGeneration_ = r->Generation();
    SDL_SetTextureBlendMode(native_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
    if (!residentPage_) ++residentPages;
    residentPage_ = true;
    // The first time there is nothing to restore. Later the earlier contents are gone with the old
    // renderer, and the callback has to write them again.
    if (madeBefore_ && refill_) refill_(*this);
    madeBefore_ = true;
    return native_;
}

// Writes a rectangle of BGRA pixels into a blank texture, making the native one first if needed.
// Other kinds of texture, and empty rectangles or ones reaching outside, are refused without
// logging. The revision goes up only after a successful write.
bool Texture::UpdateRegion(int x, int y, int width, int height, const uint8_t* bgra, int pitch) {
    if (!blank_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ || y + height > height_)
        return false;
    SDL_Texture* native = Native();
    if (!native) return false;
    const SDL_Rect rect{x, y, width, height};
    if (SDL_UpdateTexture(native, &rect, bgra, pitch) != 0) {
        Log::Error("render: cannot write into a " + source_ + ": " + SDL_GetError());
        return false;
    }
    ++revision_;
    return true;
}

void Texture::Update(const ImageRGBA& image) {
    ++revision_;
    // A texture of a renderer that is gone was freed with it: only the current one may be reused.
    const Renderer* r = Renderer::Current();
    const bool current = native_ && r && r->Generation() == nativeGeneration_;
    // A texture of another size cannot take the new pixels, so it is dropped and Native makes a
    // new one from pending_; one of the same size is rewritten in place below.
    if (native_ && (!current || image.width != width_ || image.height != height_)) {
        if (current) SDL_DestroyTexture(native_);
        native_ = nullptr;
    }
    width_ = image.width;
    height_ = image.height;
    if (image.Empty()) return;
    // The new pixels become the only source: Native prefers a running fetch or a kept page to
    // pending_ and would bring the old picture back.
    DropFetch();
    page_.reset();
    if (pending_) SDL_FreeSurface(pending_);
    pending_ = SurfaceFromImage(image);
    if (native_) SDL_UpdateTexture(native_, nullptr, image.rgba.data(), image.width * 4);
}

// Returns the texture for the current renderer, making it when there is none yet or the old one
// belonged to another renderer. Sources are tried in a fixed order: running fetch, page, blank,
// surface. With no renderer or no source left the result is nullptr, so callers must expect it.
SDL_Texture* Texture::Native() {
    Renderer* r = Renderer::Current();
    if (!r || !r->Native()) return nullptr;
    if (native_ && nativeGeneration_ == r->Generation()) {
        if (!halved_ || halfWillDo_ || !page_) return native_;
        SDL_DestroyTexture(native_);  // drawn another way than at half its size: made again whole
        native_ = nullptr;
    }
    // Has to come before the page: a texture being fetched still holds page_, and UploadPage would
    // decode it a second time.
    if (fetch_) return FinishFetch();
    if (page_) return UploadPage();
    if (blank_) return CreateBlank();
    if (!pending_) return nullptr;
    native_ = SDL_CreateTextureFromSurface(r->Native(), pending_);
    if (!native_) {
        Log::Error(std::string("render: cannot upload texture: ") + SDL_GetError());
        return nullptr;
    }
    nativeGeneration_ = r->Generation();
    SDL_SetTextureBlendMode(native_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
    // The pixels stay in memory so another renderer (a new engine in the same process) can upload
    // them again.
    return native_;
}

SDL_Texture* Texture::UploadPage() {
    Renderer* r = Renderer::Current();
    // Bands decode in parallel; a page is a few milliseconds of work at most.
    const int threads = DecodeThreads();
    // The software renderer's texture is pixels in our memory: the page decodes straight into it.
    // Elsewhere a locked texture is a buffer of the whole page that SDL clears, keeps for as long
    // as the texture lives and then copies to the GPU's own; so the bands go to the GPU one by one
    // from buffers of a band's size instead.
    const bool software = r->IsSoftware();
    // Half size is used only on a renderer other than the software one, for a texture marked as
    // drawn for which half will do, and when the page supports it. Odd sizes round up, so 5
    // becomes 3.
    const bool halve = !software && drawn_ && halfWillDo_ && page_->CanHalve();
    SDL_Texture* tex =
        SDL_CreateTexture(r->Native(), SDL_PIXELFORMAT_BGRA32,
                          software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                          halve ? (width_ + 1) / 2 : width_, halve ? (height_ + 1) / 2 : height_);
    void* pixels = nullptr;
    int pitch = 0;
    if (!tex || (software && SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0)) {
        Log::Error("render: cannot upload " + source_ + ": " + SDL_GetError());
        if (tex) SDL_DestroyTexture(tex);
        page_.reset();  // reported once, then drawn as nothing
        return nullptr;
    }
    std::string error;
    bool ok = false;
    if (software) {
        ok = page_->Decode(static_cast<uint8_t*>(pixels), pitch, threads, error);
        SDL_UnlockTexture(tex);
    } else {
        std::string refused;
        ok = page_->DecodeBands(
            threads,
            [&](int firstRow, int rows, const uint8_t* bgra, int bandPitch) {
                // A band spans the whole width of the texture, halved or not. Returning false
                // tells DecodeBands that SDL refused it, and SDL's message is kept to replace the
                // decoder's error below.
                const SDL_Rect rect{0, firstRow, halve ? (width_ + 1) / 2 : width_, rows};
                if (SDL_UpdateTexture(tex, &rect, bgra, bandPitch) == 0) return true;
                refused = SDL_GetError();
                return false;
            },
            error, halve);
        if (!refused.empty()) error = refused;
    }
    // Lets Native notice later that only half the size was uploaded and make the texture again
    // whole when halfWillDo_ no longer holds.
    halved_ = ok && halve;
    return Adopt(tex, ok, error);
}

// Common end of UploadPage and FinishFetch. It takes over the texture: on success it is stored and
// stamped with the current generation, on failure destroyed. The texture must be unlocked by now,
// and page_ stays after a success so that another renderer can be served.
SDL_Texture* Texture::Adopt(SDL_Texture* page, bool ok, const std::string& error) {
    if (!ok) {
        Log::Error("render: cannot upload " + source_ + ": " + error);
        SDL_DestroyTexture(page);
        page_.reset();  // reported once, then drawn as nothing
        return nullptr;
    }
    native_ = page;
    nativeGeneration_ = Renderer::Current()->Generation();
    SDL_SetTextureBlendMode(native_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
    if (!residentPage_) ++residentPages;
    residentPage_ = true;
    return native_;
}

// Starts decoding a page in the background so that the first draw waits less. Only the software
// renderer gains from it, as the decode can write straight into its texture. Does nothing without
// a page, with a fetch already running, or when the current renderer has its texture.
void Texture::Prefetch() {
    Renderer* r = Renderer::Current();
    if (!page_ || fetch_ || !r || !r->Native() || !r->IsSoftware() ||
        (native_ && nativeGeneration_ == r->Generation()))
        return;
    SDL_Texture* tex =
        SDL_CreateTexture(r->Native(), SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    void* pixels = nullptr;
    int pitch = 0;
    if (!tex || SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) {
        if (tex) SDL_DestroyTexture(tex);
        return;  // the first draw tries again and reports it
    }
    fetch_ = std::make_unique<Fetch>();
    fetch_->texture = tex;
    fetch_->generation = r->Generation();
    // The calling thread goes on with other work meanwhile: one thread fewer than a decode on it.
    fetch_->decoding =
        page_->BeginDecode(static_cast<uint8_t*>(pixels), pitch, std::max(1, DecodeThreads() - 1));
}

// Waits for the decode that Prefetch began and adopts its texture. The order matters: the decoding
// must finish and be released before the texture is unlocked, since it writes into the locked
// pixels.
SDL_Texture* Texture::FinishFetch() {
    Renderer* r = Renderer::Current();
    std::string error;
    const bool ok = fetch_->decoding->Finish(error);
    fetch_->decoding.reset();
    SDL_Texture* tex = fetch_->texture;
    const bool current = fetch_->generation == r->Generation();
    fetch_.reset();
    if (!current) return UploadPage();  // made for a renderer that is gone, and freed with it
    SDL_UnlockTexture(tex);
    return Adopt(tex, ok, error);
}

// Makes a sprite covering the whole texture, untrimmed, so the original size equals the region. A
// null texture is accepted and leaves region and size at their defaults.
std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    if (texture) {
        s->region = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
        s->originalSize = {s->region.width, s->region.height};
    }
    // Moved only now, because the size above is read through the same pointer.
    s->texture = std::move(texture);
    return s;
}

// Returns the same Texture for a path while anyone holds it and loads it anew afterwards, as the
// cache keeps only weak pointers. Unlike a missing atlas in SpriteAtlas::Get, a failed load is not
// remembered and is tried again on the next call.
std::shared_ptr<Texture> Texture::Shared(const std::string& path) {
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    auto& slot = cache[path];
    if (auto alive = slot.lock()) return alive;
    auto tex = Load(path);
    slot = tex;
    if (!tex) cache.erase(path);  // a missing file may appear later (tools write them)
    // Drop the expired entries now and then so the map does not grow with every file ever read.
    if (cache.size() > 256) std::erase_if(cache, [](auto& e) { return e.second.expired(); });
    return tex;
}

// Counts Texture objects, including those with no native texture yet.
size_t Texture::LiveCount() {
    return liveTextures;
}
size_t Texture::ResidentPages() {
    return residentPages;
}

}  // namespace engine
