#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "engine/Log.h"
#include "engine/PixelPage.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"

namespace engine {
namespace {
std::atomic<uint64_t> nextTextureId{1};
std::atomic<size_t> liveTextures{0};

SDL_Surface* SurfaceFromImage(const ImageRGBA& image) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    image.rgba.data() + static_cast<size_t>(y) * image.width * 4, static_cast<size_t>(image.width) * 4);
    return s;
}

ImageRGBA ImageFromSurface(SDL_Surface* src) {
    ImageRGBA out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s) return out;
    out.width = s->w;
    out.height = s->h;
    out.rgba.resize(static_cast<size_t>(s->w) * s->h * 4);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * s->w * 4,
                    static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, static_cast<size_t>(s->w) * 4);
    SDL_FreeSurface(s);
    return out;
}
}  // namespace

bool ImageRGBA::SavePng(const std::string& path) const {
    if (Empty()) {
        Log::Error("Cannot write " + path + ": the image is empty");
        return false;
    }
    SDL_Surface* s = SurfaceFromImage(*this);
    if (!s) {
        Log::Error("Cannot write " + path + ": " + SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Error("Cannot write " + path + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

std::vector<uint8_t> ImageRGBA::EncodePng() const {
    std::vector<uint8_t> out;
    if (Empty()) return out;
    SDL_Surface* s = SurfaceFromImage(*this);
    if (!s) return out;
    // SDL_image writes PNGs to a stream; grow a memory buffer through a custom stream.
    struct Sink {
        static size_t Write(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
            auto* buf = static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1);
            const auto* bytes = static_cast<const uint8_t*>(ptr);
            buf->insert(buf->end(), bytes, bytes + size * num);
            return num;
        }
        static Sint64 Size(SDL_RWops* ctx) {
            return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)->size());
        }
        static Sint64 Seek(SDL_RWops* ctx, Sint64, int) { return Size(ctx); }
        static size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
        static int Close(SDL_RWops* ctx) {
            SDL_FreeRW(ctx);
            return 0;
        }
    };
    SDL_RWops* rw = SDL_AllocRW();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = Sink::Size;
    rw->seek = Sink::Seek;
    rw->read = Sink::Read;
    rw->write = Sink::Write;
    rw->close = Sink::Close;
    if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
    SDL_FreeSurface(s);
    return out;
}

ImageRGBA ImageRGBA::LoadPng(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return {};
    ImageRGBA img = ImageFromSurface(s);
    SDL_FreeSurface(s);
    return img;
}

Texture::Texture() : id_(nextTextureId++) { ++liveTextures; }

Texture::~Texture() {
    --liveTextures;
    if (pending_) SDL_FreeSurface(pending_);
    // A texture outliving its renderer was already freed with it.
    if (native_ && Renderer::Current() && Renderer::Current()->Generation() == nativeGeneration_)
        SDL_DestroyTexture(native_);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    std::string bytes = Resources::ReadFile(path).value_or(std::string());
    if (bytes.empty()) {
        Log::Error("Cannot load image " + path + ": the file is missing, empty or unreadable");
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
            Log::Error("Cannot load image " + path + ": " + e.what());
            return nullptr;
        }
    }
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!s) {
        Log::Error("Cannot load image " + path + ": " + IMG_GetError());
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

void Texture::Update(const ImageRGBA& image) {
    // A texture of a renderer that is gone was freed with it: only the current one may be reused.
    const Renderer* r = Renderer::Current();
    const bool current = native_ && r && r->Generation() == nativeGeneration_;
    if (native_ && (!current || image.width != width_ || image.height != height_)) {
        if (current) SDL_DestroyTexture(native_);
        native_ = nullptr;
    }
    width_ = image.width;
    height_ = image.height;
    if (image.Empty()) return;
    page_.reset();
    if (pending_) SDL_FreeSurface(pending_);
    pending_ = SurfaceFromImage(image);
    if (native_) SDL_UpdateTexture(native_, nullptr, image.rgba.data(), image.width * 4);
}

SDL_Texture* Texture::Native() {
    Renderer* r = Renderer::Current();
    if (!r || !r->Native()) return nullptr;
    if (native_ && nativeGeneration_ == r->Generation()) return native_;
    if (page_) return UploadPage();
    if (!pending_) return nullptr;
    native_ = SDL_CreateTextureFromSurface(r->Native(), pending_);
    if (!native_) {
        Log::Error(std::string("Cannot upload texture: ") + SDL_GetError());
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
    SDL_Texture* tex = SDL_CreateTexture(r->Native(), SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING,
                                         width_, height_);
    void* pixels = nullptr;
    int pitch = 0;
    if (!tex || SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) {
        Log::Error("Cannot upload " + source_ + ": " + SDL_GetError());
        if (tex) SDL_DestroyTexture(tex);
        page_.reset();  // reported once, then drawn as nothing
        return nullptr;
    }
    // Bands decode in parallel; a page is a few milliseconds of work at most. The browser build
    // has one thread.
#ifdef __EMSCRIPTEN__
    const int threads = 1;
#else
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
#endif
    std::string error;
    const bool ok = page_->Decode(static_cast<uint8_t*>(pixels), pitch, threads, error);
    SDL_UnlockTexture(tex);
    if (!ok) {
        Log::Error("Cannot upload " + source_ + ": " + error);
        SDL_DestroyTexture(tex);
        page_.reset();
        return nullptr;
    }
    native_ = tex;
    nativeGeneration_ = r->Generation();
    SDL_SetTextureBlendMode(native_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(native_, SDL_ScaleModeLinear);
    return native_;
}

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    if (texture) {
        s->region = {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
        s->originalSize = {s->region.width, s->region.height};
    }
    s->texture = std::move(texture);
    return s;
}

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

size_t Texture::LiveCount() { return liveTextures; }

}  // namespace engine
